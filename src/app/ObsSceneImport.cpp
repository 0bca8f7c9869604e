/*
 * Turns an OBS scene collection, a JSON file, into sources and layouts of the show. The parsed
 * tree is walked twice: first each source goes to mapOBSSource and the id it got is recorded under
 * its OBS name, then the scenes are read and the items whose name has an id become layers. The
 * walks can't be merged, because a scene may show a source that comes later in the file. The scene
 * list holds pointers into the parsed tree, which therefore lives until importOBSSceneCollection
 * returns. A source or item that can't be used is left out without ending the import.
 */
#include "app/ObsSceneImport.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <numbers>
#include <tl/expected.hpp>

#include "app/AppModel.h"
#include "app/BoundedFileRead.h"
#include "app/LayoutStore.h"
#include "base/JsonFile.h"

namespace qm {

namespace fs = std::filesystem;

namespace {

// The collection gives positions and bounds in pixels, while layers hold fractions of the canvas.
// The conversions divide by these two, whatever canvas the collection was made on.
constexpr double kCanvasWidth = 1920;
constexpr double kCanvasHeight = 1080;
constexpr double kMaxLayerSize = 3;
constexpr std::string_view kUnreadable = "unreadable file";

// Why the collection's bytes could not be read, as the summary says it.
std::string refusalReason(FileReadRefusal refusal) {
    switch (refusal) {
        case FileReadRefusal::notRegularFile:
            return "not a regular file";
        case FileReadRefusal::tooLarge:
            // Keep this figure in step with kMaxOBSCollectionBytes.
            return "larger than 32 MB";
        case FileReadRefusal::cannotRead:
            break;
    }
    return "cannot be read";
}

// An empty array passes, since all_of holds for no elements.
bool isArrayOfObjects(const Json& value) {
    return value.is_array() &&
           std::all_of(value.begin(), value.end(), [](const Json& e) { return e.is_object(); });
}

// The parsed collection when it has the shape the import relies on.
tl::expected<Json, std::string> readSceneCollection(const fs::path& file) {
    auto bytes = readRegularFile(file, kMaxOBSCollectionBytes);
    if (!bytes) return tl::unexpected(refusalReason(bytes.error()));
    auto json = parseStoredJson(*bytes);
    if (!json) return tl::unexpected(json.error());
    const auto sources = json->is_object() ? json->find("sources") : json->end();
    // orderedScenes and the import call at("sources"), which throws when the key is missing, so
    // its presence is settled here.
    if (!json->is_object() || sources == json->end() || !isArrayOfObjects(*sources))
        return tl::unexpected(std::string("not a scene collection"));
    return std::move(*json);
}

// Points into `object` instead of copying, so the result is valid only while that JSON lives
// unchanged. A missing key and a value of another type both give null.
const std::string* stringAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                       : nullptr;
}

std::optional<double> numberAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number()) return std::nullopt;
    return found->get<double>();
}

// Both numbers of an {"x", "y"} object.
std::optional<std::pair<double, double>> pairAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_object()) return std::nullopt;
    const auto x = numberAt(*found, "x");
    const auto y = numberAt(*found, "y");
    if (!x || !y) return std::nullopt;
    return std::pair{*x, *y};
}

