#pragma once

#include <QStringList>
#include <functional>
#include <string>

class QWidget;

namespace qm {

class AppModel;
class ClipStillCache;
class HostClock;
class LayoutStore;
class MainQueue;
class MediaStudioModel;
class SwitcherEngine;
class TransitionDraft;
class TransitionStore;
class ViewSettings;
struct OverlayItem;

// What the studio window is made with: the model it shows, the shared view settings, the clock
// its monitors redraw by, the main queue its handlers run on, the clip stills its picker shows,
// and the views built elsewhere. A factory left empty leaves its place an empty pane.
struct StudioContext {
    AppModel& model;
    ViewSettings& viewSettings;
    const HostClock& clock;
    MainQueue& mainQueue;
    ClipStillCache& clipStills;

    std::function<QWidget*(SwitcherEngine& stage, LayoutStore& layouts)> makeLayerInspector;
    std::function<QWidget*(TransitionStore& store, TransitionDraft& draft,
                           SwitcherEngine& previewSwitcher)>
        makeTransitionBuilder;
    // The overlay panel starts with the create pane's example prompts.
    std::function<QWidget*(const QStringList& examples,
                           std::function<void(const OverlayItem&)> onGenerated)>
        makeOverlayPanel;
    std::function<QWidget*(std::function<void(const std::string& sourceID)> onGenerated)>
        makeImagePanel;
    std::function<QWidget*(std::function<void(const std::string& sourceID)> onGenerated)>
        makeVideoPanel;
    std::function<QWidget*()> makeAudioPanel;
    // The library's sections, the tools under the staged asset and the cue header over the
    // inspector, all over the studio's controller.
    std::function<QWidget*(MediaStudioModel& studio)> makeLibraryPane;
    std::function<QWidget*(MediaStudioModel& studio)> makeStageActionBar;
    std::function<QWidget*(MediaStudioModel& studio)> makeCueHeader;
};

}  // namespace qm
