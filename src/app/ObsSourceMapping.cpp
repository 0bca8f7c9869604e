/*
 * Finds, for one OBS source at a time, what can show or play it on this machine and has the model
 * add it. mapOBSSource picks a helper by the OBS kind; the helper reads the settings it needs,
 * looks for a match and calls an adder. A helper that finds no match returns no id, and the
 * importer then lists the source as unmapped. The screen helpers read the model's list of displays
 * and windows as it stands, so that list has to be refreshed before the first call.
 */
#include <QString>
#include <QUrl>
#include <algorithm>
#include <array>

#include "app/AppModel.h"
#include "app/MediaFolders.h"
#include "app/ObsSceneImport.h"
#include "audio/AudioMixerEngine.h"
#include "platform/web/BrowserSchemes.h"
#include "sources/TextSource.h"

// One OBS source → one source of the show. What the collection names (device paths, window
// titles, sound-server names, files, addresses) is only compared with what the model lists or
// handed to an adder once it passes that adder's rule; nothing is opened by name.

namespace qm {

namespace fs = std::filesystem;

namespace {

bool isOneOf(std::string_view kind, std::initializer_list<std::string_view> kinds) {
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::optional<std::string> stringSetting(const Json& settings, const char* key) {
    const auto found = settings.find(key);
    if (found == settings.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

// The pointer leads into `items`, so it is good only while that vector lives unchanged. Null when
// nothing matches.
template <class T, class Match>
const T* firstWhere(const std::vector<T>& items, Match match) {
    const auto found = std::find_if(items.begin(), items.end(), match);
    return found != items.end() ? &*found : nullptr;
}

// Absolute paths of regular files with one of `extensions` only: a relative path would be read
// against this process's working folder, and any other file would be copied into the library.
std::optional<fs::path> mediaFile(const std::optional<std::string>& path,
                                  const std::set<std::string>& extensions) {
    // empty() is tested before front(), which is undefined on an empty string. The disk is asked
    // last, after the tests on the path's text.
    if (!path || path->empty() || path->front() != '/') return std::nullopt;
    const fs::path file(*path);
    if (!extensions.count(lowerCaseExtension(file)) || !isRegularFile(file)) return std::nullopt;
    return file;
}

std::optional<fs::path> clipFile(const Json& settings) {
    // The first of these keys that holds a string settles the matter, even when its path is
    // refused. The playlist is read only when neither does, and it becomes a single clip: its
    // first entry that passes mediaFile.
    for (const char* key : {"local_file", "input"}) {
        if (const auto found = settings.find(key); found != settings.end() && found->is_string())
            return mediaFile(found->get<std::string>(), videoFileExtensions());
    }
    const auto playlist = settings.find("playlist");
    if (playlist == settings.end() || !playlist->is_array()) return std::nullopt;
    for (const auto& entry : *playlist) {
        if (!entry.is_object()) continue;
        if (auto file = mediaFile(stringSetting(entry, "value"), videoFileExtensions()))
            return file;
    }
    return std::nullopt;
}

std::optional<std::string> camera(AppModel& model, const Json& settings, const std::string& name) {
    const auto device = stringSetting(settings, "device").value_or("");
    const auto deviceName = stringSetting(settings, "device_name").value_or(name);
    const auto* found =
        firstWhere(model.devices().availableCameras(), [&](const VideoDeviceInfo& camera) {
            // Id and name are tested in the same pass, so the first listed camera that fits either
            // one wins.
            return camera.uniqueID == device || camera.localizedName == deviceName;
        });
    if (!found) return std::nullopt;
    return model.library().addCameraSource(*found);
}

std::optional<std::string> v4l2Camera(AppModel& model, const Json& settings,
                                      const std::string& name) {
    constexpr std::string_view kByID = "/dev/v4l/by-id/";
    const auto& cameras = model.devices().availableCameras();
    const auto path = stringSetting(settings, "device_id");
    const VideoDeviceInfo* found = nullptr;
    if (path) {
        found = firstWhere(cameras, [&](const VideoDeviceInfo& c) { return c.path == *path; });
        // Under this folder the file name itself identifies the camera and is compared with
        // uniqueID: "/dev/v4l/by-id/usb-Cam-index0" gives "usb-Cam-index0". When that fails too,
        // or no path is stored, the source's OBS name is tried.
        if (!found && path->starts_with(kByID)) {
            const auto link = fs::path(*path).filename().string();
            found =
                firstWhere(cameras, [&](const VideoDeviceInfo& c) { return c.uniqueID == link; });
        }
    }
    if (!found)
        found =
            firstWhere(cameras, [&](const VideoDeviceInfo& c) { return c.localizedName == name; });
    if (!found) return std::nullopt;
    return model.library().addCameraSource(*found);
}

std::optional<std::string> display(AppModel& model, const Json& settings) {
    // Without a "screen" entry the first display is taken, but an entry that is not an integer
    // refuses the source.
    std::int64_t index = 0;
    if (const auto screen = settings.find("screen"); screen != settings.end()) {
        if (!screen->is_number_integer()) return std::nullopt;
        index = screen->get<std::int64_t>();
    }
    const auto& displays = model.devices().screenTargets().displays;
    // Tested as a signed number before the cast to size_t, where -1 would become a huge index.
    // With two displays, 0 and 1 pass and 2 is refused.
    if (index < 0 || index >= std::int64_t(displays.size())) return std::nullopt;
    return model.library().addScreenCaptureSource(
        DisplayCaptureTarget{displays[std::size_t(index)]});
}

// Takes no settings, so every source of this kind maps to the first display listed.
std::optional<std::string> firstDisplay(AppModel& model) {
    const auto& displays = model.devices().screenTargets().displays;
    if (displays.empty()) return std::nullopt;
    return model.library().addScreenCaptureSource(DisplayCaptureTarget{displays.front()});
}

// "<window id>\r\n<title>\r\n<class>": the id belongs to another X session, so the window is
// found by its title, else by its program.
std::optional<std::string> window(AppModel& model, const Json& settings) {
    const auto stored = stringSetting(settings, "capture_window");
    if (!stored) return std::nullopt;
    std::vector<std::string> lines;
    // Splits at each line break pair. "7\r\nNotes\r\nEditor" is cut from positions 0, 3 and 10
    // into "7", "Notes" and "Editor"; the last search finds no separator, so substr takes the rest
    // and the loop ends.
    for (std::size_t start = 0;;) {
        const auto end = stored->find("\r\n", start);
        lines.push_back(stored->substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 2;
    }
    if (lines.size() < 3) return std::nullopt;
    const auto& windows = model.devices().screenTargets().windows;
    const auto* found =
        firstWhere(windows, [&](const CaptureWindow& w) { return w.title == lines[1]; });
    if (!found) {
        // Only reached when no title is equal. The first window listed for the program is taken,
        // and a window without an owning application is passed over.
        found = firstWhere(windows, [&](const CaptureWindow& w) {
            return w.owningApplication && w.owningApplication->applicationName == lines[2];
        });
    }
    if (!found) return std::nullopt;
    return model.library().addScreenCaptureSource(WindowCaptureTarget{*found});
}

std::optional<std::string> audioInput(AppModel& model, const Json& settings, bool alsa) {
    std::optional<std::string> device = "default";
    if (const auto found = settings.find("device_id"); found != settings.end())
        device = found->is_string() ? std::optional(found->get<std::string>()) : std::nullopt;
    // For ALSA only "default" gets further, directly or as the custom name: "__custom__" with
    // custom_pcm "default" takes the default input, while "hw:1" is refused below.
    if (alsa && device == "__custom__") device = stringSetting(settings, "custom_pcm");
    if (!device) return std::nullopt;
    if (*device == "default") {
        device = model.devices().defaultAudioInputUID();
    } else if (alsa) {
        return std::nullopt;  // an ALSA device name is not the sound server's
    }
    // `device` may have been emptied by the lookup of the default input, which is why the lambda
    // tests it before comparing.
    const auto* input =
        firstWhere(model.devices().availableAudioInputs(),
                   [&](const AudioInputDevice& d) { return device && d.id == *device; });
    if (!input) return std::nullopt;
    auto& mixer = model.audioMixer();
    mixer.addInput(input->device);
    // Whether the input was added shows only in the channel's existence, so a failed one is
    // reported as unmapped and not counted.
    if (!mixer.channel(input->id)) return std::nullopt;  // the mixer logged why
    return input->id;
}

std::optional<std::string> systemAudio(AppModel& model) {
    auto filter = model.audioRouting().systemAudioContentFilter();
    if (!filter) return std::nullopt;
    // The id is fixed and the source's own device is not read. Two desktop devices in one
    // collection therefore both count as mapped but share this id.
    const std::string id = "sysaudio";
    model.audioMixer().addSystemAudioChannel(id, "System Audio", std::move(*filter));
    return id;
}

std::optional<std::string> browser(AppModel& model, const Json& settings) {
    if (const auto local = settings.find("is_local_file");
        local != settings.end() && local->is_boolean() && local->get<bool>())
        return std::nullopt;
    const auto address = stringSetting(settings, "url");
    // StrictMode keeps QUrl from repairing a malformed address. The adder gets the original
    // string, so the check has to judge that text and not a corrected form of it.
    if (!address || !isBrowserPageAddress(QUrl(QString::fromStdString(*address), QUrl::StrictMode)))
        return std::nullopt;
    return model.library().addBrowserSource(*address);
}

std::string text(AppModel& model, const Json& settings) {
    // The source is added before the text is looked at, so this helper always yields an id;
    // without a stored text the source keeps its initial one.
    const auto id = model.library().addTextSource();
    const auto text = stringSetting(settings, "text");
    if (!text || text->empty()) return id;
    if (const auto source = model.library().textSourceWithID(id)) {
        // Only the text is replaced in a copy of the config. Font and color settings from OBS are
        // not carried over.
        auto config = source->config();
        config.text = *text;
        source->setConfig(std::move(config));
    }
    return id;
}

}  // namespace

// Has to list each kind that mapOBSSource sends to audioInput or systemAudio. For one left out,
// the importer would record the channel's id as something layers can show.
bool isOBSAudioKind(std::string_view kind) {
    return isOneOf(kind, {"pulse_input_capture", "alsa_input_capture", "pulse_output_capture"});
}

std::optional<std::string> mapOBSSource(const std::string& kind, const std::string& name,
                                        const Json& given, AppModel& model) {
    // Static, so that `settings` can refer to it without a copy. The helpers then get an object
    // even when the collection has no settings for the source.
    static const Json kEmpty = Json::object();
    const Json& settings = given.is_object() ? given : kEmpty;
    if (isOneOf(kind, {"av_capture_input", "av_capture_input_v2", "macos-avcapture",
                       "macos-avcapture-fast"}))
        return camera(model, settings, name);
    if (kind == "v4l2_input") return v4l2Camera(model, settings, name);
    if (kind == "xshm_input") return display(model, settings);
    if (kind == "pipewire-screen-capture-source") return firstDisplay(model);
    if (kind == "xcomposite_input") return window(model, settings);
    if (kind == "pulse_input_capture") return audioInput(model, settings, false);
    if (kind == "alsa_input_capture") return audioInput(model, settings, true);
    if (kind == "pulse_output_capture") return systemAudio(model);
    if (kind == "image_source") {
        const auto file = mediaFile(stringSetting(settings, "file"), imageFileExtensions());
        if (!file) return std::nullopt;
        return model.library().addImageSource(*file);
    }
    if (isOneOf(kind, {"ffmpeg_source", "vlc_source"})) {
        const auto file = clipFile(settings);
        if (!file) return std::nullopt;
        return model.library().addClipSource(*file);
    }
    if (kind == "browser_source") return browser(model, settings);
    if (isOneOf(kind, {"text_ft2_source", "text_ft2_source_v2", "text_gdiplus", "text_gdiplus_v2",
                       "text_gdiplus_v3"}))
        return text(model, settings);
    // The color is not read: each color source maps to the one black still under its fixed id.
    if (isOneOf(kind, {"color_source", "color_source_v2", "color_source_v3"})) {
        model.library().addBlackStill();
        return std::string(SourceLibrary::kBlackStillID);
    }
    return std::nullopt;
}

// The groups are tried in order and the first hit wins. "xshm_input" and "xcomposite_input" hold
// none of the general words, so they have tests of their own, and "pulse_input_capture" is caught
// by "pulse_". A kind that matches nothing, such as "game_capture", comes back unchanged.
std::string describeOBSSourceKind(const std::string& kind) {
    const auto contains = [&](std::initializer_list<std::string_view> parts) {
        return std::any_of(parts.begin(), parts.end(),
                           [&](std::string_view part) { return kind.find(part) != kind.npos; });
    };
    if (contains({"window"})) return "window capture";
    if (contains({"screen", "display", "monitor"})) return "display capture";
    if (contains({"audio"})) return "audio source";
    if (contains({"xshm"})) return "display capture";
    if (contains({"xcomposite"})) return "window capture";
    if (contains({"pulse_", "alsa_", "jack_"})) return "audio source";
    return kind;
}

}  // namespace qm
