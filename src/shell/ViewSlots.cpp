/*
 * Builds the table of factories that the windows take their contents from. The studio factory
 * first fills its context with further factories for the inspector, the builder, the panels and
 * the bars, then moves that context into the view it makes; the other factories build from their
 * arguments alone. Callbacks that keep the model hold it by reference, so it has to outlive the
 * views made here. Despite the function's name, placeholders stand in only for the scene list and
 * for workspace tabs other than deck and audio, and the first-run view gets no factory.
 */
#include "shell/ViewSlots.h"

#include <QVBoxLayout>

#include "app/AppModel.h"
#include "shell/chat/ChatDockView.h"
#include "shell/settings/SettingsView.h"
#include "shell/settings/StudioSettingsPanes.h"
#include "ui/builder/BuilderServices.h"
#include "ui/builder/TransitionBuilderTab.h"
#include "ui/deck/DeckTab.h"
#include "ui/deck/StudioDeckServices.h"
#include "ui/inspector/LayerInspector.h"
#include "ui/inspector/LookRendering.h"
#include "ui/inspector/SourcePanels.h"
#include "ui/kit/SlotPlaceholder.h"
#include "ui/mixer/AudioMixer.h"
#include "ui/mixer/MixerModelActions.h"
#include "ui/mixer/MixerPanelActions.h"
#include "ui/panels/AIAudioPanel.h"
#include "ui/panels/AIImagePanel.h"
#include "ui/panels/AIOverlayPanel.h"
#include "ui/panels/AISetupPanel.h"
#include "ui/panels/AIVideoPanel.h"
#include "ui/panels/FireGraphicEditor.h"
#include "ui/studio/CueHeader.h"
#include "ui/studio/MediaStudioView.h"
#include "ui/studio/StageActionBar.h"
#include "ui/studio/StudioLibraryPane.h"

