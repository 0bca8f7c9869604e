// Layer, group, filter, crop and mask editing of the switcher's scenes.
#include <algorithm>
#include <cmath>

#include "scene/FiniteValues.h"
#include "switcher/LayerFitting.h"
#include "switcher/SwitcherEngine.h"

namespace qm {

namespace {

constexpr double kPasteOffset = 0.04;
constexpr double kPasteLimit = 0.92;
constexpr double kMinimumGroupScaleSide = 0.02;
constexpr double kTallestAspectCrop = 0.95;

auto byID(const Uuid& id) {
    // Captures a copy of the id, so the predicate does not depend on the caller's reference while
    // layers are moved or erased.
    return [id](const LayerState& l) { return l.id == id; };
}

// Keeps the rule that a group exists only while some layer refers to it. Call it after a step that
// can take the last member away.
void dropEmptyGroups(MixerScene& scene) {
    std::set<Uuid> used;
    for (const auto& layer : scene.layers)
        if (layer.groupID) used.insert(*layer.groupID);
    std::erase_if(scene.groups, [&](const LayerGroup& g) { return !used.contains(g.id); });
}

std::string trimmed(const std::string& text) {
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto first = std::find_if_not(text.begin(), text.end(), isSpace);
    // base() of the reverse iterator points one past the last non-space character, which is the
    // end the string constructor needs.
    auto last = std::find_if_not(text.rbegin(), text.rend(), isSpace).base();
    // In a blank text first is the end and last the beginning; the comparison turns that reversed
    // range into an empty string.
    return first < last ? std::string(first, last) : std::string();
}

}  // namespace

// The pointer leads into the Preview's vector: adding or erasing a layer, or assigning a new
// scene, makes it invalid. Null means the id is not in Preview.
LayerState* SwitcherEngine::previewLayer(const Uuid& id) {
    auto& layers = previewScene_.layers;
    auto it = std::find_if(layers.begin(), layers.end(), byID(id));
    return it == layers.end() ? nullptr : &*it;
}

// One above the highest zOrder in use, gaps included: 0, 1 and 5 give 6. An empty scene starts at
// 0.
std::int64_t SwitcherEngine::nextZOrder(const MixerScene& scene) const {
    if (scene.layers.empty()) return 0;
    return std::max_element(scene.layers.begin(), scene.layers.end(),
                            [](const auto& a, const auto& b) { return a.zOrder < b.zOrder; })
               ->zOrder +
           1;
}

void SwitcherEngine::selectNewLayer(const Uuid& id) { setSelectedLayerID(id); }

// The incoming layer serves as a template: it gets its own id, no group and the highest zOrder,
// whatever it carried before.
void SwitcherEngine::addLayer(const LayerState& layer) {
    LayerState added = layer;
    added.id = Uuid::generate();
    added.groupID.reset();
    added.zOrder = nextZOrder(previewScene_);
    previewScene_.layers.push_back(added);
    emit previewSceneChanged();
    // Selected only after the layer is in the scene and announced, so a selection listener can
    // find it.
    selectNewLayer(added.id);
    syncSnapshot();
}

void SwitcherEngine::addSourceLayer(const std::string& sourceID, bool toPreview) {
    // Works on a copy and hands it to setScene, which emits the right signal and syncs the
    // snapshot for either scene.
    MixerScene scene = toPreview ? previewScene_ : programScene_;
    LayerState layer(sourceID);
    layer.size = {0.5, 0.5};
    layer.zOrder = nextZOrder(scene);
    scene.layers.push_back(layer);
    setScene(scene, toPreview);
    selectNewLayer(layer.id);
}

void SwitcherEngine::removeLayer(const Uuid& id, bool inPreview) {
    MixerScene scene = inPreview ? previewScene_ : programScene_;
    std::erase_if(scene.layers, byID(id));
    // The removed layer may have been the last of its group.
    dropEmptyGroups(scene);
    setScene(scene, inPreview);
}

// Replaces the whole layer, not single fields. Start from a current copy, as bakeCrop does with
// selectedLayer, or newer edits are overwritten. An id not in Preview, or values that acceptFinite
// refuses, leave the scene unchanged and emit nothing.
void SwitcherEngine::updateLayer(const LayerState& layer) {
    LayerState* existing = previewLayer(layer.id);
    if (!existing || !acceptFinite("updateLayer", layer)) return;
    *existing = layer;
    emit previewSceneChanged();
    syncSnapshot();
}

// Returns a copy, so edits reach the scene only through updateLayer. The selected id can outlive
// its layer, since removeLayer leaves the selection as it is; the result is then empty.
std::optional<LayerState> SwitcherEngine::selectedLayer() const {
    if (!selectedLayerID_) return std::nullopt;
    const auto& layers = previewScene_.layers;
    auto it = std::find_if(layers.begin(), layers.end(), byID(*selectedLayerID_));
    if (it == layers.end()) return std::nullopt;
    return *it;
}

void SwitcherEngine::copyLayer(const Uuid& id) {
    const LayerState* layer = previewLayer(id);
    // Holds a value, so later edits of the layer do not change what was copied. An unknown id
    // empties the clipboard.
    copiedLayer_ = layer ? std::optional(*layer) : std::nullopt;
}

void SwitcherEngine::insertLayerCopy(const LayerState& layer) {
    LayerState copy = layer;
    copy.id = Uuid::generate();
    // Shifts the copy so it does not cover its original, up to a limit: a centre at 0.5 goes to
    // 0.54, one at 0.9 stops at 0.92. The group id is kept, so a copy of a member joins the same
    // group.
    copy.center = {std::min(layer.center.x + kPasteOffset, kPasteLimit),
                   std::min(layer.center.y + kPasteOffset, kPasteLimit)};
    copy.zOrder = nextZOrder(previewScene_);
    previewScene_.layers.push_back(copy);
    emit previewSceneChanged();
    selectNewLayer(copy.id);
    syncSnapshot();
}

void SwitcherEngine::duplicateLayer(const Uuid& id) {
    // Passes a temporary, because a reference into previewScene_.layers could dangle once
    // insertLayerCopy appends to that vector.
    if (const LayerState* layer = previewLayer(id)) insertLayerCopy(LayerState(*layer));
}

// The first id gets the highest zOrder: three ids become 2, 1 and 0. An unknown id uses up its
// number, and a layer not listed keeps its old zOrder, so pass the complete list for a clean
// order.
void SwitcherEngine::setLayerOrder(const std::vector<Uuid>& ids) {
    const auto n = static_cast<std::int64_t>(ids.size());
    for (std::int64_t i = 0; i < n; ++i) {
        if (LayerState* layer = previewLayer(ids[static_cast<std::size_t>(i)])) {
            layer->zOrder = n - 1 - i;
        }
    }
    emit previewSceneChanged();
    syncSnapshot();
}

// Applies one edit to each member, then emits and syncs once for the whole group, so listeners do
// not see it half changed. The edit must not add or remove layers, since it runs inside the loop
// over them.
template <class Edit>
void SwitcherEngine::editGroupMembers(const Uuid& groupID, Edit&& edit) {
    for (auto& layer : previewScene_.layers)
        if (layer.groupID == groupID) edit(layer);
    emit previewSceneChanged();
    syncSnapshot();
}

// Offsets count from the centres at the start of the move, not from the present ones, so repeated
// calls do not add up. From x = 0.3, calls with dx 0.1 and then 0.15 end at 0.45. Members without
// a start centre stay put.
void SwitcherEngine::moveGroup(const Uuid& groupID, const std::map<Uuid, Point>& startCenters,
                               double dx, double dy) {
    if (!acceptFinite("moveGroup", dx, dy)) return;
    editGroupMembers(groupID, [&](LayerState& layer) {
        if (auto it = startCenters.find(layer.id); it != startCenters.end()) {
            layer.center = {it->second.x + dx, it->second.y + dy};
        }
    });
}

void SwitcherEngine::moveGroupPeers(const Uuid& groupID, const Uuid& excludedLayerID,
                                    const std::map<Uuid, Point>& startCenters, double dx,
                                    double dy) {
    auto peers = startCenters;
    // Taking the layer out of the map is enough, as moveGroup skips members that have no start
    // centre.
    peers.erase(excludedLayerID);
    moveGroup(groupID, peers, dx, dy);
}

// Works from the start states, so a long drag gathers no rounding or clamping errors. With anchor
// x 0.2 and sx 2, a centre at 0.5 goes to 0.8 and a width of 0.3 to 0.6; a layer centred on the
// anchor stays there.
void SwitcherEngine::scaleGroup(const Uuid& groupID, const std::map<Uuid, LayerState>& startStates,
                                Point anchor, double sx, double sy) {
    if (!acceptFinite("scaleGroup", anchor, sx, sy)) return;
    editGroupMembers(groupID, [&](LayerState& layer) {
        auto it = startStates.find(layer.id);
        if (it == startStates.end()) return;
        const LayerState& start = it->second;
        layer.fill = true;
        layer.center = {anchor.x + sx * (start.center.x - anchor.x),
                        anchor.y + sy * (start.center.y - anchor.y)};
        // The floor applies to the size alone; the centre still follows the factor. It also keeps
        // sides positive when a factor is zero or negative.
        layer.size = {std::max(sx * start.size.width, kMinimumGroupScaleSide),
                      std::max(sy * start.size.height, kMinimumGroupScaleSide)};
    });
}

// True only if each member is locked. A group without members counts as unlocked, which is why the
// loop records that it met one.
bool SwitcherEngine::isGroupLocked(const Uuid& groupID) const {
    bool any = false;
    for (const auto& layer : previewScene_.layers) {
        if (layer.groupID != groupID) continue;
        if (!layer.locked) return false;
        any = true;
    }
    return any;
}

// One shown member is enough, whereas isGroupLocked needs them all.
bool SwitcherEngine::isGroupVisible(const Uuid& groupID) const {
    return std::any_of(previewScene_.layers.begin(), previewScene_.layers.end(),
                       [&](const LayerState& l) { return l.groupID == groupID && !l.hidden; });
}

void SwitcherEngine::setGroupVisible(const Uuid& groupID, bool visible) {
    editGroupMembers(groupID, [&](LayerState& layer) { layer.hidden = !visible; });
}

void SwitcherEngine::setGroupLocked(const Uuid& groupID, bool locked) {
    editGroupMembers(groupID, [&](LayerState& layer) { layer.locked = locked; });
}

// Makes the members of each group adjacent in z-order, at the place of the group's highest member.
// From the top, A, G1, B, G2 becomes A, G1, G2, B, numbered 3 to 0. Order inside a group is kept.
void SwitcherEngine::restackGroups() {
    std::vector<const LayerState*> sorted;
    for (const auto& layer : previewScene_.layers) sorted.push_back(&layer);
    // Stable, so layers with equal zOrder keep their order in the vector and repeated restacking
    // does not shuffle them.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->zOrder > b->zOrder; });
    std::vector<Uuid> order;
    std::set<Uuid> handled;
    for (const LayerState* layer : sorted) {
        if (!layer->groupID) {
            order.push_back(layer->id);
            continue;
        }
        // The insert fails for a group already met, whose members were all written at its first
        // one.
        if (!handled.insert(*layer->groupID).second) continue;
        for (const LayerState* member : sorted)
            if (member->groupID == layer->groupID) order.push_back(member->id);
    }
    // This also emits and syncs, so callers that end with restackGroups do neither themselves.
    setLayerOrder(order);
}

std::optional<Uuid> SwitcherEngine::groupLayers(const std::set<Uuid>& layerIDs) {
    if (layerIDs.size() < 2) return std::nullopt;
    LayerGroup group;
    // Counts the groups present before empty ones are dropped: with two there, the new one is
    // "Group 3". The id, not the name, identifies a group.
    group.name = "Group " + std::to_string(previewScene_.groups.size() + 1);
    previewScene_.groups.push_back(group);
    for (auto& layer : previewScene_.layers) {
        if (!layerIDs.contains(layer.id)) continue;
        layer.groupID = group.id;
        layer.hidden = false;
    }
    // Layers taken from other groups may have left those empty. The new group must have its
    // members by now, or it would be dropped too.
    dropEmptyGroups(previewScene_);
    restackGroups();
    return group.id;
}

void SwitcherEngine::renameGroup(const Uuid& groupID, const std::string& name) {
    const std::string newName = trimmed(name);
    auto& groups = previewScene_.groups;
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const LayerGroup& g) { return g.id == groupID; });
    // Blank or unchanged names return before the signal, so they cause no autosave. The comparison
    // uses the trimmed name.
    if (it == groups.end() || newName.empty() || it->name == newName) return;
    it->name = newName;
    emit previewSceneChanged();
    syncSnapshot();
}

