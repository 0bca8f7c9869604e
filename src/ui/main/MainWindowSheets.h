#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

#include "base/Uuid.h"
#include "ui/main/MainWindowContext.h"

class QWidget;

namespace qm {

class CueController;
class FireGraphicStore;
class OverlayStore;
class StreamingController;
class StudioSettings;

// The window-modal sheets of the main window, each open exactly while the studio asks for it:
// the first-run guide while `showOnboarding` holds, the cue editor while a cue waits for it and
// the destination editor for each stream editor request. A request with a new id gets a fresh
// editor; closing a sheet clears what asked for it. Without an onboarding view the guide never
// opens, and a request for it is cleared at once.
class MainWindowSheets : public QObject {
    Q_OBJECT
  public:
    // What asks for the sheets, and the stores the cue editor edits.
    struct Requests {
        StudioSettings& settings;
        CueController& cues;
        StreamingController& streaming;
        FireGraphicStore& fireStore;
        OverlayStore& overlayStore;
    };
    using ViewFactory = std::function<QWidget*()>;

    MainWindowSheets(Requests requests, QWidget& window, ViewFactory makeOnboardingView,
                     MainWindowContext::CueEditorFactory makeCueEditor);

    QDialog* onboardingSheet() const { return onboardingSheet_; }
    QDialog* cueEditorSheet() const { return cueSheet_.sheet; }
    QDialog* streamEditorSheet() const { return streamSheet_.sheet; }

  private:
    // A sheet opened for one request id.
    struct RequestSheet {
        QPointer<QDialog> sheet;
        std::optional<Uuid> id;
    };
    using CloseSheet = std::function<void()>;

    void onboardingChanged();
    void cueRequestChanged();
    void streamRequestChanged();
    // Keeps, replaces or closes `open` for the request `id`; `makeContent` gets the way for the
    // content to close its own sheet, `clearRequest` runs when the sheet is closed.
    void present(RequestSheet& open, std::optional<Uuid> id,
                 const std::function<QWidget*(CloseSheet)>& makeContent,
                 std::function<void()> clearRequest);

    Requests requests_;
    QWidget& window_;
    ViewFactory makeOnboardingView_;
    MainWindowContext::CueEditorFactory makeCueEditor_;
    QPointer<QDialog> onboardingSheet_;
    RequestSheet cueSheet_;
    RequestSheet streamSheet_;
};

}  // namespace qm
