/*
 * Brings layout files from two older arrangements to the present one, in two passes that each set
 * a flag in the settings when done. The first copies the shared libraries byte for byte to
 * per-show files. The second reads those per-show files, folds the vertical scenes into the
 * layouts and sets the vertical file aside. The order matters, as the second pass finds its input
 * under the names that the first one writes.
 */
#include "app/LayoutMigrations.h"

#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "base/JsonFile.h"
#include "base/Settings.h"
#include "scene/MixerScene.h"
#include "scene/SceneJson.h"

namespace qm {

namespace {
namespace fs = std::filesystem;

std::optional<std::vector<MixerScene>> readLayouts(JsonFile& file) {
    return file.load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of layouts.");
        return j.get<std::vector<MixerScene>>();
    });
}

// The bytes of a shared library that decodes; one that does not is kept aside, so that no show
// starts from a copy of it.
std::optional<std::string> copyableLibrary(const fs::path& path) {
    // Decoding serves only as a check here. The copy is made from the raw bytes, so nothing
    // changes by encoding again.
    JsonFile file(path);
    if (!readLayouts(file)) {
        (void)file.keepAsideIfUnreadable();
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in) return std::nullopt;
    return bytes.str();
}

void copyForEveryDeck(const fs::path& folder, const std::vector<Uuid>& deckIDs) {
    for (const auto& deck : deckIDs) {
        const auto id = deck.toString();
        for (const auto& [from, to] :
             {std::pair{std::string("layouts.json"), "layouts-" + id + ".json"},
              std::pair{std::string("verticalLayouts.json"), "verticalLayouts-" + id + ".json"}}) {
            std::error_code error;
            // A show that already has its own file keeps it, so a repeated run only fills in what
            // is missing.
            if (fs::exists(folder / to, error) || !fs::exists(folder / from, error)) continue;
            // Through a temporary and a rename: a copy cut short never stands as a show's file.
            if (const auto bytes = copyableLibrary(folder / from))
                (void)writeFileAtomically(folder / to, *bytes);
        }
    }
}

// A layout that only has a 9:16 design, made from an old separate vertical layout.
MixerScene verticalOnlyLayout(const MixerScene& vertical) {
    MixerScene layout;
    layout.id = vertical.id;
    layout.name = vertical.name;
    layout.audio = vertical.audio;
    layout.transition = vertical.transition;
    // The vertical scene's layers go to the 9:16 fields, and the layout's own layers stay as a
    // default scene has them.
    layout.verticalLayers = vertical.layers;
    layout.verticalGroups = vertical.groups;
    return layout;
}

void embedVerticalLayouts(const fs::path& folder, const Uuid& deck) {
    const auto id = deck.toString();
    const auto verticalPath = folder / ("verticalLayouts-" + id + ".json");
    JsonFile verticalFile(verticalPath);
    const auto verticals = readLayouts(verticalFile);
    if (!verticals || verticals->empty()) return;

    JsonFile layoutsFile(folder / ("layouts-" + id + ".json"));
    // With no readable layouts the list starts empty, and the vertical scenes still become layouts
    // of their own.
    auto layouts = readLayouts(layoutsFile).value_or(std::vector<MixerScene>{});
    std::set<Uuid> used;
    for (auto& layout : layouts) {
        if (layout.companionLayoutID) {
            // With verticals V1 and V2 and a layout whose companion is V1, the layout takes V1's
            // layers and groups, and V2 is appended below as its own layout. Two layouts may name
            // the same vertical; each gets a copy.
            for (const auto& vertical : *verticals) {
                if (vertical.id != *layout.companionLayoutID) continue;
                layout.verticalLayers = vertical.layers;
                layout.verticalGroups = vertical.groups;
                used.insert(vertical.id);
                break;
            }
        }
        // Cleared even when no vertical has that id, as the design now lives in the layout itself.
        layout.companionLayoutID.reset();
    }
    for (const auto& vertical : *verticals) {
        if (!used.count(vertical.id)) layouts.push_back(verticalOnlyLayout(vertical));
    }
    (void)layoutsFile.write(Json(layouts));

    std::error_code error;
    auto aside = verticalPath;
    aside += ".bak";
    // A .bak from before is not overwritten; the vertical file then keeps its name.
    if (!fs::exists(aside, error)) fs::rename(verticalPath, aside, error);
}
}  // namespace

void runOneTimeLayoutMigrations(const fs::path& folder, const std::vector<Uuid>& deckIDs,
                                Settings& settings) {
    if (!settings.boolValue(kDeckLayoutsMigratedKey).value_or(false)) {
        copyForEveryDeck(folder, deckIDs);
        settings.setBool(kDeckLayoutsMigratedKey, true);
    }
    if (!settings.boolValue(kEmbeddedVerticalMigratedKey).value_or(false)) {
        for (const auto& deck : deckIDs) embedVerticalLayouts(folder, deck);
        settings.setBool(kEmbeddedVerticalMigratedKey, true);
    }
}

}  // namespace qm
