#pragma once

#include <QWidget>

#include "ai/AIProvider.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace qm {

class AIConfig;
class StatusDot;

// One provider's key: its dot, its name, the masked field and Save and Clear. The field is
// filled from the keychain each time the row comes on screen. A key that came from the keychain
// is never shown in clear: the eye reveals only what was typed since the field was last empty.
class APIKeyRow : public QWidget {
    Q_OBJECT
  public:
    APIKeyRow(AIProvider provider, AIConfig& config, QWidget* parent = nullptr);

    static QString placeholder(AIProvider provider);

    StatusDot* dot() const { return dot_; }
    QLineEdit* field() const { return field_; }
    QToolButton* eyeButton() const { return eye_; }
    QPushButton* saveButton() const { return save_; }
    QPushButton* clearButton() const { return clear_; }
    bool revealed() const { return revealed_; }

    void refresh();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void fill();
    void save();
    void clear();

    AIProvider provider_;
    AIConfig& config_;
    StatusDot* dot_;
    QLineEdit* field_;
    QToolButton* eye_;
    QPushButton* save_;
    QPushButton* clear_;
    bool revealed_ = false;
    bool holdsStoredKey_ = false;
};

}  // namespace qm
