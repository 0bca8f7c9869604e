/*
 * Keeps a show's layouts in memory and mirrors them to a JSON file. The editing methods change the
 * list, emit the change signal and then ask for a save; those that look up an id return before all
 * three when it is unknown. The save calls back into `capture`, which turns the list into a write
 * for the file in use at that moment. Loading fills the same list and asks for a save only when it
 * had to repair ids.
 */
#include "app/LayoutStore.h"

#include <algorithm>
#include <set>

#include "base/AppPaths.h"
#include "scene/SceneJson.h"

namespace qm {

LayoutStore::LayoutStore(const std::string& fileName)
    : file_(std::make_unique<JsonFile>(applicationSupportFile(fileName))),
      save_([this] { return capture(); }) {
    // Called in the body because a repair asks for a save, which needs `save_`, the last member
    // built.
    load();
}

LayoutStore::LayoutStore(const std::string& fileName, MainQueue& mainQueue, const HostClock& clock)
    : file_(std::make_unique<JsonFile>(applicationSupportFile(fileName))),
      save_(mainQueue, clock, [this] { return capture(); }) {
    load();
}

LayoutStore::~LayoutStore() = default;

std::string LayoutStore::fileNameForDeck(const Uuid& deckID) {
    return "layouts-" + deckID.toString() + ".json";
}

void LayoutStore::load() {
    auto loaded = file_->load([](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of layouts.");
        return j.get<std::vector<MixerScene>>();
    });
    layouts_ = loaded ? std::move(*loaded) : std::vector<MixerScene>{};
    bool repaired = false;
    std::set<Uuid> seen;
    for (auto& layout : layouts_) {
        // The first holder of an id keeps it and later ones get a fresh id: A, B, A becomes A, B,
        // C. Lookups stop at the first match, so a second A could not be reached.
        if (seen.count(layout.id)) {
            layout.id = Uuid::generate();
            repaired = true;
        }
        seen.insert(layout.id);
    }
    publish();
    if (repaired) save();
}

void LayoutStore::switchFile(const std::string& fileName) {
    const auto path = applicationSupportFile(fileName);
    if (path == file_->path()) return;
    // `capture` reads both `file_` and `layouts_`, so a pending save must finish before either
    // changes.
    flush();
    file_ = std::make_unique<JsonFile>(path);
    // Listeners hear twice: once with an empty list, then from `load` with the new show's layouts.
    layouts_.clear();
    publish();
    load();
}

void LayoutStore::save() { save_.request(); }

CoalescedSave::Write LayoutStore::capture() {
    // The JSON is built from the list as it is now, so later edits need another save.
    auto write = file_->deferredWrite(Json(layouts_));
    if (!write) return {};
    return [write] { (void)write(); };
}

void LayoutStore::setLayouts(std::vector<MixerScene> layouts) {
    layouts_ = std::move(layouts);
    publish();
}

const MixerScene* LayoutStore::layout(const Uuid& id) const {
    auto it = std::find_if(layouts_.begin(), layouts_.end(),
                           [&](const MixerScene& scene) { return scene.id == id; });
    // Points into the vector: adding, duplicating, replacing the list or switching files can leave
    // it dangling, so don't keep it.
    return it == layouts_.end() ? nullptr : &*it;
}

MixerScene* LayoutStore::find(const Uuid& id) { return const_cast<MixerScene*>(layout(id)); }

void LayoutStore::add(const MixerScene& scene, const std::string& name) {
    MixerScene copy = scene;
    copy.id = Uuid::generate();
    copy.name = name.empty() ? "Scene " + std::to_string(layouts_.size() + 1) : name;
    layouts_.push_back(std::move(copy));
    publish();
    save();
}

void LayoutStore::rename(const Uuid& id, const std::string& name) {
    auto* layout = find(id);
    // An empty name leaves the old one in place.
    if (!layout || name.empty()) return;
    layout->name = name;
    publish();
    save();
}

void LayoutStore::duplicate(const Uuid& id) {
    auto it = std::find_if(layouts_.begin(), layouts_.end(),
                           [&](const MixerScene& scene) { return scene.id == id; });
    if (it == layouts_.end()) return;
    // Copied before the insert, which may move the vector's elements.
    MixerScene copy = *it;
    copy.id = Uuid::generate();
    copy.name += " copy";
    layouts_.insert(it + 1, std::move(copy));
    publish();
    save();
}

void LayoutStore::updateContent(const Uuid& id, const MixerScene& scene) {
    auto* layout = find(id);
    if (!layout) return;
    // Starts from the whole new scene and puts back what must stay, so a field added to MixerScene
    // comes from `scene` unless it is restored here.
    MixerScene updated = scene;
    updated.id = id;
    updated.name = layout->name;
    updated.companionLayoutID = layout->companionLayoutID;
    updated.verticalLayers = layout->verticalLayers;
    updated.verticalGroups = layout->verticalGroups;
    *layout = std::move(updated);
    publish();
    save();
}

void LayoutStore::setVerticalDesign(const Uuid& id, const MixerScene& scene) {
    auto* layout = find(id);
    if (!layout) return;
    // Only layers and groups are taken; the scene's audio and transition are not.
    layout->verticalLayers = scene.layers;
    layout->verticalGroups = scene.groups;
    publish();
    save();
}

void LayoutStore::removeVerticalDesign(const Uuid& id) {
    auto* layout = find(id);
    if (!layout) return;
    // Reset rather than emptied, as having no design differs from a design without layers.
    layout->verticalLayers.reset();
    layout->verticalGroups.reset();
    publish();
    save();
}

void LayoutStore::setTransition(const Uuid& id, std::optional<SceneTransition> transition) {
    auto* layout = find(id);
    if (!layout) return;
    layout->transition = std::move(transition);
    publish();
    save();
}

}  // namespace qm
