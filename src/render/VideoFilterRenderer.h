#pragma once

#include <QImage>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/PixelBuffer.h"

namespace qm {

class GpuContext;
class HostClock;
struct VideoFilterConfig;

// Turns a layer's filter stack into pixels on the GPU: one GLSL pass per enabled filter,
// ping-ponging between framebuffers, rendered into a pooled BGRA buffer of the source's size
// (one pool per "WxH", at least three buffers each). Filter values are clamped to their
// catalogue ranges when rendered; the stored values are left as they are.
//
// Threads: `apply` runs on the render thread, where `context` is current; `thumbnail` makes
// `context` current on the calling thread for its own work and may be called from any thread
// (calls are serialised inside).
class VideoFilterRenderer {
  public:
    VideoFilterRenderer(GpuContext& context, const HostClock& clock);
    ~VideoFilterRenderer();
    VideoFilterRenderer(const VideoFilterRenderer&) = delete;
    VideoFilterRenderer& operator=(const VideoFilterRenderer&) = delete;

    // The source with every enabled filter applied in stack order, in a new pooled buffer of the
    // source's size, flagged opaque when the source is; null when no filter is enabled or no
    // output buffer can be had (the caller then draws the source itself). `uploadKey` names the
    // source in the context's texture cache (the key its unfiltered layers use too), so an
    // unchanged picture is uploaded once.
    PixelBufferRef apply(const std::string& uploadKey, const PixelBufferRef& source,
                         const std::vector<VideoFilterConfig>& filters);

    // A still preview: the stack applied at time 0 (so it is deterministic), scaled down so that
    // the longer side is at most `maxSide` (never enlarged), as 8-bit RGBA. Null image on failure.
    QImage thumbnail(const PixelBuffer& still, const std::vector<VideoFilterConfig>& filters,
                     double maxSide);

    // Number of output pools made so far (one per distinct frame size).
    std::size_t poolCount() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace qm
