#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "base/JsonCoding.h"

namespace qm {

// The persisted description of one source the operator added to the show; the application model
// rebuilds the live source from it at start. Which fields are filled depends on `kind`.
struct SavedSource {
    enum class Kind {
        camera,
        display,
        window,
        application,
        image,
        black,
        clip,
        overlay,
        shape,
        ndi,
        rtsp,
        text,
        text3d,
        browser,
    };

    std::string id;  // the live source's identifier
    Kind kind = Kind::black;
    std::string name;
    std::optional<std::string> cameraUniqueID;
    std::optional<std::uint32_t> displayID;
    std::optional<std::string> appBundleID;
    std::optional<std::string> windowTitle;
    std::optional<std::string> windowOwnerBundleID;
    std::optional<std::string> filePath;
    std::optional<std::map<std::string, std::string>> overlayConfig;
    // The settings records of shapes, text and 3D text are kept in their own JSON form; only the
    // sources that own them read their fields.
    std::optional<Json> shapeConfig;
    std::optional<std::string> ndiName;
    std::optional<std::string> rtspURL;
    std::optional<Json> textConfig;
    std::optional<Json> text3DConfig;
    std::optional<std::string> browserURL;
    std::optional<double> trimStart;
    std::optional<double> trimEnd;

    bool operator==(const SavedSource&) const = default;
};

// The record of a source shown from a file: an image, a clip, a snapshot.
SavedSource fileSourceRecord(const std::string& id, SavedSource::Kind kind, const std::string& name,
                             const std::filesystem::path& file);

std::string_view toString(SavedSource::Kind kind);
std::optional<SavedSource::Kind> savedSourceKindFromString(std::string_view text);

void to_json(Json& j, const SavedSource& source);
void from_json(const Json& j, SavedSource& source);

}  // namespace qm
