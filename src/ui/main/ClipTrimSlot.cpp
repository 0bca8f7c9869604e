/*
 * Follows the library's selected clip and keeps one trim bar for it. Signals from both switchers,
 * the settings and the library all lead to refresh(), which compares the clip's id with clipID_
 * and replaces the bar only when the id differs.
 */
#include "ui/main/ClipTrimSlot.h"

#include <QVBoxLayout>

#include "app/SourceLibrary.h"
#include "app/StudioSettings.h"
#include "sources/LoopingVideoSource.h"
#include "switcher/SwitcherEngine.h"
#include "ui/editing/ClipTrimBar.h"

namespace qm {

ClipTrimSlot::ClipTrimSlot(SourceLibrary& library, Switchers switchers, StudioSettings& settings,
                           MainQueue& mainQueue, const HostClock& clock, QWidget* parent)
    : QWidget(parent), library_(library), mainQueue_(mainQueue), clock_(clock) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    for (SwitcherEngine* switcher : {&switchers.main, &switchers.vertical}) {
        connect(switcher, &SwitcherEngine::stateChanged, this, &ClipTrimSlot::refresh);
        connect(switcher, &SwitcherEngine::previewSceneChanged, this, &ClipTrimSlot::refresh);
    }
    connect(&settings, &StudioSettings::settingsChanged, this, &ClipTrimSlot::refresh);
    connect(&library_, &SourceLibrary::sourcesChanged, this, &ClipTrimSlot::refresh);
    // With no clip selected, refresh() finds both ids empty and returns before it reaches
    // setVisible(), so the slot has to be hidden beforehand.
    hide();
    refresh();
}

void ClipTrimSlot::refresh() {
    const std::shared_ptr<LoopingVideoSource> clip = library_.selectedClipSource();
    const std::optional<std::string> id = clip ? std::optional(clip->id()) : std::nullopt;
    // These signals also come for unrelated changes; returning here keeps the current bar and its
    // state.
    if (id == clipID_) {
        return;
    }
    clipID_ = id;
    // Deleting the bar clears the QPointer, so without a new clip bar_ reads as null below.
    delete bar_;
    if (clip) {
        bar_ = new ClipTrimBar(clip, mainQueue_, clock_, [this](LoopingVideoSource& trimmed) {
            library_.exportTrimmedClip(trimmed);
        });
        layout()->addWidget(bar_);
    }
    setVisible(clip != nullptr);
    // Shown now rather than at the next turn of the event loop, so its poll starts with it.
    if (bar_) bar_->show();
}

}  // namespace qm
