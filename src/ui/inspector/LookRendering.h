#pragma once

#include <QImage>
#include <functional>
#include <string>
#include <vector>

#include "base/PixelBuffer.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

class CompositorEngine;

// Where the looks sheet gets its pictures: the newest frame of a source, and a still rendered
// through a filter stack (called off the main thread).
struct LookRendering {
    std::function<PixelBufferRef(const std::string& sourceID)> latestFrame;
    std::function<QImage(const PixelBuffer& still, const std::vector<VideoFilterConfig>& filters,
                         double maxSide)>
        thumbnail;
};

// The compositor's frames and its filter renderer; `engine` outlives every sheet.
LookRendering lookRenderingOf(CompositorEngine& engine);

// A CPU copy of `frame`, row by row, reading no more than the frame's own rows.
PixelBufferRef frozenCopy(const PixelBuffer& frame);

}  // namespace qm
