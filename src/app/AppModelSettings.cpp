/*
 * Applies the operator's settings: a setter changes the value in prefs_, writes it to the stored
 * settings, passes it to the engine, source or replay buffer concerned, and emits settingsChanged.
 * The helpers that apply canvas and replay settings take no arguments and read prefs_, so the new
 * value must be there before they are called.
 */
#include "app/AppModel.h"
#include "base/Settings.h"
#include "outputs/ReplayBuffer.h"
#include "render/CompositorEngine.h"
#include "sources/CameraSource.h"
#include "sources/ScreenCaptureSource.h"

// The operator's canvas, capture, virtual-camera and replay settings: each is
// written to the user defaults the moment it changes.

namespace qm {

void AppModel::setEditCanvas(EditCanvas canvas) {
    prefs_.editCanvas = canvas;
    env_.settings.setString(settings_key::editCanvas,
                            canvas == EditCanvas::vertical ? "vertical" : "horizontal");
    emit settingsChanged();
}

void AppModel::setCaptureQuality(CaptureQuality quality, const std::string& sourceID) {
    // Kept by source ID even if no such source is in the show at the moment; the search below then
    // ends without applying anything.
    prefs_.captureQualities[sourceID] = quality;
    saveCaptureQualities();
    emit settingsChanged();
    const auto found = std::find_if(sources_.begin(), sources_.end(),
                                    [&](const auto& source) { return source->id() == sourceID; });
    if (found == sources_.end()) return;
    if (auto* camera = dynamic_cast<CameraSource*>(found->get())) {
        camera->setQuality(quality);
    } else if (auto* screen = dynamic_cast<ScreenCaptureSource*>(found->get())) {
        screen->setQuality(quality);
        // A screen capture takes the new quality in two steps, the value first and then the
        // configuration; a camera needs just the one call.
        screen->applyConfiguration();
    }
}

void AppModel::saveCaptureQualities() {
    // The whole map is written again, not just the changed entry.
    env_.settings.setJson(settings_key::captureQualities, Json(prefs_.captureQualities));
}

void AppModel::setCanvasSize(CanvasSize size) {
    prefs_.canvasSize = size;
    applyCanvasSize();
    emit settingsChanged();
}

void AppModel::applyCanvasSize() {
    env_.settings.setString(settings_key::canvasSize, rawValue(prefs_.canvasSize));
    const auto size = dimensions(prefs_.canvasSize);
    engine_->setCanvasSize(size.width, size.height);
    // The replay buffer is configured with the canvas dimensions, so a change of canvas has to
    // reach it as well as the engine.
    applyReplayConfiguration();
}

void AppModel::setVirtualCameraEnabled(bool enabled) {
    prefs_.virtualCameraEnabled = enabled;
    env_.settings.setBool(settings_key::vcamEnabled, enabled);
    vcamEnabledFlag_->store(enabled);
    emit settingsChanged();
}

void AppModel::setReplayEnabled(bool enabled) {
    prefs_.replayEnabled = enabled;
    env_.settings.setBool(settings_key::replayEnabled, enabled);
    applyReplayConfiguration();
    emit settingsChanged();
}

void AppModel::setReplayDuration(double seconds) {
    prefs_.replayDuration = seconds;
    env_.settings.setDouble(settings_key::replayDuration, seconds);
    applyReplayConfiguration();
    emit settingsChanged();
}

// Hands over the switch, the duration and the size together, so a change to one of them resends
// the other two as they stand in prefs_.
void AppModel::applyReplayConfiguration() {
    const auto size = dimensions(prefs_.canvasSize);
    replay_->configure(prefs_.replayEnabled, prefs_.replayDuration, size.width, size.height);
}

}  // namespace qm
