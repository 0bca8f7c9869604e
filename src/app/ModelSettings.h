#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "outputs/RecordingQuality.h"
#include "sources/CanvasSize.h"
#include "sources/CaptureQuality.h"

namespace qm {

class Settings;

// The canvas the editing views act on.
enum class EditCanvas { horizontal, vertical };

// The user defaults the model reads while it is built, each with its default when the key is
// missing or holds a value of the wrong type.
struct ModelSettings {
    EditCanvas editCanvas = EditCanvas::horizontal;
    bool layoutSyncHorizontal = true;
    bool layoutSyncVertical = true;
    std::vector<std::string> savedAudioInputIDs;
    std::optional<std::string> savedProgramOutputUID;
    std::map<std::string, CaptureQuality> captureQualities;
    bool virtualCameraEnabled = true;
    CanvasSize canvasSize = CanvasSize::hd1080;
    std::string recordingsFolderPath;
    bool remoteEnabled = false;
    int presenterInkFadeMinutes = 0;
    bool replayEnabled = true;
    double replayDuration = 60;
    bool onboardingDone = false;

    static ModelSettings load(const Settings& settings);
};

namespace settings_key {
inline constexpr std::string_view editCanvas = "Quillmarrow.editCanvas";
inline constexpr std::string_view layoutSyncH = "Quillmarrow.layoutSyncH";
inline constexpr std::string_view layoutSyncV = "Quillmarrow.layoutSyncV";
inline constexpr std::string_view audioInputIDs = "Quillmarrow.audioInputIDs";
inline constexpr std::string_view programOutputUID = "Quillmarrow.programOutputUID";
inline constexpr std::string_view captureQualities = "Quillmarrow.captureQualities";
inline constexpr std::string_view vcamEnabled = "Quillmarrow.vcamEnabled";
inline constexpr std::string_view canvasSize = "Quillmarrow.canvasSize";
inline constexpr std::string_view recordingsFolder = "Quillmarrow.recordingsFolder";
inline constexpr std::string_view remoteEnabled = "Quillmarrow.remoteEnabled";
inline constexpr std::string_view presenterInkFade = "Quillmarrow.presenterInkFade";
inline constexpr std::string_view replayEnabled = "Quillmarrow.replayEnabled";
inline constexpr std::string_view replayDuration = "Quillmarrow.replayDuration";
inline constexpr std::string_view onboardingDone = "Quillmarrow.onboardingDone";
inline constexpr std::string_view progMasterGain = "Quillmarrow.progMasterGain";
inline constexpr std::string_view recordQuality = "Quillmarrow.recordQuality";
inline constexpr std::string_view recordVideoIDs = "Quillmarrow.recordVideoIDs";
}  // namespace settings_key

// Restored at step E1: a stored quality only when it is exactly one of the raw values.
std::optional<RecordingQuality> storedRecordQuality(const Settings& settings);
// Restored at step E1: only an array whose every element is a string.
std::optional<std::set<std::string>> storedRecordVideoIDs(const Settings& settings);

// The capture qualities as one JSON object of raw values; a single unknown value spoils it all.
std::map<std::string, CaptureQuality> decodeCaptureQualities(const Settings& settings);

}  // namespace qm
