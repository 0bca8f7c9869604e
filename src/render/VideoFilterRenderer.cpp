/*
 * Runs filter stacks on the GPU along two paths that keep separate pass sets. `apply` uploads a
 * live frame through the texture cache and draws it into a pooled buffer, which it returns without
 * reading any pixels back. `thumbnail` draws a still into temporary textures, shrinks the result
 * and reads it into an image. Both make the context current and guard the caller's GL state before
 * they draw. Pass sets and pools are made on first use and then kept.
 */
#include "render/VideoFilterRenderer.h"

#include <cmath>
#include <mutex>
#include <string>
#include <unordered_map>

#include "base/HostClock.h"
#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/OwnedTexture.h"
#include "platform/gpu/TextureUploadCache.h"
#include "render/FilterPassSet.h"
#include "render/GlStateGuard.h"
#include "scene/VideoFilterConfig.h"

namespace qm {

namespace {

constexpr int kMinimumPoolBuffers = 3;

std::string sizeKey(int width, int height) {
    return std::to_string(width) + "x" + std::to_string(height);
}

// The pointers refer to elements of `stack`, which must stay alive and unchanged while the result
// is in use.
std::vector<const VideoFilterConfig*> enabledFilters(const std::vector<VideoFilterConfig>& stack) {
    std::vector<const VideoFilterConfig*> enabled;
    for (const auto& config : stack)
        if (config.enabled) enabled.push_back(&config);
    return enabled;
}

// A texture to render into and read back from, deleted with the object.
struct RenderTarget {
    // The null data pointer allocates storage without filling it, so the contents are undefined
    // until something is drawn. The constructor also leaves no 2D texture bound on the active
    // unit, so it belongs under a `GlStateGuard`.
    RenderTarget(GpuContext& context, int width, int height) : texture(context) {
        glBindTexture(GL_TEXTURE_2D, texture.id());
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    GLuint id() const { return texture.id(); }

    OwnedTexture texture;
};

}  // namespace

struct VideoFilterRenderer::Impl {
    Impl(GpuContext& c, const HostClock& h) : context(c), clock(h) {}

    PixelBufferRef makeOutputBuffer(int width, int height);

    GpuContext& context;
    const HostClock& clock;

    // Render thread only.
    std::unique_ptr<FilterPassSet> passes;
    // Keyed by size, such as "1920x1080". Pools are not removed, so each distinct size seen keeps
    // its pool until the renderer goes.
    std::unordered_map<std::string, GpuPixelBufferPoolRef> pools;

