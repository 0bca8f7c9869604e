/*
 * Keeps successively halved copies of pictures that are drawn at half their size or less, and
 * hands out the copy that suits the drawn scale. A copy is made only once a picture has stayed the
 * same under its key for kSteadyTicks; until then the full texture is returned. Time is counted by
 * `endTick`, which also drops entries that have gone unused.
 */
#include "render/ReducedPictureCache.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/OwnedTexture.h"
#include "render/QuadGeometry.h"
#include "scene/RenderPlan.h"

namespace qm {

// Width and height are the copy's real texel size, needed to halve it again; `texture` reports the
// full picture's size to its callers instead.
struct ReducedPictureCache::Copy {
    Copy(GpuContext& context, int width, int height)
        : texture(context), width(width), height(height) {}

    OwnedTexture texture;
    int width;
    int height;
};

ReducedPictureCache::ReducedPictureCache(GpuContext& context) : context_(context) {}

ReducedPictureCache::~ReducedPictureCache() = default;

// Counts halvings so that the copy is still no smaller than the drawn size: 0.6 gives 0, 0.3 gives
// 1, and exactly 0.25 gives 2, up to kMaxHalvings.
int ReducedPictureCache::halvingsFor(double scale) {
    int halvings = 0;
    double limit = 0.5;
    while (halvings < kMaxHalvings && scale <= limit) {
        ++halvings;
        limit /= 2;
    }
    return halvings;
}

GpuTexture ReducedPictureCache::texture(const std::string& key, const PixelBufferRef& picture,
                                        const GpuTexture& full, double scale) {
    const int halvings = halvingsFor(scale);
    // Returns before touching the entry, so copies of a picture now drawn large age and are
    // dropped.
    if (halvings == 0 || !picture || !full) return full;
    Entry& entry = entries_[key];
    // A different picture under the key discards the old one's copies and restarts the wait.
    if (entry.picture != picture) entry = Entry{picture, tick_, tick_, {}};
    entry.lastUsed = tick_;
    if (tick_ - entry.since < kSteadyTicks) return full;

    GpuTexture from = full;
    std::shared_ptr<const Copy> copy;
    // Each level is made from the one before, and levels already present are reused. Odd sizes
    // round up: 101 by 50 becomes 51 by 25, then 26 by 13.
    for (int level = 0; level < halvings && from.width > 1 && from.height > 1; ++level) {
        auto& made = entry.copies[static_cast<std::size_t>(level)];
        if (!made) made = halved(from, (from.width + 1) / 2, (from.height + 1) / 2);
        copy = made;
        from = GpuTexture{copy->texture.id(), copy->width, copy->height, copy};
    }
    if (!copy) return full;
    // Carries the copy's id with the full size, so layout based on picture size does not change;
    // the shared pointer keeps the copy alive after its entry is gone.
    return GpuTexture{copy->texture.id(), full.width, full.height, copy, full.opaque};
}

std::shared_ptr<const ReducedPictureCache::Copy> ReducedPictureCache::halved(const GpuTexture& from,
                                                                             int width,
                                                                             int height) {
    auto copy = std::make_shared<Copy>(context_, width, height);
    // A blit copies the stored bytes, so the copy is sampled with the picture's own swizzle.
    GLint swizzle[4] = {};
    glBindTexture(GL_TEXTURE_2D, from.id);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    allocateTextureStorage(copy->texture.id(), GL_RGBA8, GL_RGBA, width, height);
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLuint framebuffers[2];
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, from.id, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                           copy->texture.id(), 0);
    // Each texel of the copy is the mean of the two by two it covers.
    glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    // Resets both the read and draw bindings to the default framebuffer, so a caller drawing
    // elsewhere must bind its target again.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(2, framebuffers);
    return copy;
}

void ReducedPictureCache::endTick() {
    ++tick_;
    std::erase_if(entries_,
                  [&](const auto& entry) { return tick_ - entry.second.lastUsed > kForgetTicks; });
}

// Gives target pixels per picture pixel on the axis where that is larger, so neither axis lacks
// detail. A filling, uncropped layer of size 0.25 by 0.25 on 1920 by 1080, showing 4000 by 2000,
// gives max(0.12, 0.135) = 0.135.
double drawnScale(const RenderLayer& layer, int targetWidth, int targetHeight, int pictureWidth,
                  int pictureHeight) {
    const double cropWidth = layer.cropRect.width() * pictureWidth;
    const double cropHeight = layer.cropRect.height() * pictureHeight;
    // The negated test also catches NaN; a scale of 1 means no halving.
    if (!(cropWidth > 0 && cropHeight > 0) || targetHeight <= 0) return 1;
    auto [width, height] = std::pair{layer.size.width, layer.size.height};
    if (!layer.fill) {
        std::tie(width, height) =
            aspectFitLayerSize(width, height, cropWidth, cropHeight,
                               static_cast<float>(targetWidth) / static_cast<float>(targetHeight));
    }
    return std::max(width * targetWidth / cropWidth, height * targetHeight / cropHeight);
}

}  // namespace qm
