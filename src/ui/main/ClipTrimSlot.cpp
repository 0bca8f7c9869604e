#include "ui/main/ClipTrimSlot.h"

#include <QVBoxLayout>

#include "app/AppModel.h"
#include "sources/LoopingVideoSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/ClipTrimBar.h"

namespace qm {

ClipTrimSlot::ClipTrimSlot(AppModel& model, MainQueue& mainQueue, const HostClock& clock,
                           QWidget* parent)
    : QWidget(parent), model_(model), mainQueue_(mainQueue), clock_(clock) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    for (SwitcherEngine* switcher : {&model_.switcher(), &model_.verticalSwitcher()}) {
        connect(switcher, &SwitcherEngine::stateChanged, this, &ClipTrimSlot::refresh);
        connect(switcher, &SwitcherEngine::previewSceneChanged, this, &ClipTrimSlot::refresh);
    }
    connect(&model_.settings(), &StudioSettings::settingsChanged, this, &ClipTrimSlot::refresh);
    connect(&model_.library(), &SourceLibrary::sourcesChanged, this, &ClipTrimSlot::refresh);
    hide();
    refresh();
}

void ClipTrimSlot::refresh() {
    const std::shared_ptr<LoopingVideoSource> clip = model_.library().selectedClipSource();
    const std::optional<std::string> id = clip ? std::optional(clip->id()) : std::nullopt;
    if (id == clipID_) {
        return;
    }
    clipID_ = id;
    delete bar_;
    if (clip) {
        bar_ = new ClipTrimBar(clip, mainQueue_, clock_, [this](LoopingVideoSource& trimmed) {
            model_.library().exportTrimmedClip(trimmed);
        });
        layout()->addWidget(bar_);
    }
    setVisible(clip != nullptr);
    // Shown now rather than at the next turn of the event loop, so its poll starts with it.
    if (bar_) bar_->show();
}

}  // namespace qm
