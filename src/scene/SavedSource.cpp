/*
 * Converts the saved description of a source to and from JSON and builds such descriptions for
 * sources shown from a file. The kind is stored by name through one table that serves both
 * directions, and optional fields are written only when set. Reading checks the display id and the
 * shape and text settings more closely than the other fields, and hands over a record only once
 * all of it has been read.
 */
#include "scene/SavedSource.h"

#include <limits>

#include "scene/FiniteValues.h"

namespace qm {

namespace {

// These names are what saved files contain, so changing one makes existing records with that kind
// unreadable. A new kind needs a row here and a larger table size.
constexpr EnumTable<SavedSource::Kind, 14> kKindNames{{
    {SavedSource::Kind::camera, "camera"},
    {SavedSource::Kind::display, "display"},
    {SavedSource::Kind::window, "window"},
    {SavedSource::Kind::application, "application"},
    {SavedSource::Kind::image, "image"},
    {SavedSource::Kind::black, "black"},
    {SavedSource::Kind::clip, "clip"},
    {SavedSource::Kind::overlay, "overlay"},
    {SavedSource::Kind::shape, "shape"},
    {SavedSource::Kind::ndi, "ndi"},
    {SavedSource::Kind::rtsp, "rtsp"},
    {SavedSource::Kind::text, "text"},
    {SavedSource::Kind::text3d, "text3d"},
    {SavedSource::Kind::browser, "browser"},
}};

template <class T>
void writeIfSet(Json& j, const char* key, const std::optional<T>& value) {
    if (value) j[key] = *value;
}

// nlohmann converts any number to an integer type without a range check; a display id must be a
// whole number that fits in 32 unsigned bits.
std::optional<std::uint32_t> readDisplayID(const Json& j) {
    auto found = j.find("displayID");
    if (found == j.end() || found->is_null()) return std::nullopt;
    // The 64-bit read comes before the comparison so that 4294967296 is rejected instead of
    // wrapping to 0. Negative numbers and fractions fail the first test, and so does a value built
    // in code from a signed int.
    if (!found->is_number_unsigned() ||
        found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max()) {
        throw JsonDecodeError(
            "Invalid value for key 'displayID': expected an unsigned 32-bit "
            "number.");
    }
    return found->get<std::uint32_t>();
}

// Checks only that the value is an object; its contents are copied as they are, for the source
// that owns them to interpret. Missing and null both mean unset.
std::optional<Json> readConfigObject(const Json& j, const char* key) {
    auto found = j.find(key);
    if (found == j.end() || found->is_null()) return std::nullopt;
    if (!found->is_object()) {
        throw JsonDecodeError(std::string("Invalid value for key '") + key +
                              "': expected an object.");
    }
    return *found;
}

}  // namespace

SavedSource fileSourceRecord(const std::string& id, SavedSource::Kind kind, const std::string& name,
                             const std::filesystem::path& file) {
    // Neither the kind nor the existence of the file is checked here, and the remaining optional
    // fields stay unset.
    SavedSource saved;
    saved.id = id;
    saved.kind = kind;
    saved.name = name;
    saved.filePath = file.string();
    return saved;
}

std::string_view toString(SavedSource::Kind kind) { return enumToString(kKindNames, kind); }

std::optional<SavedSource::Kind> savedSourceKindFromString(std::string_view text) {
    return enumFromString(kKindNames, text);
}

void to_json(Json& j, const SavedSource& s) {
    j = Json::object();
    j["id"] = s.id;
    j["kind"] = toString(s.kind);
    j["name"] = s.name;
    writeIfSet(j, "cameraUniqueID", s.cameraUniqueID);
    writeIfSet(j, "displayID", s.displayID);
    writeIfSet(j, "appBundleID", s.appBundleID);
    writeIfSet(j, "windowTitle", s.windowTitle);
    writeIfSet(j, "windowOwnerBundleID", s.windowOwnerBundleID);
    writeIfSet(j, "filePath", s.filePath);
    writeIfSet(j, "overlayConfig", s.overlayConfig);
    writeIfSet(j, "shapeConfig", s.shapeConfig);
    writeIfSet(j, "ndiName", s.ndiName);
    writeIfSet(j, "rtspURL", s.rtspURL);
    writeIfSet(j, "textConfig", s.textConfig);
    writeIfSet(j, "text3DConfig", s.text3DConfig);
    writeIfSet(j, "browserURL", s.browserURL);
    // JSON has no form for NaN or infinity, so trims pass through a finite check before they are
    // written.
    writeIfSet(j, "trimStart", finiteOrAbsent(s.trimStart, "trim start"));
    writeIfSet(j, "trimEnd", finiteOrAbsent(s.trimEnd, "trim end"));
}

void from_json(const Json& j, SavedSource& s) {
    requireObject(j, "SavedSource");
    // Filled separately and moved into s at the end, so an exception leaves the caller's record as
    // it was.
    SavedSource out;
    readRequired(j, "id", out.id);
    // A missing kind is passed on as null, so the shared enum reader deals with it instead of at()
    // throwing the library's own error.
    out.kind =
        enumFromJson(kKindNames, j.contains("kind") ? j.at("kind") : Json(), "SavedSource.Kind");
    readRequired(j, "name", out.name);
    readLenient(j, "cameraUniqueID", out.cameraUniqueID);
    out.displayID = readDisplayID(j);
    readLenient(j, "appBundleID", out.appBundleID);
    readLenient(j, "windowTitle", out.windowTitle);
    readLenient(j, "windowOwnerBundleID", out.windowOwnerBundleID);
    readLenient(j, "filePath", out.filePath);
    readLenient(j, "overlayConfig", out.overlayConfig);
    out.shapeConfig = readConfigObject(j, "shapeConfig");
    readLenient(j, "ndiName", out.ndiName);
    readLenient(j, "rtspURL", out.rtspURL);
    out.textConfig = readConfigObject(j, "textConfig");
    out.text3DConfig = readConfigObject(j, "text3DConfig");
    readLenient(j, "browserURL", out.browserURL);
    readLenient(j, "trimStart", out.trimStart);
    readLenient(j, "trimEnd", out.trimEnd);
    s = std::move(out);
}

}  // namespace qm
