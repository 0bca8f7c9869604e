#pragma once

#include <array>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/PixelBuffer.h"
#include "platform/gpu/GpuTexture.h"

namespace qm {

class GpuContext;
struct RenderLayer;

// Smaller copies of unchanging source pictures, for canvases drawn well below their size. A
// layer that shows a picture at half its pixels or fewer samples a copy halved once for each
// factor of two (at most three times), so that its draw reads a quarter of the bytes or less:
// a small canvas sampling a large picture otherwise reads nearly all of it. A copy reads the
// whole picture once, so copies are made only of a picture that has stayed the same for
// `kSteadyTicks` ticks (a still, a paused clip); a live picture is sampled as it is.
//
// A copy is sampled as the picture's own texture is, and the texture handed out keeps the
// picture's size, so that a layer's geometry does not depend on which one it samples. The
// cache holds the latest picture of each key, so that its producer cannot refill it while its
// copies stand for it; keys unused for `kForgetTicks` ticks are let go.
//
// Threads: the compositor engine's render thread only, with its context current.
class ReducedPictureCache {
  public:
    static constexpr int kMaxHalvings = 3;
    static constexpr int kSteadyTicks = 8;
    static constexpr int kForgetTicks = 120;

    explicit ReducedPictureCache(GpuContext& context);
    ~ReducedPictureCache();
    ReducedPictureCache(const ReducedPictureCache&) = delete;
    ReducedPictureCache& operator=(const ReducedPictureCache&) = delete;

    // How many times a picture drawn at `scale` of its pixels may be halved.
    static int halvingsFor(double scale);

    // The texture to sample `picture` (uploaded as `full` under `key`) with, drawn at `scale`
    // of its pixels: a copy when the picture is steady and small enough there, else `full`.
    GpuTexture texture(const std::string& key, const PixelBufferRef& picture,
                       const GpuTexture& full, double scale);
    // Ends a tick: a picture's steadiness counts in ticks.
    void endTick();

  private:
    struct Copy;
    struct Entry {
        PixelBufferRef picture;
        int since = 0;     // tick the picture was first seen
        int lastUsed = 0;  // tick of its last use
        std::array<std::shared_ptr<const Copy>, kMaxHalvings> copies;
    };
    std::shared_ptr<const Copy> halved(const GpuTexture& from, int width, int height);

    GpuContext& context_;
    std::unordered_map<std::string, Entry> entries_;
    int tick_ = 0;
};

// The largest fraction of the picture's pixels, along either axis, at which `layer` draws it
// into a target of the given size: its quad (fitted to the crop's aspect unless it fills its
// box) over its crop.
double drawnScale(const RenderLayer& layer, int targetWidth, int targetHeight, int pictureWidth,
                  int pictureHeight);

}  // namespace qm
