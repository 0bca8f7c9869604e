/*
 * Unpacks the window's context into the separate controllers and stores that the rail, its
 * transition controls and the recording popover take, so that those widgets need not know
 * AppModel.
 */
#include "ui/main/StudioControlRail.h"

#include "app/AppModel.h"
#include "control/presenter/AnnotationSource.h"
#include "ui/main/ControlRail.h"
#include "ui/main/MainWindowContext.h"
#include "ui/main/RecordSettingsPopover.h"
#include "ui/main/TransitionControls.h"

namespace qm {

// The presenter ink's id is looked up when the popover is made, not each time it is used.
RecordSettingsPopover* makeRecordSettings(const MainWindowContext& context, QWidget* parent) {
    AppModel& model = context.model;
    return new RecordSettingsPopover(model.recording(), model.audioMixer(), model.settings(),
                                     model.library(), model.presenting().presenterInk().id(),
                                     parent);
}

ControlRail* makeControlRail(const MainWindowContext& context, SwitcherEngine& switcher,
                             QWidget* parent) {
    AppModel& model = context.model;
    // The capture callbacks hold a reference to the model, which must outlive the rail. The
    // popover factory copies the context instead, because it runs later, when the caller's context
    // may be gone. It passes no parent, so its caller has to take ownership of the popover.
    return new ControlRail(
        ControlRail::Studio{model.recording(), model.streaming(), model.streamingController(),
                            model.audioMixer(), model.settings(),
                            [&model] { model.captures().saveReplay(); },
                            [&model] { model.captures().screenshot(); },
                            [context] { return makeRecordSettings(context); }},
        new TransitionControls({model.layouts(), model.library(), model.transitionStore()},
                               switcher, context.viewSettings),
        context.openWindow, parent);
}

}  // namespace qm