// The layer for one scene item, on a 1920×1080 canvas; none when a number would not survive
// being stored.
std::optional<LayerState> layerForItem(const Json& item, const std::string& sourceID,
                                       std::int64_t zOrder) {
    LayerState layer(sourceID);
    layer.zOrder = zOrder;
    double x = 0, y = 0;
    if (const auto pos = item.find("pos"); pos != item.end() && pos->is_object()) {
        x = numberAt(*pos, "x").value_or(0);
        y = numberAt(*pos, "y").value_or(0);
    }
    const auto scale = pairAt(item, "scale");
    // A negative scale mirrors the item, which then extends from "pos" to the left (up).
    layer.flipHorizontal = scale && scale->first < 0;
    layer.flipVertical = scale && scale->second < 0;
    const auto boundsType = item.find("bounds_type");
    const auto bounds = pairAt(item, "bounds");
    double w = kCanvasWidth, h = kCanvasHeight;
    // Bounds win over the scale when their type is a nonzero integer and both sides exceed 1.
    // Otherwise the scale's magnitude is applied to the full canvas, and without a scale the item
    // fills it. Mirroring comes from the scale's sign in either case.
    if (boundsType != item.end() && boundsType->is_number_integer() &&
        boundsType->get<std::int64_t>() != 0 && bounds && bounds->first > 1 && bounds->second > 1) {
        w = bounds->first;
        h = bounds->second;
    } else if (scale) {
        w = std::abs(scale->first) * kCanvasWidth;
        h = std::abs(scale->second) * kCanvasHeight;
    }
    layer.size = {std::min(w / kCanvasWidth, kMaxLayerSize),
                  std::min(h / kCanvasHeight, kMaxLayerSize)};
    // The center lies half a size right of and below "pos", or left and above when mirrored. With
    // pos (960, 0) and scale 0.5 both ways, w is 960 and h 540, so the size is 0.5 by 0.5 and the
    // center (0.75, 0.25). With scale x -0.5 and pos x 1920, the center x is (1920 - 480) / 1920 =
    // 0.75 again.
    layer.center = {(layer.flipHorizontal ? x - w * 0.5 : x + w * 0.5) / kCanvasWidth,
                    (layer.flipVertical ? y - h * 0.5 : y + h * 0.5) / kCanvasHeight};
    if (const auto rot = numberAt(item, "rot")) {
        const double radians = *rot * std::numbers::pi / 180;
        // The negated <= refuses NaN too. The test has to precede the cast, since converting a
        // double beyond float's range is undefined.
        if (!(std::abs(radians) <= std::numeric_limits<float>::max())) return std::nullopt;
        layer.rotation = float(radians);
    }
    if (const auto visible = item.find("visible"); visible != item.end() && visible->is_boolean())
        layer.hidden = !visible->get<bool>();
    // A huge scale can overflow: 1e308 * 1920 is infinite. The limit of 3 hides that from the size
    // but not from the center, so the finished layer is checked.
    if (!isFinite(layer)) return std::nullopt;
    return layer;
}

// Outcome of the first walk, filled by add() and read by sceneFor(). `mapped` counts audio sources
// too, so it can exceed the size of `ids`. When two sources share a name, the later id replaces
// the earlier one.
struct SourcePass {
    std::map<std::string, std::string> ids;  // OBS name → the id standing for it
    int mapped = 0;
    std::vector<std::string> unmapped;

    void add(const Json& source, AppModel& model) {
        const auto* name = stringAt(source, "name");
        const auto* kind = stringAt(source, "id");
        // Scenes and groups are neither mapped nor reported. They get no id, so an item showing a
        // nested scene or a group yields no layer.
        if (!name || !kind || *kind == "scene" || *kind == "group") return;
        const auto settings = source.find("settings");
        const auto id =
            mapOBSSource(*kind, *name, settings != source.end() ? *settings : Json(), model);
        if (!id) {
            unmapped.push_back(*name + " (" + describeOBSSourceKind(*kind) + ")");
            return;
        }
        ++mapped;
        // Without an entry here, a scene item that names an audio source is skipped by sceneFor.
        if (!isOBSAudioKind(*kind)) ids[*name] = *id;
    }
};

// The scenes in "scene_order", or in file order without one.
std::vector<const Json*> orderedScenes(const Json& collection) {
    std::vector<const Json*> scenes;
    for (const auto& source : collection.at("sources")) {
        const auto* kind = stringAt(source, "id");
        if (kind && *kind == "scene") scenes.push_back(&source);
    }
    const auto order = collection.find("scene_order");
    if (order == collection.end() || !isArrayOfObjects(*order)) return scenes;
    // With an order, only what it lists is returned: a scene missing from it is left out, a name
    // without a scene is passed over, and an empty order gives no scenes.
    std::vector<const Json*> ordered;
    for (const auto& entry : *order) {
        const auto* name = stringAt(entry, "name");
        if (!name) continue;
        const auto found = std::find_if(scenes.begin(), scenes.end(), [&](const Json* scene) {
            const auto* sceneName = stringAt(*scene, "name");
            return sceneName && *sceneName == *name;
        });
        if (found != scenes.end()) ordered.push_back(*found);
    }
    return ordered;
}