void SwitcherEngine::ungroup(const Uuid& groupID) {
    // The group goes first, so the one signal sent by editGroupMembers already shows both the
    // missing group and the freed layers.
    std::erase_if(previewScene_.groups, [&](const LayerGroup& g) { return g.id == groupID; });
    editGroupMembers(groupID, [](LayerState& layer) {
        layer.groupID.reset();
        layer.hidden = false;
    });
}

void SwitcherEngine::addLayerToGroup(const Uuid& layerID, const Uuid& groupID) {
    LayerState* layer = previewLayer(layerID);
    if (!layer) return;
    layer->groupID = groupID;
    layer->hidden = false;
    // The layer's former group may have just lost its last member.
    dropEmptyGroups(previewScene_);
    restackGroups();
}

// Does not restack: the layer keeps its zOrder and may still lie between members of the group it
// left.
void SwitcherEngine::removeLayerFromGroup(const Uuid& layerID) {
    LayerState* layer = previewLayer(layerID);
    if (!layer) return;
    layer->groupID.reset();
    layer->hidden = false;
    dropEmptyGroups(previewScene_);
    emit previewSceneChanged();
    syncSnapshot();
}

void SwitcherEngine::selectGroup(std::optional<Uuid> groupID) {
    setSelectedGroupID(groupID);
    if (groupID) {
        // Written directly rather than through setSelectedLayerID, so stateChanged is emitted but
        // selectedLayerIDChanged is not. Together with selectedLayerIDDidSet, this makes choosing
        // a group drop the layer, and the reverse.
        selectedLayerID_.reset();
        emit stateChanged();
    }
}

