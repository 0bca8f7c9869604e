#include <QCoreApplication>

#include "app/AppModel.h"
#include "app/LayoutStore.h"
#include "audio/AudioMixerEngine.h"
#include "base/Settings.h"
#include "scene/SessionStore.h"
#include "scene/SourcesStore.h"
#include "switcher/SwitcherEngine.h"

// The construction steps that restore the sessions and start their autosave (the sessions
// themselves are in SessionPersistence), the pipelines that follow the switchers, and quitting.

namespace qm {

namespace {
constexpr double kOverlayPageSizeDebounce = 0.25;
}  // namespace

// Step C12.
void AppModel::restoreVerticalSession() { sessions_->restoreVerticalSession(); }

// Step E3.
void AppModel::restoreSession() { sessions_->restoreSession(); }

// Step E4.
void AppModel::restoreStudioMode() { sessions_->restoreStudioMode(); }

// Step E5.
void AppModel::installSessionPipelines() {
    sessions_->startAutosave();
    layouts_->followFiredTransitions();
    auto refreshLater = [this] {
        postGuarded(0, [](AppModel& model) { model.library_->refreshLiveSources(); });
    };
    for (auto* switcher : {switcher_.get(), verticalSwitcher_.get()}) {
        connect(switcher, &SwitcherEngine::programSceneChanged, this, refreshLater);
        connect(switcher, &SwitcherEngine::previewSceneChanged, this, refreshLater);
    }
    connect(studioSwitcher_.get(), &SwitcherEngine::previewSceneChanged, this, refreshLater);
    // Each of the five merged publishers delivers its current value at once.
    for (int i = 0; i < 5; ++i) refreshLater();

    overlayPageSizes_ =
        std::make_unique<Debouncer>(env_.mainQueue, kOverlayPageSizeDebounce,
                                    [this] { library_->updateWebOverlayPageSizes(); });
    for (auto* switcher : {switcher_.get(), verticalSwitcher_.get()}) {
        connect(switcher, &SwitcherEngine::programSceneChanged, this,
                [this] { overlayPageSizes_->trigger(); });
        connect(switcher, &SwitcherEngine::previewSceneChanged, this,
                [this] { overlayPageSizes_->trigger(); });
    }
    overlayPageSizes_->trigger();
}

// Step E6.
void AppModel::observeQuit() {
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            sessions_->saveSession();
            // Other programs would stay silent on the companion device.
            if (audioMixer_->soundServerReachable()) audioRouting_->releaseDefaultOutput();
            flushSaves();
        });
}

void AppModel::flushSaves() {
    sessionStore_->flush();
    sourcesStore_->flush();
    layoutStore_->flush();
    env_.settings.sync();
}

}  // namespace qm
