/*
 * Converts a stored layer to and from JSON and tells whether its numbers are all finite. Writing
 * first runs that check and, only if it fails, works from a repaired copy, so the caller's layer
 * is never changed. Reading starts from a default layer and overwrites the fields that the input
 * supplies. A new numeric field therefore has to be added to the check, the repair, the writer and
 * the reader together.
 */
#include "scene/LayerState.h"

#include <algorithm>

#include "base/JsonCoding.h"
#include "scene/FiniteValues.h"
#include "scene/SceneJson.h"

namespace qm {

namespace {
// Inside this unnamed namespace the overload hides the ones in qm, which is why the calls here are
// written qm::isFinite. An empty list, or an empty polygon, counts as finite.
bool isFinite(const std::vector<MaskPolygon>& polygons) {
    return std::all_of(polygons.begin(), polygons.end(), [](const MaskPolygon& polygon) {
        return std::all_of(polygon.begin(), polygon.end(),
                           [](const Point& p) { return qm::isFinite(p); });
    });
}

// Every non-finite number replaced by its default, so that the layer can be written.
LayerState withFiniteValues(LayerState l) {
    // Supplies the replacement values, so the defaults stay defined in one place, the struct
    // itself. The animation and video filters are copied through unchanged; what is written for
    // them depends on their own conversions.
    const LayerState d;
    repairNonFinite(l.center, d.center, "layer center");
    repairNonFinite(l.size, d.size, "layer size");
    repairNonFinite(l.rotation, d.rotation, "layer rotation");
    repairNonFinite(l.opacity, d.opacity, "layer opacity");
    repairNonFinite(l.cropRect, d.cropRect, "layer crop");
    repairNonFinite(l.corners, d.corners, "layer corner radii");
    repairNonFinite(l.borderColor, d.borderColor, "layer border colour");
    repairNonFinite(l.borderWidth, d.borderWidth, "layer border width");
    repairNonFinite(l.shadowOpacity, d.shadowOpacity, "layer shadow opacity");
    repairNonFinite(l.shadowRadius, d.shadowRadius, "layer shadow radius");
    repairNonFinite(l.shadowOffset, d.shadowOffset, "layer shadow offset");
    repairNonFinite(l.keyColor, d.keyColor, "layer key colour");
    repairNonFinite(l.keyThreshold, d.keyThreshold, "layer key threshold");
    repairNonFinite(l.keySmoothness, d.keySmoothness, "layer key smoothness");
    repairNonFinite(l.segmentationSmoothing, d.segmentationSmoothing,
                    "layer segmentation smoothing");
    repairNonFinite(l.backgroundBlur, d.backgroundBlur, "layer background blur");
    // A pin is dropped whole instead of being repaired point by point. Without it the layer is
    // placed by its centre, size and rotation again.
    if (l.cornerPin && !qm::isFinite(*l.cornerPin)) {
        logRejectedNonFinite("layer corner pin");
        l.cornerPin.reset();
    }
    // Only the bad points go; the others keep their order, so a four-point polygon with one bad
    // point becomes a triangle. A polygon left with fewer than three points stays in the list but
    // is not drawn.
    for (auto& polygon : l.maskPolygons) {
        std::erase_if(polygon, [](const Point& p) {
            if (qm::isFinite(p)) return false;
            logRejectedNonFinite("layer mask point");
            return true;
        });
    }
    return l;
}
}  // namespace

// Unset corner pins pass. The mask polygons are checked through the unqualified name because their
// overload lives in the unnamed namespace, where a qm:: call would not find it.
bool isFinite(const LayerState& l) {
    return qm::isFinite(l.center) && qm::isFinite(l.size) && qm::isFinite(l.rotation) &&
           qm::isFinite(l.opacity) && qm::isFinite(l.cropRect) && qm::isFinite(l.corners) &&
           qm::isFinite(l.borderColor) && qm::isFinite(l.borderWidth) &&
           qm::isFinite(l.shadowOpacity) && qm::isFinite(l.shadowRadius) &&
           qm::isFinite(l.shadowOffset) && qm::isFinite(l.keyColor) &&
           qm::isFinite(l.keyThreshold) && qm::isFinite(l.keySmoothness) &&
           qm::isFinite(l.segmentationSmoothing) && qm::isFinite(l.backgroundBlur) &&
           (!l.cornerPin || qm::isFinite(*l.cornerPin)) && isFinite(l.maskPolygons) &&
           qm::isFinite(l.animation) &&
           std::all_of(l.videoFilters.begin(), l.videoFilters.end(),
                       [](const VideoFilterConfig& f) { return qm::isFinite(f); });
}

void to_json(Json& j, const LayerState& layer) {
    // Stays empty for a finite layer, which avoids copying its vectors and strings. It must
    // outlive the reference below, which may point into it.
    std::optional<LayerState> repaired;
    if (!isFinite(layer)) repaired = withFiniteValues(layer);
    const LayerState& l = repaired ? *repaired : layer;
    j = Json::object();
    j["id"] = l.id;
    j["sourceID"] = l.sourceID;
    j["center"] = l.center;
    j["size"] = l.size;
    j["rotation"] = floatJson(l.rotation);
    j["opacity"] = floatJson(l.opacity);
    j["zOrder"] = l.zOrder;
    j["cropRect"] = l.cropRect;
    j["fill"] = l.fill;
    j["corners"] = l.corners;
    j["borderColor"] = l.borderColor;
    j["borderWidth"] = floatJson(l.borderWidth);
    j["shadowOpacity"] = floatJson(l.shadowOpacity);
    j["shadowRadius"] = floatJson(l.shadowRadius);
    j["shadowOffset"] = l.shadowOffset;
    j["flipHorizontal"] = l.flipHorizontal;
    j["flipVertical"] = l.flipVertical;
    j["keyMode"] = l.keyMode;
    j["keyColor"] = l.keyColor;
    j["keyThreshold"] = floatJson(l.keyThreshold);
    j["keySmoothness"] = floatJson(l.keySmoothness);
    j["segmentationQuality"] = l.segmentationQuality;
    j["segmentationSmoothing"] = floatJson(l.segmentationSmoothing);
    j["backgroundBlur"] = floatJson(l.backgroundBlur);
    // An unset pin leaves its key out, while an unset group is written as null; the reader treats
    // both forms as unset.
    if (l.cornerPin) j["cornerPin"] = *l.cornerPin;
    j["maskMode"] = l.maskMode;
    j["maskPolygons"] = l.maskPolygons;
    j["locked"] = l.locked;
    j["groupID"] = l.groupID ? Json(*l.groupID) : Json(nullptr);
    j["hidden"] = l.hidden;
    j["animation"] = l.animation;
    j["videoFilters"] = l.videoFilters;
}

void from_json(const Json& j, LayerState& l) {
    requireObject(j, "LayerState");
    // Clears whatever the caller's object held, so absent keys yield defaults and not old values.
    // The fields are then filled in place, so an exception midway leaves the layer partly read.
    l = LayerState{};
    // A layer stored without an id keeps the fresh one generated by the reset above.
    readLenient(j, "id", l.id);
    readRequired(j, "sourceID", l.sourceID);
    readLenient(j, "center", l.center);
    readLenient(j, "size", l.size);
    readLenientFloat(j, "rotation", l.rotation);
    readLenientFloat(j, "opacity", l.opacity);
    readLenientInteger(j, "zOrder", l.zOrder);
    readLenient(j, "cropRect", l.cropRect);
    readLenient(j, "fill", l.fill);
    // Layers without per-corner radii may carry a single cornerRadius, which is spread over all
    // corners: 0.1 gives 0.1 at each. When corners is present it wins and cornerRadius is not
    // looked at; when both are missing the radius is 0.
    const auto corners = j.find("corners");
    if (corners != j.end() && !corners->is_null()) {
        readLenient(j, "corners", l.corners);
    } else {
        float legacyRadius = 0;
        readLenientFloat(j, "cornerRadius", legacyRadius);
        l.corners = CornerRadii::uniform(legacyRadius);
    }
    readLenient(j, "borderColor", l.borderColor);
    readLenientFloat(j, "borderWidth", l.borderWidth);
    readLenientFloat(j, "shadowOpacity", l.shadowOpacity);
    readLenientFloat(j, "shadowRadius", l.shadowRadius);
    readLenient(j, "shadowOffset", l.shadowOffset);
    readLenient(j, "flipHorizontal", l.flipHorizontal);
    readLenient(j, "flipVertical", l.flipVertical);
    readLenient(j, "keyMode", l.keyMode);
    readLenient(j, "keyColor", l.keyColor);
    readLenientFloat(j, "keyThreshold", l.keyThreshold);
    readLenientFloat(j, "keySmoothness", l.keySmoothness);
    readLenientInteger(j, "segmentationQuality", l.segmentationQuality);
    readLenientFloat(j, "segmentationSmoothing", l.segmentationSmoothing);
    readLenientFloat(j, "backgroundBlur", l.backgroundBlur);
    readLenient(j, "cornerPin", l.cornerPin);
    readLenient(j, "maskMode", l.maskMode);
    readLenient(j, "maskPolygons", l.maskPolygons);
    readLenient(j, "locked", l.locked);
    readLenient(j, "groupID", l.groupID);
    readLenient(j, "hidden", l.hidden);
    readLenient(j, "animation", l.animation);
    readLenient(j, "videoFilters", l.videoFilters);
}

}  // namespace qm