std::vector<VideoFilterConfig> SwitcherEngine::layerVideoFilters(const Uuid& layerID) const {
    const auto& layers = previewScene_.layers;
    auto it = std::find_if(layers.begin(), layers.end(), byID(layerID));
    return it == layers.end() ? std::vector<VideoFilterConfig>{} : it->videoFilters;
}

void SwitcherEngine::addVideoFilter(VideoFilterKind kind, const Uuid& layerID) {
    LayerState* layer = previewLayer(layerID);
    if (!layer) return;
    layer->videoFilters.push_back(VideoFilterConfig::make(kind));
    emit previewSceneChanged();
    syncSnapshot();
}

void SwitcherEngine::setVideoFilters(std::vector<VideoFilterConfig> filters, const Uuid& layerID) {
    LayerState* layer = previewLayer(layerID);
    if (!layer) return;
    layer->videoFilters = std::move(filters);
    emit previewSceneChanged();
    syncSnapshot();
}

// Finds the filter by layer and filter id, and emits and syncs only when both exist.
template <class Edit>
void SwitcherEngine::editFilter(const Uuid& filterID, const Uuid& layerID, Edit&& edit) {
    LayerState* layer = previewLayer(layerID);
    if (!layer) return;
    auto& filters = layer->videoFilters;
    auto it = std::find_if(filters.begin(), filters.end(),
                           [&](const VideoFilterConfig& f) { return f.id == filterID; });
    if (it == filters.end()) return;
    edit(*it);
    emit previewSceneChanged();
    syncSnapshot();
}

