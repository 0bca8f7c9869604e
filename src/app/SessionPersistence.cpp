/*
 * Restores the vertical switcher from a JSON file and both studio modes from settings, then
 * listens to the switchers' signals to write later changes back. Vertical scene and transition
 * changes pass through a debouncer into saveVerticalSession, while studio modes pass through a
 * change filter straight into settings. The main session is left to a SessionAutosave that
 * restoreSession creates, so restoreSession must run before startAutosave or saveSession, just as
 * restoreVerticalSession must run before saveVerticalSession.
 */
#include "app/SessionPersistence.h"

#include "app/VerticalSession.h"
#include "base/AppPaths.h"
#include "base/JsonFile.h"
#include "base/Settings.h"
#include "scene/SceneJson.h"
#include "switcher/SessionAutosave.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

SessionPersistence::SessionPersistence(SwitcherEngine& main, SwitcherEngine& vertical,
                                       SessionStore& store, Settings& settings,
                                       MainQueue& mainQueue)
    : main_(main), vertical_(vertical), store_(store), settings_(settings), mainQueue_(mainQueue) {}

// Defined here, where JsonFile and SessionAutosave are complete types; the header only
// forward-declares them, and the unique_ptr members could not delete them there.
SessionPersistence::~SessionPersistence() = default;

std::filesystem::path SessionPersistence::verticalSessionFileURL() {
    return applicationSupportFile(VerticalSession::kFileName);
}

void SessionPersistence::restoreVerticalSession() {
    vertical_.setStudioMode(settings_.boolValue(kVerticalStudioModeKey).value_or(false));
    verticalSessionFile_ = std::make_unique<JsonFile>(verticalSessionFileURL());
    if (auto json = verticalSessionFile_->read()) {
        try {
            json->get<VerticalSession>().applyTo(vertical_);
        } catch (const std::exception&) {
            // When reading or applying the JSON as a VerticalSession throws, the same JSON is
            // tried as a bare MixerScene.
            try {
                vertical_.setScene(json->get<MixerScene>(), true);
            } catch (const std::exception& error) {
                // Neither form: kept aside before the next autosave replaces it.
                verticalSessionFile_->markUnreadable(error.what());
            }
        }
    }

    // Seeds the filter with the restored mode, so a stateChanged that leaves the mode alone writes
    // nothing to settings.
    verticalStudioMode_.changed(vertical_.studioMode());
    connect(&vertical_, &SwitcherEngine::stateChanged, this, [this] {
        const bool studio = vertical_.studioMode();
        if (verticalStudioMode_.changed(studio)) settings_.setBool(kVerticalStudioModeKey, studio);
    });
    verticalSessionSave_ =
        std::make_unique<Debouncer>(mainQueue_, kDebounce, [this] { saveVerticalSession(); });
    for (auto signal :
         {&SwitcherEngine::previewSceneChanged, &SwitcherEngine::programSceneChanged,
          &SwitcherEngine::selectedTransitionChanged, &SwitcherEngine::transitionDurationChanged}) {
        connect(&vertical_, signal, this,
                [debouncer = verticalSessionSave_.get()] { debouncer->trigger(); });
    }
    // Of the four current values the merged stream starts with, only the first is dropped.
    verticalSessionSave_->trigger();
}

void SessionPersistence::saveVerticalSession() {
    (void)verticalSessionFile_->write(Json(VerticalSession::capture(vertical_)));
}

void SessionPersistence::restoreSession() {
    sessionAutosave_ = std::make_unique<SessionAutosave>(main_, store_, mainQueue_);
    sessionAutosave_->restore();
}

void SessionPersistence::restoreStudioMode() {
    // With no stored value the switcher keeps the mode it already has.
    if (const auto studio = settings_.boolValue(kStudioModeKey)) main_.setStudioMode(*studio);
    auto write = [this] {
        const bool studio = main_.studioMode();
        if (mainStudioMode_.changed(studio)) settings_.setBool(kStudioModeKey, studio);
    };
    connect(&main_, &SwitcherEngine::stateChanged, this, write);
    // Offers the current mode to the filter at once instead of waiting for the first stateChanged.
    write();
}

void SessionPersistence::startAutosave() { sessionAutosave_->start(); }

void SessionPersistence::saveSession() { sessionAutosave_->saveNow(); }

}  // namespace qm
