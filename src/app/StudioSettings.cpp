/*
 * Keeps the preferences in one in-memory copy, loaded at construction. A preference setter updates
 * that copy, stores the value and applies it through the ports where something depends on it. The
 * signal comes last, except for capture quality, which is announced before it reaches the source.
 * These setters do not compare with the old value, so setting the same value again stores and
 * announces it again.
 */
#include "app/StudioSettings.h"

#include <unistd.h>

#include <algorithm>

#include "base/Settings.h"
#include "scene/BaseSource.h"
#include "sources/CameraSource.h"
#include "sources/ScreenCaptureSource.h"

// Each setting is written to the user defaults the moment it changes.
//
// What the show needs of the system and does not have: X11 asks no screen permission, capture
// is possible when an X server answers. A camera is usable when its device node opens for
// reading and writing, as the V4L2 driver checks. The sound server never refuses a microphone.

namespace qm {

namespace {
// access() tests the permissions without opening the device. A node that does not exist fails as
// well.
bool nodeOpens(const std::string& node) { return ::access(node.c_str(), R_OK | W_OK) == 0; }
}  // namespace

// Members are initialized in the order the class declares them: the preferences load through
// ports_, and the flag starts from the loaded preferences. Reordering those declarations would
// break this. Canvas and replay are not applied here.
StudioSettings::StudioSettings(Ports ports)
    : ports_(std::move(ports)),
      prefs_(ModelSettings::load(ports_.settings)),
      vcamEnabledFlag_(std::make_shared<std::atomic<bool>>(prefs_.virtualCameraEnabled)) {}

// Sets the flag without a signal, unlike setShowOnboarding.
void StudioSettings::decideOnboarding() { showOnboarding_ = !prefs_.onboardingDone; }

void StudioSettings::setShowOnboarding(bool show) {
    if (showOnboarding_ == show) return;
    showOnboarding_ = show;
    emit showOnboardingChanged();
}

void StudioSettings::setEditCanvas(EditCanvas canvas) {
    prefs_.editCanvas = canvas;
    ports_.settings.setString(settings_key::editCanvas,
                              canvas == EditCanvas::vertical ? "vertical" : "horizontal");
    emit settingsChanged();
}

void StudioSettings::setLayoutSyncHorizontal(bool sync) {
    prefs_.layoutSyncHorizontal = sync;
    ports_.settings.setBool(settings_key::layoutSyncH, sync);
    emit settingsChanged();
}

void StudioSettings::setLayoutSyncVertical(bool sync) {
    prefs_.layoutSyncVertical = sync;
    ports_.settings.setBool(settings_key::layoutSyncV, sync);
    emit settingsChanged();
}

void StudioSettings::setPresenterInkFadeMinutes(int minutes) {
    prefs_.presenterInkFadeMinutes = minutes;
    ports_.settings.setInt(settings_key::presenterInkFade, minutes);
    emit settingsChanged();
}

void StudioSettings::setCaptureQuality(CaptureQuality quality, const std::string& sourceID) {
    prefs_.captureQualities[sourceID] = quality;
    saveCaptureQualities();
    emit settingsChanged();
    const auto& sources = ports_.sources();
    const auto found = std::find_if(sources.begin(), sources.end(),
                                    [&](const auto& source) { return source->id() == sourceID; });
    // The choice is already stored under the id, so an id that is not in the show is no error;
    // there is just no source to apply it to.
    if (found == sources.end()) return;
    if (auto* camera = dynamic_cast<CameraSource*>(found->get())) {
        camera->setQuality(quality);
    } else if (auto* screen = dynamic_cast<ScreenCaptureSource*>(found->get())) {
        // A screen capture needs the second call to apply its configuration, while a camera takes
        // the quality in one step.
        screen->setQuality(quality);
        screen->applyConfiguration();
    }
}

void StudioSettings::saveCaptureQualities() {
    ports_.settings.setJson(settings_key::captureQualities, Json(prefs_.captureQualities));
}

void StudioSettings::setCanvasSize(CanvasSize size) {
    prefs_.canvasSize = size;
    applyCanvasSize();
    emit settingsChanged();
}

// prefs_ must hold the new size before this runs, since both steps below read it from there.
// Replay is configured again because it is given the canvas's width and height.
void StudioSettings::applyCanvasSize() {
    ports_.settings.setString(settings_key::canvasSize, rawValue(prefs_.canvasSize));
    applyCanvasToEngine();
    applyReplayConfiguration();
}

void StudioSettings::applyCanvasToEngine() {
    const auto size = dimensions(prefs_.canvasSize);
    ports_.resizeCanvas(size.width, size.height);
}

void StudioSettings::setVirtualCameraEnabled(bool enabled) {
    prefs_.virtualCameraEnabled = enabled;
    ports_.settings.setBool(settings_key::vcamEnabled, enabled);
    // Other threads read this atomic and not prefs_, which belongs to the main thread, so both
    // must be set together.
    vcamEnabledFlag_->store(enabled);
    emit settingsChanged();
}

void StudioSettings::setReplayEnabled(bool enabled) {
    prefs_.replayEnabled = enabled;
    ports_.settings.setBool(settings_key::replayEnabled, enabled);
    applyReplayConfiguration();
    emit settingsChanged();
}

void StudioSettings::setReplayDuration(double seconds) {
    prefs_.replayDuration = seconds;
    ports_.settings.setDouble(settings_key::replayDuration, seconds);
    applyReplayConfiguration();
    emit settingsChanged();
}

// Passes all the values every time, even with replay off, so a change of switch, duration or
// canvas size can go through the same call.
void StudioSettings::applyReplayConfiguration() {
    const auto size = dimensions(prefs_.canvasSize);
    ports_.configureReplay(prefs_.replayEnabled, prefs_.replayDuration, size.width, size.height);
}

std::vector<std::string> StudioSettings::permissionWarnings() const {
    std::vector<std::string> warnings;
    // Asks for the source list on each call, so the answer follows the show as it is now. An empty
    // show needs nothing and gives no warnings.
    const auto showHas = [this](auto match) {
        const auto& sources = ports_.sources();
        return std::any_of(sources.begin(), sources.end(),
                           [&](const auto& source) { return match(*source); });
    };
    const bool needsScreen = showHas([](const BaseSource& source) {
        return source.kind() == SourceKind::display || source.kind() == SourceKind::window ||
               source.kind() == SourceKind::application;
    });
    // The permission is queried only when a display, window or application source is present.
    if (needsScreen && !ports_.hasScreenRecordingPermission())
        warnings.push_back(
            "Screen Recording permission is off — display/window sources will be black. macOS "
            "updates sometimes reset this.");
    // The two choices differ in type, so the conditional makes a temporary std::function; binding
    // it to a const reference keeps it alive until the method ends.
    const auto& opens = ports_.deviceNodeOpens ? ports_.deviceNodeOpens : nodeOpens;
    // One camera whose node does not open is enough for the warning, which appears once however
    // many are refused.
    const bool cameraRefused = showHas([&](const BaseSource& source) {
        const auto* camera = dynamic_cast<const CameraSource*>(&source);
        return camera && !opens(camera->device().path);
    });
    if (cameraRefused)
        warnings.push_back("Camera permission is off — camera sources will be black.");
    return warnings;
}

// The system has no privacy settings to open at a section: nothing is opened or changed.
void StudioSettings::openPrivacySettings(const std::string&) {}

}  // namespace qm