void SwitcherEngine::setVideoFilterEnabled(bool enabled, const Uuid& filterID,
                                           const Uuid& layerID) {
    editFilter(filterID, layerID, [&](VideoFilterConfig& f) { f.enabled = enabled; });
}

void SwitcherEngine::setVideoFilterParam(const std::string& key, const Uuid& filterID,
                                         const Uuid& layerID, double value) {
    if (!acceptFinite("setVideoFilterParam", value)) return;
    // A key not yet among the parameters is added.
    editFilter(filterID, layerID, [&](VideoFilterConfig& f) { f.params[key] = value; });
}

void SwitcherEngine::removeVideoFilter(const Uuid& filterID, const Uuid& layerID) {
    LayerState* layer = previewLayer(layerID);
    if (!layer) return;
    std::erase_if(layer->videoFilters,
                  [&](const VideoFilterConfig& f) { return f.id == filterID; });
    emit previewSceneChanged();
    syncSnapshot();
}

// A height of 1 or less counts as 1, which avoids a division by zero. A 1920 × 1080 canvas gives
// about 1.778.
float SwitcherEngine::canvasAspect() const {
    const Size canvas = canvasSize();
    return static_cast<float>(canvas.width / (canvas.height <= 1 ? 1 : canvas.height));
}

// Callers use only the ratio of the sides, so a source of unknown size is treated as having the
// canvas's aspect.
Size SwitcherEngine::sourceSizeOr(const std::string& sourceID, float aspect) const {
    auto engine = engine_.lock();
    auto size = engine ? engine->sourceSize(sourceID) : std::nullopt;
    return size.value_or(Size{aspect, 1});
}

