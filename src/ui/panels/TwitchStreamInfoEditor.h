#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qm {

class TwitchAccount;

// The Twitch section of the streaming popover: the channel's title and category, written
// straight into the account, and "Update", which sends them.
class TwitchStreamInfoEditor : public QWidget {
    Q_OBJECT
  public:
    explicit TwitchStreamInfoEditor(TwitchAccount& twitch, QWidget* parent = nullptr);

    QLineEdit* titleField() const { return title_; }
    QLineEdit* categoryField() const { return category_; }
    QPushButton* updateButton() const { return update_; }
    QLabel* errorLabel() const { return error_; }
    QProgressBar* spinner() const { return spinner_; }

  private:
    void refresh();

    TwitchAccount& twitch_;
    QLabel* heading_;
    QLineEdit* title_;
    QLineEdit* category_;
    QPushButton* update_;
    QProgressBar* spinner_;
    QLabel* error_;
};

}  // namespace qm