// The scene's layers; none for a scene without a name or items.
std::optional<MixerScene> sceneFor(const Json& source, const SourcePass& pass) {
    const auto* name = stringAt(source, "name");
    const auto settings = source.find("settings");
    if (!name || settings == source.end() || !settings->is_object()) return std::nullopt;
    const auto items = settings->find("items");
    if (items == settings->end() || !isArrayOfObjects(*items)) return std::nullopt;
    MixerScene scene;
    scene.name = *name;
    // The index in "items" becomes the z-order, and skipped items leave gaps: when the second of
    // three has no id, the layers get 0 and 2.
    for (std::size_t i = 0; i < items->size(); ++i) {
        const auto& item = (*items)[i];
        const auto* shows = stringAt(item, "name");
        const auto id = shows ? pass.ids.find(*shows) : pass.ids.end();
        if (id == pass.ids.end()) continue;
        if (auto layer = layerForItem(item, id->second, std::int64_t(i)))
            scene.layers.push_back(std::move(*layer));
    }
    // Keeps a scene whose items all failed to map from being stored as an empty layout and counted
    // as imported.
    if (scene.layers.empty()) return std::nullopt;
    return scene;
}

}  // namespace

OBSImportResult importOBSSceneCollection(const fs::path& file, AppModel& model) {
    const auto collection = readSceneCollection(file);
    if (!collection) return {0, 0, {std::string(kUnreadable) + " (" + collection.error() + ")"}};
    // Windows opened since the last refresh are found too.
    model.devices().refreshScreenTargets();
    SourcePass pass;
    for (const auto& source : collection->at("sources")) pass.add(source, model);
    // The global audio devices are kept outside "sources".
    for (const char* key : {"DesktopAudioDevice1", "DesktopAudioDevice2", "AuxAudioDevice1",
                            "AuxAudioDevice2", "AuxAudioDevice3", "AuxAudioDevice4"}) {
        const auto device = collection->find(key);
        if (device != collection->end() && device->is_object()) pass.add(*device, model);
    }
    int layouts = 0;
    for (const Json* source : orderedScenes(*collection)) {
        const auto scene = sceneFor(*source, pass);
        if (!scene) continue;
        model.layoutStore().add(*scene, "OBS: " + scene->name);
        ++layouts;
    }
    return {layouts, pass.mapped, std::move(pass.unmapped)};
}

std::string obsImportSummary(const OBSImportResult& result, std::size_t unmappedLimit) {
    const auto counted = [](int count, const char* noun) {
        return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
    };
    std::string summary = "Imported " + counted(result.layouts, "scene") + " and " +
                          counted(result.sources, "source") +
                          " from OBS (geometry assumes a 1080p OBS canvas — nudge as needed).";
    if (result.unmapped.empty()) return summary;
    summary += "\nCouldn't map: ";
    // With 25 entries and a limit of 20, twenty are listed and " and 5 more" follows.
    const std::size_t listed = std::min(result.unmapped.size(), unmappedLimit);
    for (std::size_t i = 0; i < listed; ++i) summary += (i ? ", " : "") + result.unmapped[i];
    if (listed < result.unmapped.size())
        summary += " and " + std::to_string(result.unmapped.size() - listed) + " more";
    return summary;
}

std::optional<fs::path> obsScenesFolder() {
    // A relative configuration folder is ignored, as the desktop's rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // An empty path stands for an unset, empty or relative variable and leads to the HOME
    // fallback.
    fs::path base = config && *config == '/' ? fs::path(config) : fs::path();
    if (base.empty()) {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return std::nullopt;
        base = fs::path(home) / ".config";
    }
    const auto folder = base / "obs-studio" / "basic" / "scenes";
    std::error_code error;
    // The error_code form gives false for a folder that can't be examined, where the other form
    // would throw.
    if (!fs::is_directory(folder, error)) return std::nullopt;
    return folder;
}

}  // namespace qm