// Gives a fill-off layer the box its picture really takes up, then turns fill on. On a 16:9 canvas
// a 4:3 source in a 0.5 × 0.5 box gets 0.375 × 0.5. The cropped size sets the aspect, since only
// that part shows.
LayerState SwitcherEngine::fillEquivalentLayer(const LayerState& layer) const {
    if (layer.fill || engine_.expired()) return layer;
    const float aspect = canvasAspect();
    const Size source = sourceSizeOr(layer.sourceID, aspect);
    LayerState filled = layer;
    filled.size = fitBoxToSourceAspect(layer.size, source.width * layer.cropRect.width(),
                                       source.height * layer.cropRect.height(), aspect);
    filled.fill = true;
    return filled;
}

// The crop is kept in source space; the box then frames exactly the kept part where it showed
// while editing. A flipped source shows its crop mirrored, and a rotated layer turns the offset
// of the kept part about its centre, so both are applied to that offset.
void SwitcherEngine::bakeCrop() {
    auto layer = selectedLayer();
    if (!layer || engine_.expired()) return;
    const Rect r = layer->cropRect;
    // A crop this close to the whole source counts as none, so leaving the editor without cropping
    // does not alter the box.
    if (r.width() >= 0.999 && r.height() >= 0.999) return;
    const float aspect = canvasAspect();
    const Size source = sourceSizeOr(layer->sourceID, aspect);
    // While editing, snapshotPreview shows the whole source with fill off; this is the box it
    // takes up then, and the crop is measured within it.
    const Size full = fitBoxToSourceAspect(layer->size, source.width, source.height, aspect);

    // Centre of the kept part, as a fraction of the source. Keeping the right half gives cx =
    // 0.75, an offset of 0.1 in a box 0.4 wide; flipped, cx is 0.25 and the offset -0.1.
    double cx = r.minX() + r.width() / 2;
    double cy = r.minY() + r.height() / 2;
    if (layer->flipHorizontal) cx = 1 - cx;
    if (layer->flipVertical) cy = 1 - cy;
    // Rotate in canvas proportions (x scaled by the aspect) so the turn is a true rotation.
    const double ox = full.width * (cx - 0.5) * aspect;
    const double oy = full.height * (cy - 0.5);
    const double angle = layer->rotation;
    // A quarter turn takes (ox, oy) to (oy, -ox). On a 16:9 canvas an x offset of 0.1 becomes
    // 0.178 before the turn and moves the centre by -0.178 in y.
    const double rx = ox * std::cos(angle) + oy * std::sin(angle);
    const double ry = -ox * std::sin(angle) + oy * std::cos(angle);
    layer->center = {layer->center.x + rx / aspect, layer->center.y + ry};
    layer->size = {full.width * r.width(), full.height * r.height()};
    layer->fill = true;
    updateLayer(*layer);
}

