#include <QCoreApplication>

#include "app/AppModel.h"
#include "app/LayoutStore.h"
#include "app/VerticalSession.h"
#include "audio/AudioMixerEngine.h"
#include "base/AppPaths.h"
#include "base/JsonFile.h"
#include "base/Settings.h"
#include "scene/SceneJson.h"
#include "scene/SourcesStore.h"
#include "switcher/SessionAutosave.h"
#include "switcher/SwitcherEngine.h"

// The main and vertical switchers' sessions and studio modes, restored while the model is built
// and written after every burst of changes.

namespace qm {

namespace {
constexpr std::string_view kStudioModeKey = "Quillmarrow.studioMode";
constexpr std::string_view kVerticalStudioModeKey = "Quillmarrow.verticalStudioMode";
constexpr double kSessionDebounce = 0.5;
constexpr double kOverlayPageSizeDebounce = 0.25;
}  // namespace

std::filesystem::path AppModel::verticalSessionFileURL() {
    return applicationSupportFile(VerticalSession::kFileName);
}

// Step C12.
void AppModel::restoreVerticalSession() {
    verticalSwitcher_->setStudioMode(
        env_.settings.boolValue(kVerticalStudioModeKey).value_or(false));
    verticalSessionFile_ = std::make_unique<JsonFile>(verticalSessionFileURL());
    if (auto json = verticalSessionFile_->read()) {
        try {
            json->get<VerticalSession>().applyTo(*verticalSwitcher_);
        } catch (const std::exception&) {
            try {
                verticalSwitcher_->setScene(json->get<MixerScene>(), true);
            } catch (const std::exception& error) {
                // Neither form: kept aside before the next autosave replaces it.
                verticalSessionFile_->markUnreadable(error.what());
            }
        }
    }

    verticalStudioMode_.changed(verticalSwitcher_->studioMode());
    connect(verticalSwitcher_.get(), &SwitcherEngine::stateChanged, this, [this] {
        const bool studio = verticalSwitcher_->studioMode();
        if (verticalStudioMode_.changed(studio))
            env_.settings.setBool(kVerticalStudioModeKey, studio);
    });
    verticalSessionSave_ = std::make_unique<Debouncer>(env_.mainQueue, kSessionDebounce,
                                                       [this] { saveVerticalSession(); });
    for (auto signal :
         {&SwitcherEngine::previewSceneChanged, &SwitcherEngine::programSceneChanged,
          &SwitcherEngine::selectedTransitionChanged, &SwitcherEngine::transitionDurationChanged}) {
        connect(verticalSwitcher_.get(), signal, this,
                [debouncer = verticalSessionSave_.get()] { debouncer->trigger(); });
    }
    // Of the four current values the merged stream starts with, only the first is dropped.
    verticalSessionSave_->trigger();
}

void AppModel::saveVerticalSession() {
    (void)verticalSessionFile_->write(Json(VerticalSession::capture(*verticalSwitcher_)));
}

// Step E3.
void AppModel::restoreSession() {
    sessionAutosave_ =
        std::make_unique<SessionAutosave>(*switcher_, *sessionStore_, env_.mainQueue);
    sessionAutosave_->restore();
}

// Step E4.
void AppModel::restoreStudioMode() {
    if (const auto studio = env_.settings.boolValue(kStudioModeKey))
        switcher_->setStudioMode(*studio);
    auto write = [this] {
        const bool studio = switcher_->studioMode();
        if (mainStudioMode_.changed(studio)) env_.settings.setBool(kStudioModeKey, studio);
    };
    connect(switcher_.get(), &SwitcherEngine::stateChanged, this, write);
    write();
}

// Step E5.
void AppModel::installSessionPipelines() {
    sessionAutosave_->start();
    connect(switcher_.get(), &SwitcherEngine::stateChanged, this, [this] {
        if (!firedTransitions_.changed(switcher_->firedTransitionIDs())) return;
        postGuarded(0, [](AppModel& model) { emit model.layoutStateChanged(); });
    });
    auto refreshLater = [this] {
        postGuarded(0, [](AppModel& model) { model.refreshLiveSources(); });
    };
    for (auto* switcher : {switcher_.get(), verticalSwitcher_.get()}) {
        connect(switcher, &SwitcherEngine::programSceneChanged, this, refreshLater);
        connect(switcher, &SwitcherEngine::previewSceneChanged, this, refreshLater);
    }
    connect(studioSwitcher_.get(), &SwitcherEngine::previewSceneChanged, this, refreshLater);
    // Each of the five merged publishers delivers its current value at once.
    for (int i = 0; i < 5; ++i) refreshLater();

    overlayPageSizes_ = std::make_unique<Debouncer>(env_.mainQueue, kOverlayPageSizeDebounce,
                                                    [this] { updateWebOverlayPageSizes(); });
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
            saveSession();
            // Other programs would stay silent on the companion device.
            if (audioMixer_->soundServerReachable()) releaseDefaultOutput();
            flushSaves();
        });
}

void AppModel::saveSession() { sessionAutosave_->saveNow(); }

void AppModel::flushSaves() {
    sessionStore_->flush();
    sourcesStore_->flush();
    layoutStore_->flush();
    env_.settings.sync();
}

}  // namespace qm
