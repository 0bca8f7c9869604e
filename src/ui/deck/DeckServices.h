#pragma once

#include <QWidget>
#include <functional>

namespace qm {

class AppModel;
class FireGraphicStore;
class HostClock;
class MainQueue;
class OverlayStore;
struct FireGraphic;

// What the deck views are given. A tile's look and its firing read and drive most of the studio
// (switchers, outputs, mixer, presenter, stores), so the views hold the model itself; the clock
// drives the scene previews, the queue the delayed resets, and the cue editor comes from the
// window's slot (`close` closes its sheet).
struct DeckServices {
    using CueEditorFactory =
        std::function<QWidget*(FireGraphicStore& store, OverlayStore& overlayStore,
                               const FireGraphic& existing, std::function<void()> close)>;

    AppModel& model;
    MainQueue& mainQueue;
    const HostClock& clock;
    CueEditorFactory makeCueEditor;
};

}  // namespace qm