namespace qm {

namespace {

// A scene list that is not there yet.
class PlaceholderSceneList : public SceneListView {
  public:
    PlaceholderSceneList() {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(makeSlotPlaceholder("LayoutsGridView"));
    }
    // The placeholder draws no scenes, so there is nothing for a new configuration to change.
    void setConfig(const SceneListConfig&) override {}
};

// The mixer panel over the model's engine; the panel owns its model view and its actions.
QWidget* makeAudioMixer(const MainWindowContext& context) {
    // Engine and model are bound to references of their own, so the log callback below captures
    // the model and not the context, which may be gone once this function returns.
    AudioMixerEngine& engine = context.model.audioMixer();
    AppModel& studio = context.model;
    auto* model = new StudioMixerActions(
        studio.audioRouting(), studio.devices(),
        [&studio](const std::string& line) { studio.messageLog().append(line); });
    // The actions work through the model view, so that one has to be made first.
    auto* actions = new MixerPanelActions(engine, *model, context.viewSettings, context.mainQueue,
                                          context.clock);
    auto* panel = new AudioMixer(engine, *model, *actions);
    // The panel needs both helpers in its constructor, so they start without a parent and are
    // handed over afterwards. As children they are deleted by the panel's base class, after
    // AudioMixer's own destructor has run.
    model->setParent(panel);
    actions->setParent(panel);
    return panel;
}

}  // namespace

// The entries are matched to the fields of ViewSlots by position, so the two orders must change
// together. The bare {} further down is the sixth entry and therefore onboardingView; callers have
// to test that one before calling it.
ViewSlots placeholderSlots() {
    return ViewSlots{
        [](StudioContext context) -> QWidget* {
            // The inner factories run after this lambda has returned and its context has been
            // moved away. They capture the objects named here, never the context itself.
            AppModel& model = context.model;
            MainQueue& mainQueue = context.mainQueue;
            // The layout store the caller offers is left unnamed because the inspector is built
            // without it.
            context.makeLayerInspector = [&model, &mainQueue](SwitcherEngine& stage,
                                                              LayoutStore&) -> QWidget* {
                return new LayerInspector(stage, model.videoEffectPresets(),
                                          lookRenderingOf(model.engine()), mainQueue,
                                          sourcePanels(
                                              [&model](const std::string& id) {
                                                  // The lookup runs at each call, so it sees the
                                                  // library as it is then and not as it was when the
                                                  // inspector was made.
                                                  return model.library().sourceWithID(id);
                                              },
                                              model.sourcesStore()));
            };
            context.makeTransitionBuilder = [&model](TransitionStore& store, TransitionDraft& draft,
                                                     SwitcherEngine& stage) -> QWidget* {
                // Store, draft and stage come from the caller, while the services around them are
                // put together anew from the model for each tab built.
                return new TransitionBuilderTab(
                    builderServices(
                        model.library(), model.switcher(), model.sfxStore(),
                        [&model](const std::string& line) { model.messageLog().append(line); }),
                    store, draft, stage);
            };
            // For the overlay, image and video panels the caller passes in the callback that
            // receives the result; it is moved on into the new panel.
            context.makeOverlayPanel = [&model](const QStringList& examples,
                                                std::function<void(const OverlayItem&)> made) {
                return new AIOverlayPanel(model.ai(), model.aiGeneration(), examples,
                                          std::move(made));
            };
            context.makeImagePanel = [&model](std::function<void(const std::string&)> made) {
                return new AIImagePanel(model.ai(), model.aiGeneration(), std::move(made));
            };
            context.makeVideoPanel = [&model](std::function<void(const std::string&)> made) {
                return new AIVideoPanel(model.ai(), model.aiGeneration(), std::move(made));
            };
            // Unlike the three panels before it, this one takes no callback for a result.
            context.makeAudioPanel = [&model] {
                return new AIAudioPanel(model.ai(), model.aiGeneration());
            };
            // Pulled out of the context for the same reason as the model: the library factory must
            // not depend on a context that is about to be moved.
            ViewSettings& viewSettings = context.viewSettings;
            const HostClock& clock = context.clock;
            context.makeLibraryPane = [&model, &viewSettings, &clock](MediaStudioModel& studio) {
                return new StudioLibraryPane(studio, viewSettings, model.engine(), clock);
            };
            // This factory and the next need only the studio model they are called with, so they
            // capture nothing.
            context.makeStageActionBar = [](MediaStudioModel& studio) {
                return new StageActionBar(studio);
            };
            context.makeCueHeader = [](MediaStudioModel& studio) { return new CueHeader(studio); };
            // The move must stay last: a factory assigned to the context after it would not reach
            // the view.
            return new MediaStudioView(std::move(context));
        },
        [](ChatDockStore& store, ChatWebProfile& profile) -> QWidget* {
            return new ChatDockView(store, profile);
        },
        [](AppModel& model, SettingsContext context) -> QWidget* {
            return new SettingsView(studioSettingsPanes(model, context));
        },
        [](const SceneListConfig&) -> SceneListView* { return new PlaceholderSceneList; },
        [](WorkspaceTab tab, const MainWindowContext& context) -> QWidget* {
            // Only the deck needs the long list of stores; it also gets the context's cue editor
            // factory, so the deck can open an editor without knowing its type.
            if (tab == WorkspaceTab::deck) {
                AppModel& model = context.model;
                return new DeckTab(
                    studioDeckServices({model.deck(), model.deckStore(), model.audioMixer(),
                                        model.cues(), model.fireStore(), model.overlayStore(),
                                        model.hotkeys(), model.engineHandle()},
                                       context.mainQueue, context.clock, context.makeCueEditor));
            }
            if (tab == WorkspaceTab::audio) return makeAudioMixer(context);
            return makeSlotPlaceholder("WorkspaceColumn");
        },
        {},
        [](AppModel& model, const FireGraphic& cue, std::function<void()> close) -> QWidget* {
            return new FireGraphicEditor(
                model.fireStore(), model.overlayStore(), model.sfxStore(),
                [&model](const std::string& id) {
                    // Turns a source's id into the name to show, asked of the library at the time
                    // of the call.
                    return model.library().displayNameForSource(id);
                },
                cue, std::move(close));
        },
        [](AppModel& model) -> QWidget* { return new AISetupPanel(model.ai(), model.aiUsage()); },
    };
}

}  // namespace qm
