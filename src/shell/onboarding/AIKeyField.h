#pragma once

#include <QLineEdit>

#include "ai/AIProvider.h"
#include "app/MainQueueTimers.h"

namespace qm {

class AIConfig;
class MainQueue;

// A provider's key, masked. What is typed goes to the configuration exactly as typed once the
// field has been still for a second, on Return, when it loses focus and when it goes, so that a
// key typed out is one keychain write, not one per keystroke. Return goes no further than the
// field.
class AIKeyField : public QLineEdit {
    Q_OBJECT
  public:
    static constexpr double kStillSeconds = 1.0;

    AIKeyField(AIProvider provider, AIConfig& config, MainQueue& mainQueue,
               QWidget* parent = nullptr);
    ~AIKeyField() override;

    // Writes what is typed now, if it is not written yet.
    void commit();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void write();

    AIProvider provider_;
    AIConfig& config_;
    Debouncer still_;
};

}  // namespace qm
