#include "scene/RenderLayer.h"

#include "scene/LayerState.h"

namespace qm {

RenderLayer::RenderLayer(const LayerState& l)
    : id(l.id),
      videoFilters(l.videoFilters),
      sourceID(l.sourceID),
      center(l.center),
      size(l.size),
      rotation(l.rotation),
      opacity(l.opacity),
      cropRect(l.cropRect),
      fill(l.fill),
      corners(l.corners),
      borderColor(l.borderColor),
      borderWidth(l.borderWidth),
      shadowOpacity(l.shadowOpacity),
      shadowRadius(l.shadowRadius),
      shadowOffset(l.shadowOffset),
      flipHorizontal(l.flipHorizontal),
      flipVertical(l.flipVertical),
      keyMode(l.keyMode),
      keyColor(l.keyColor),
      keyThreshold(l.keyThreshold),
      keySmoothness(l.keySmoothness),
      segmentationQuality(l.segmentationQuality),
      segmentationSmoothing(l.segmentationSmoothing),
      backgroundBlur(l.backgroundBlur),
      cornerPin(l.cornerPin),
      maskMode(l.maskMode),
      maskPolygons(l.maskPolygons) {}

}  // namespace qm