void SwitcherEngine::applyAspectCrop(double aspect, float cornerRadius) {
    if (!selectedLayer() || engine_.expired()) return;
    if (!acceptFinite("applyAspectCrop", aspect, cornerRadius)) return;
    // Ending crop editing would bake the old crop and move the box, though that crop is replaced
    // below.
    suppressCropBake_ = true;
    setCropEditing(false);
    suppressCropBake_ = false;
    LayerState layer = *selectedLayer();
    const double canvas = canvasAspect();
    auto engine = engine_.lock();
    const auto source = engine ? engine->sourceSize(layer.sourceID) : std::nullopt;
    const double s = source ? source->width / (source->height <= 1 ? 1 : source->height) : canvas;
    // A target narrower than the source keeps full height and loses equal strips at the sides: 1:1
    // from 16:9 keeps a width of 0.5625 from x = 0.21875. Otherwise the strips go at top and
    // bottom: 16:9 from 4:3 keeps a height of 0.75 from y = 0.125.
    if (aspect < s) {
        layer.cropRect = {{(1 - aspect / s) / 2, 0}, {aspect / s, 1}};
    } else {
        layer.cropRect = {{0, (1 - s / aspect) / 2}, {1, s / aspect}};
    }
    layer.fill = true;
    // Keeps the width and derives the height that gives the box the target aspect on the canvas.
    // For 1:1 on 16:9, width 0.5 gives 0.889; width 0.6 would give 1.067, so height becomes 0.95
    // and width 0.534.
    double height = canvas * layer.size.width / aspect;
    if (height > kTallestAspectCrop) {
        height = kTallestAspectCrop;
        layer.size.width = aspect * kTallestAspectCrop / canvas;
    }
    layer.size.height = height;
    layer.corners = CornerRadii::uniform(cornerRadius);
    updateLayer(layer);
}

void SwitcherEngine::commitMaskDraft() {
    auto layer = selectedLayer();
    // Fewer than three points enclose no area. Such a draft is discarded, as is one with no
    // selected layer.
    if (maskDraft_.size() >= 3 && layer) {
        layer->maskPolygons.push_back(maskDraft_);
        // A mode already chosen stays; only a layer without one starts with exclude.
        if (layer->maskMode == MaskMode::none) layer->maskMode = MaskMode::exclude;
        updateLayer(*layer);
    }
    setMaskDraft({});
}

void SwitcherEngine::undoMaskPoint() {
    if (maskDraft_.empty()) return;
    maskDraft_.pop_back();
    emit stateChanged();
}

void SwitcherEngine::clearMask() {
    setMaskDraft({});
    if (auto layer = selectedLayer()) {
        // The mask mode is left as it is, so the next committed polygon uses it again.
        layer->maskPolygons.clear();
        updateLayer(*layer);
    }
}

}  // namespace qm
