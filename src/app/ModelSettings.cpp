/*
 * Turns stored settings into typed values, with a fallback for each absent or unusable entry. load
 * fills a whole ModelSettings this way, while storedRecordQuality and storedRecordVideoIDs return
 * nullopt instead, so that the caller can tell "nothing usable stored" from a real choice.
 */
#include "app/ModelSettings.h"

#include <cmath>

#include "base/Settings.h"

namespace qm {

std::map<std::string, CaptureQuality> decodeCaptureQualities(const Settings& settings) {
    const auto json = settings.jsonValue(settings_key::captureQualities);
    if (!json || !json->is_object()) return {};
    try {
        return json->get<std::map<std::string, CaptureQuality>>();
    } catch (const std::exception&) {
        return {};
    }
}

ModelSettings ModelSettings::load(const Settings& settings) {
    ModelSettings loaded;
    // Any value but the exact text "vertical", a missing key included, keeps the horizontal
    // default.
    if (settings.stringValue(settings_key::editCanvas) == "vertical")
        loaded.editCanvas = EditCanvas::vertical;
    loaded.layoutSyncHorizontal = settings.boolValue(settings_key::layoutSyncH).value_or(true);
    loaded.layoutSyncVertical = settings.boolValue(settings_key::layoutSyncV).value_or(true);
    loaded.savedAudioInputIDs =
        settings.stringArrayValue(settings_key::audioInputIDs).value_or(std::vector<std::string>{});
    loaded.savedProgramOutputUID = settings.stringValue(settings_key::programOutputUID);
    loaded.captureQualities = decodeCaptureQualities(settings);
    loaded.virtualCameraEnabled = settings.boolValue(settings_key::vcamEnabled).value_or(true);
    // A name that canvasSizeFromRawValue doesn't know ends up at hd1080, the same as no stored
    // name.
    if (const auto size = settings.stringValue(settings_key::canvasSize))
        loaded.canvasSize = canvasSizeFromRawValue(*size).value_or(CanvasSize::hd1080);
    loaded.recordingsFolderPath =
        settings.stringValue(settings_key::recordingsFolder).value_or(std::string());
    loaded.remoteEnabled = settings.boolValue(settings_key::remoteEnabled).value_or(false);
    loaded.presenterInkFadeMinutes =
        int(settings.intValue(settings_key::presenterInkFade).value_or(0));
    loaded.replayEnabled = settings.boolValue(settings_key::replayEnabled).value_or(true);
    const double duration = settings.doubleValue(settings_key::replayDuration).value_or(0);
    // Missing, zero, negative, infinite and NaN durations all become 60; 12.5 stays 12.5. The
    // finite check is needed because infinity would pass the test for > 0.
    loaded.replayDuration = std::isfinite(duration) && duration > 0 ? duration : 60;
    loaded.onboardingDone = settings.boolValue(settings_key::onboardingDone).value_or(false);
    return loaded;
}

std::optional<RecordingQuality> storedRecordQuality(const Settings& settings) {
    const auto raw = settings.stringValue(settings_key::recordQuality);
    if (!raw) return std::nullopt;
    return recordingQualityFromRawValue(*raw);
}

std::optional<std::set<std::string>> storedRecordVideoIDs(const Settings& settings) {
    const auto ids = settings.stringArrayValue(settings_key::recordVideoIDs);
    // A stored empty array is different: it gives an empty set, not nullopt. Duplicate ids
    // collapse into one.
    if (!ids) return std::nullopt;
    return std::set<std::string>(ids->begin(), ids->end());
}

}  // namespace qm
