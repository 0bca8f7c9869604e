#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "base/Uuid.h"

class QWidget;

namespace qm {

class AppModel;

// The window-modal sheets of the main window, each open exactly while the model asks for it:
// the first-run guide while `showOnboarding` holds, and the destination editor for each stream
// editor request (a request with a new id gets a fresh editor). Closing a sheet clears what
// asked for it.
class MainWindowSheets : public QObject {
    Q_OBJECT
  public:
    using ViewFactory = std::function<QWidget*(AppModel&)>;
    MainWindowSheets(AppModel& model, QWidget& window, ViewFactory makeOnboardingView);

    QDialog* onboardingSheet() const { return onboardingSheet_; }
    QDialog* streamEditorSheet() const { return streamSheet_; }

  private:
    void onboardingChanged();
    void streamRequestChanged();

    AppModel& model_;
    QWidget& window_;
    ViewFactory makeOnboardingView_;
    QPointer<QDialog> onboardingSheet_;
    QPointer<QDialog> streamSheet_;
    std::optional<Uuid> streamSheetID_;
};

}  // namespace qm