    std::mutex thumbnailLock;
    // Separate from `passes` because thumbnails may be made on another thread while the render
    // thread is using its own set.
    std::unique_ptr<FilterPassSet> thumbnailPasses;  // guarded by thumbnailLock
};

VideoFilterRenderer::VideoFilterRenderer(GpuContext& context, const HostClock& clock)
    : impl_(std::make_unique<Impl>(context, clock)) {}

VideoFilterRenderer::~VideoFilterRenderer() = default;

PixelBufferRef VideoFilterRenderer::Impl::makeOutputBuffer(int width, int height) {
    const std::string key = sizeKey(width, height);
    auto found = pools.find(key);
    if (found == pools.end()) {
        auto pool = GpuPixelBufferPool::create(context, width, height, kMinimumPoolBuffers);
        if (!pool) return nullptr;  // tried again on the next call
        found = pools.emplace(key, std::move(pool)).first;
    }
    return found->second->takeBuffer();
}

PixelBufferRef VideoFilterRenderer::apply(const std::string& uploadKey,
                                          const PixelBufferRef& source,
                                          const std::vector<VideoFilterConfig>& filters) {
    auto enabled = enabledFilters(filters);
    // Checked before any GL work, so a layer without enabled filters costs no context switch or
    // upload.
    if (enabled.empty() || !source || source->width() <= 0 || source->height() <= 0) return nullptr;
    // Read once, so all passes of this frame share the same time.
    const double time = impl_->clock.now();
    impl_->context.makeCurrent();
    // Called while the compositor is drawing a canvas with the thread's framebuffer.
    GlStateGuard keepCallerState;
    auto output = impl_->makeOutputBuffer(source->width(), source->height());
    if (!output) return nullptr;
    GpuTexture input = impl_->context.textureCache().bgraTexture(uploadKey, source);
    if (!input) return nullptr;
    if (!impl_->passes) impl_->passes = std::make_unique<FilterPassSet>(impl_->context);
    // The cast holds because `makeOutputBuffer` takes its buffers only from a
    // `GpuPixelBufferPool`.
    auto& gpuOutput = static_cast<GpuPixelBuffer&>(*output);
    impl_->passes->render(input, enabled, time, gpuOutput.textureId());
    gpuOutput.markRendered({input});
    // No filter turns an opaque picture transparent: colour filters keep alpha, the others read
    // clamped to the picture's edge or blend towards opaque black.
    output->setOpaque(source->opaque());
    return output;
}

QImage VideoFilterRenderer::thumbnail(const PixelBuffer& still,
                                      const std::vector<VideoFilterConfig>& filters,
                                      double maxSide) {
    const int width = still.width(), height = still.height();
    // Written as a negation so that NaN is rejected too; `maxSide <= 0` would let it through.
    if (width <= 0 || height <= 0 || !(maxSide > 0)) return {};
    // A 1920x1080 still with `maxSide` 240 gets scale 0.125 and becomes 240x135. The lower bound
    // of 1 keeps very thin pictures valid: 4000x2 at 100 would otherwise round to a height of 0.
    const double scale = std::min(maxSide / std::max(width, height), 1.0);
    const int outWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
    const int outHeight = std::max(1, static_cast<int>(std::lround(height * scale)));

    // Held to the end, as it protects the fixed texture key "videoFilter.thumbnail" as well as the
    // pass set: two calls at once would replace each other's upload.
    std::lock_guard guard(impl_->thumbnailLock);
    GpuContext& context = impl_->context;
    context.makeCurrent();
    GlStateGuard keepCallerState;
    if (!impl_->thumbnailPasses) impl_->thumbnailPasses = std::make_unique<FilterPassSet>(context);

    // The still is copied, so the caller keeps its own buffer; thumbnails are rare.
    auto copy = PixelBuffer::create(width, height);
    still.waitUntilReady();
    // Copied row by row, four bytes per pixel, so the two buffers need not have the same row
    // length.
    for (int y = 0; y < height; ++y) {
        std::memcpy(copy->row(y), still.row(y), static_cast<std::size_t>(width) * 4);
    }
    GpuTexture input = context.textureCache().bgraTexture("videoFilter.thumbnail", copy);
    if (!input) return {};
    // The filters run at the still's full size, as they do in `apply`, and only the finished
    // picture is shrunk.
    RenderTarget full(context, width, height);
    RenderTarget scaled(context, outWidth, outHeight);
    impl_->thumbnailPasses->render(input, enabledFilters(filters), 0.0, full.id());
    impl_->thumbnailPasses->copy(full.id(), scaled.id(), outWidth, outHeight);

    // This format stores its bytes in R, G, B, A order, just as `glReadPixels` delivers them
    // below, so no conversion is needed.
    QImage image(outWidth, outHeight, QImage::Format_RGBA8888_Premultiplied);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, context.threadFramebuffer());
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, scaled.id(),
                           0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // The row length counts pixels, not bytes, hence the division by four. It is set back to 0
    // after the read because it would otherwise skew later readbacks in this context.
    glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
    glReadPixels(0, 0, outWidth, outHeight, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Detaches the texture from the thread's framebuffer, which outlives this call, before
    // `scaled` deletes it.
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    context.textureCache().forget("videoFilter.thumbnail");
    return image;
}

// Reads the map without a lock, so it belongs on the render thread like the pools themselves.
std::size_t VideoFilterRenderer::poolCount() const { return impl_->pools.size(); }

}  // namespace qm
