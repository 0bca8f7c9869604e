#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GpuContext.h"
#include "platform/gpu/GpuPixelBufferPool.h"
#include "platform/gpu/GpuTexture.h"
#include "render/GaussianBlur.h"
#include "render/PolygonMaskCache.h"
#include "render/QuadRenderer.h"

namespace qm {

class GpuContext;
struct RenderLayer;
struct RenderPlan;

// Draws one render list into one canvas in a single pass: each layer a textured quad with its
// crop, fit or fill, rotation, rounded corners, border, drop shadow, flips, chroma or person
// keying (with an optional blurred background), corner pin, polygon masks and opacity, blended
// premultiplied over an opaque black canvas.
//
// Threads: the compositor engine's render thread only (blur and mask caches are unlocked).
class GpuCompositor {
  public:
    // A layer's picture (filtered when it has filters), or a null texture to leave it out.
    using TextureProvider = std::function<GpuTexture(const RenderLayer&)>;
    // A source's person mask (8-bit, whole source frame), or null to draw the layer unkeyed.
    using MaskProvider = std::function<GpuTexture(const std::string& sourceID)>;

    static constexpr float kOpacityCutoff = 0.001f;
    // Background blur sigma in source pixels per unit of `backgroundBlur`.
    static constexpr float kBlurSigmaPerUnit = 28.0f;

    GpuCompositor(GpuContext& context, int width, int height);
    ~GpuCompositor();
    GpuCompositor(const GpuCompositor&) = delete;
    GpuCompositor& operator=(const GpuCompositor&) = delete;

    int canvasWidth() const { return canvasWidth_; }
    int canvasHeight() const { return canvasHeight_; }
    void setCanvasSize(int width, int height);
    // Buffers of the canvas size, at least four kept.
    GpuPixelBufferPoolRef makePool() const;

    // Draws `plan` into `target` (any size; the canvas aspect sets the geometry) and fences it.
    // Returns every texture read, which the target also keeps until its fence has passed.
    std::vector<GpuTexture> render(const RenderPlan& plan, GpuPixelBuffer& target,
                                   const TextureProvider& textures, const MaskProvider& masks);

    const PolygonMaskCache& maskCache() const { return maskCache_; }

  private:
    struct Geometry;
    Geometry layerGeometry(const RenderLayer& layer, const GpuTexture& picture) const;
    // The layer's quad placed on the canvas, with its crop, corners, border and opacity.
    static QuadUniforms placedQuad(const RenderLayer& layer, const Geometry& g);
    // When an opaque layer lies over others, draws the depth of what each such layer covers
    // and leaves depth testing on, so that the layers below draw nothing there; each layer's
    // draws then take its depth. False when nothing is covered.
    bool drawCovers(const RenderPlan& plan, const std::vector<GpuTexture>& pictures,
                    const GpuPixelBuffer& target);
    // How many of `coverBars_` lie over layer `index`: they come first.
    std::size_t coversAbove(std::size_t index) const;
    void drawPinned(const RenderLayer& layer, const GpuTexture& picture, const GpuTexture& mask,
                    const MaskProvider& masks, std::vector<GpuTexture>& used);
    // Unturned, its crop exactly the quad's size and both on whole pixels: each fragment's
    // centre falls on a texel's centre.
    static bool drawnPixelForPixel(const RenderLayer& layer, const Geometry& g,
                                   const GpuTexture& picture, const GpuPixelBuffer& target);
    // Layers drawn plain over one quad, gathered to be blended in one draw.
    struct Stack {
        StackUniforms uniforms;
        std::array<QuadRenderer::StackLayer, StackUniforms::kMaxLayers> layers{};
        std::size_t count = 0;
        bool overOpaqueBlack = false;  // nothing drawn on the canvas before it
    };
    // Adds the layer to `stack` (drawing what it held first when the layer cannot join it); false
    // when the layer is not drawn plain, without a shadow, over a quad of its own.
    bool stacked(Stack& stack, const RenderLayer& layer, const GpuTexture& picture,
                 const GpuPixelBuffer& target, bool drawnBefore);
    void drawStack(Stack& stack);
    void drawLayer(const GpuPixelBuffer& target, const RenderLayer& layer,
                   const GpuTexture& picture, const GpuTexture& mask, const GpuTexture* blurred,
                   const MaskProvider& masks, std::vector<GpuTexture>& used);

    GpuContext& context_;
    // Destroyed last, after everything below has queued its GL objects for deletion.
    GpuContext::CompositorPresence presence_;
    QuadRenderer renderer_;
    GaussianBlur blur_;
    PolygonMaskCache maskCache_;
    int canvasWidth_;
    int canvasHeight_;
    // One per target size drawn into (canvases, monitor sizes, thumbnails), the latest used last.
    struct DepthBuffer {
        int width = 0;
        int height = 0;
        GLuint renderbuffer = 0;
    };
    static constexpr std::size_t kMaxDepthBuffers = 8;
    GLuint depthBufferFor(int width, int height);
    std::vector<DepthBuffer> depthBuffers_;
    // What the opaque layers of the frame cover, and which layer covers each.
    std::vector<QuadRenderer::Occluder> coverBars_;
    std::vector<std::size_t> coverBarLayers_;
};

}  // namespace qm
