/*
 * Holds the cues in a vector that mirrors one JSON array, in the same order. Loading decodes every
 * element or none, and each upsert changes the vector, emits graphicsChanged and then writes the
 * whole array.
 */
#include "media/FireGraphicStore.h"

#include <algorithm>

#include "base/AppPaths.h"

namespace qm {

FireGraphicStore::FireGraphicStore() : file_(applicationSupportFile("fireGraphics.json")) {
    bool stateDropped = false;
    auto loaded = file_.load([&](const Json& j) {
        if (!j.is_array()) throw JsonDecodeError("Expected an array of cues.");
        std::vector<FireGraphic> cues;
        for (const Json& element : j) {
            auto decoded = decodeFireGraphic(element);
            // One dropped look in any cue is enough to set the flag for the whole file.
            stateDropped = stateDropped || decoded.stateDropped;
            cues.push_back(std::move(decoded.cue));
        }
        return cues;
    });
    if (!loaded) return;
    graphics_ = std::move(*loaded);
    // The dropped look would be lost at the next save; keep the file as it was.
    if (stateDropped) file_.markUnreadable("a cue's captured layer look does not decode");
}

// The pointer refers into `graphics_`; an upsert that appends may reallocate the vector and leave
// it dangling.
const FireGraphic* FireGraphicStore::find(const Uuid& id) const {
    auto it = std::find_if(graphics_.begin(), graphics_.end(),
                           [&](const FireGraphic& cue) { return cue.id == id; });
    return it == graphics_.end() ? nullptr : &*it;
}

tl::expected<void, std::string> FireGraphicStore::upsert(const FireGraphic& cue) {
    auto it = std::find_if(graphics_.begin(), graphics_.end(),
                           [&](const FireGraphic& stored) { return stored.id == cue.id; });
    if (it != graphics_.end())
        *it = cue;
    else
        graphics_.push_back(cue);
    // Listeners run before the write, so they see the new list but not whether saving worked.
    emit graphicsChanged();
    return save();
}

tl::expected<void, std::string> FireGraphicStore::save() {
    OrderedJson cues = OrderedJson::array();
    for (const auto& cue : graphics_) cues.push_back(encodeFireGraphic(cue));
    return file_.write(cues);
}

}  // namespace qm
