#pragma once

#include <QDialog>

#include "shell/chat/ChatTabFor.h"

class QLineEdit;
class QPushButton;

namespace qm {

class ChatDockStore;
class HelpText;
class SegmentedPicker;

// The sheet that turns a channel name, a video link or an address into a chat tab. Made anew
// for each showing, so it starts on Twitch with an empty field; the kind can change without
// losing what was typed.
class AddChatSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kWidth = 380;

    explicit AddChatSheet(ChatDockStore& store, QWidget* parent = nullptr);

    ChatKind kind() const { return kind_; }
    void setKind(ChatKind kind);
    QLineEdit& field() const { return *field_; }
    QPushButton& addButton() const { return *add_; }
    QPushButton& cancelButton() const { return *cancel_; }
    SegmentedPicker& kindPicker() const { return *kinds_; }
    const HelpText& help() const { return *help_; }

    // Adds the tab the entry makes and closes; an entry of white space only does nothing.
    void add();

  private:
    void showKind();

    ChatDockStore& store_;
    ChatKind kind_ = ChatKind::twitch;
    SegmentedPicker* kinds_;
    QLineEdit* field_;
    HelpText* help_;
    QPushButton* cancel_;
    QPushButton* add_;
};

}  // namespace qm
