/*
 * Draws the layers of a plan from bottom to top into a pixel buffer that starts as opaque black.
 * render() first collects the pictures and background blurs, then attaches the target and lets
 * drawCovers() write the depth of opaque layers, so that hidden pixels below them can be skipped.
 * If that finds nothing to hide, runs of plain layers over one quad are gathered in a Stack and
 * drawn together; the others go one by one through drawPinned() or drawLayer(). The textures read
 * along the way are gathered in `used`, which is both recorded on the target and returned.
 */
#include "render/GpuCompositor.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>

#include "base/Log.h"
#include "platform/gpu/GpuContext.h"
#include "render/LayerDrawValues.h"
#include "render/QuadGeometry.h"
#include "scene/RenderPlan.h"

namespace qm {

namespace {

constexpr float kEpsilon = 0.0001f;
constexpr int kMinimumPoolBuffers = 4;

// Turns canvas fractions with y running down into clip coordinates with y running up: (0.25, 0.25)
// becomes (-0.5, 0.5).
Float2 clipPosition(const Point& p) {
    return {static_cast<float>(2 * p.x - 1), static_cast<float>(1 - 2 * p.y)};
}

// Size first, then origin. Both are fractions of the picture, so the same crop also fits its
// smaller blurred copy.
Vec4 cropOf(const RenderLayer& layer) {
    const Rect& r = layer.cropRect;
    return {static_cast<float>(r.width()), static_cast<float>(r.height()),
            static_cast<float>(r.minX()), static_cast<float>(r.minY())};
}

Vec4 colourOf(const RGBAColor& c) { return {c.r, c.g, c.b, c.a}; }

// Packs two switches into one float: horizontal adds 1 and vertical adds 2, so both together give
// 3.
float flipFlags(const RenderLayer& layer) {
    return (layer.flipHorizontal ? 1.0f : 0.0f) + (layer.flipVertical ? 2.0f : 0.0f);
}

bool nearlyWhole(double pixels) { return std::fabs(pixels - std::round(pixels)) < 1e-3; }

// Over its plain inside, such a layer draws every pixel with alpha 1, hiding what lies below.
// Keying and masks make a picture transparent where the layer's opacity does not.
bool drawnOpaque(const RenderLayer& layer, const GpuTexture& picture, bool masked) {
    return picture.opaque && LayerDrawValues::of(layer).opacity >= 1 &&
           layer.keyMode == KeyMode::none && !masked;
}

// The depth of the draws of layer `index` of `count`: later layers nearer.
double depthOf(std::size_t index, std::size_t count) {
    // Three layers get 0.75, 0.5 and 0.25. The values stay strictly between 0 and 1, so every
    // layer lies in front of the cleared depth of 1.
    return 1 - static_cast<double>(index + 1) / static_cast<double>(count + 1);
}

}  // namespace

// Where a layer's quad lies: the centre in clip coordinates, the sides as fractions of the canvas,
// and pixelAspect as its width over height in pixels. placement() leaves the scale out, so that
// the shadow can apply a larger one around the same centre and rotation.
struct GpuCompositor::Geometry {
    Mat4 rotation;
    Float2 centre{};
    float quadWidth = 0;
    float quadHeight = 0;
    float pixelAspect = 1;

    Mat4 placement() const { return Mat4::translate(centre[0], centre[1]) * rotation; }
};

GpuCompositor::GpuCompositor(GpuContext& context, int width, int height)
    : context_(context),
      presence_(context),
      renderer_(context),
      blur_(context),
      maskCache_(context),
      canvasWidth_(width),
      canvasHeight_(height) {}

GpuCompositor::~GpuCompositor() {
    for (const DepthBuffer& depth : depthBuffers_) {
        const GLuint buffer = depth.renderbuffer;
        // The id is copied into the callback, which may run after depthBuffers_ is gone.
        context_.deleteLater([buffer] { glDeleteRenderbuffers(1, &buffer); });
    }
}

// Keeps a short list ordered by use: a match moves to the back, so the front is the buffer unused
// for longest and the one dropped when the list is full. The deletion there is immediate, so the
// context must be current.
GLuint GpuCompositor::depthBufferFor(int width, int height) {
    auto found = std::find_if(depthBuffers_.begin(), depthBuffers_.end(), [&](const auto& depth) {
        return depth.width == width && depth.height == height;
    });
    DepthBuffer depth;
    if (found != depthBuffers_.end()) {
        depth = *found;
        depthBuffers_.erase(found);
    } else {
        if (depthBuffers_.size() >= kMaxDepthBuffers) {
            glDeleteRenderbuffers(1, &depthBuffers_.front().renderbuffer);
            depthBuffers_.erase(depthBuffers_.begin());
        }
        depth = {width, height, 0};
        glGenRenderbuffers(1, &depth.renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, depth.renderbuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    depthBuffers_.push_back(depth);
    return depth.renderbuffer;
}

// layerGeometry() takes its aspect from this size, while the viewport and drawnPixelForPixel() use
// the target's, so the two should agree. The height must not be 0, as it is a divisor. A pool made
// earlier keeps the size it was created with.
void GpuCompositor::setCanvasSize(int width, int height) {
    canvasWidth_ = width;
    canvasHeight_ = height;
}

GpuPixelBufferPoolRef GpuCompositor::makePool() const {
    return GpuPixelBufferPool::create(context_, canvasWidth_, canvasHeight_, kMinimumPoolBuffers);
}

// A fill layer keeps its own size; another is fitted to the shape of its cropped picture in
// pixels, with the crop held above 0. A fill layer of 0.5 x 0.5 on a 1920x1080 canvas gets
// pixelAspect 0.5 / 0.5 * 1.78 = 1.78.
GpuCompositor::Geometry GpuCompositor::layerGeometry(const RenderLayer& layer,
                                                     const GpuTexture& picture) const {
    const float aspect = static_cast<float>(canvasWidth_) / static_cast<float>(canvasHeight_);
    Geometry g;
    double w = layer.size.width;
    double h = layer.size.height;
    if (!layer.fill) {
        const double sw = std::max(layer.cropRect.width(), double{kEpsilon}) * picture.width;
        const double sh = std::max(layer.cropRect.height(), double{kEpsilon}) * picture.height;
        std::tie(w, h) = aspectFitLayerSize(w, h, sw, sh, aspect);
    }
    g.quadWidth = static_cast<float>(w);
    g.quadHeight = static_cast<float>(h);
    g.pixelAspect = g.quadWidth / std::max(g.quadHeight, kEpsilon) * aspect;
    g.centre = clipPosition(layer.center);
    g.rotation = Mat4::aspectRotation(layer.rotation, aspect);
    return g;
}

// Sets what the cover, stacked and single draws of a layer have in common, so that a cover's depth
// falls on the same quad as its picture. Mask, key and border colour are left for drawLayer() to
// fill in.
QuadUniforms GpuCompositor::placedQuad(const RenderLayer& layer, const Geometry& g) {
    const LayerDrawValues values = LayerDrawValues::of(layer);
    QuadUniforms u;
    u.transform = g.placement() * Mat4::scale(g.quadWidth, g.quadHeight);
    u.crop = cropOf(layer);
    u.cornerRadii = values.cornerRadii;
    u.params = {values.opacity, values.borderWidth, g.pixelAspect, flipFlags(layer)};
    return u;
}

// Returns true with the depth test on, depth writes off and coverBars_ filled; render() must undo
// that state after the draws. Returns false, with no depth buffer attached, when there is nothing
// to gain or the framebuffer does not accept one.
bool GpuCompositor::drawCovers(const RenderPlan& plan, const std::vector<GpuTexture>& pictures,
                               const GpuPixelBuffer& target) {
    const std::size_t count = plan.layers.size();
    auto drawn = [&](std::size_t i) {
        return plan.layers[i].opacity > kOpacityCutoff && pictures[i];
    };
    auto covers = [&](std::size_t i) {
        const RenderLayer& layer = plan.layers[i];
        if (!drawn(i) || layer.cornerPin || layer.maskMode != MaskMode::none ||
            !drawnOpaque(layer, pictures[i], false)) {
            return false;
        }
        const Geometry g = layerGeometry(layer, pictures[i]);
        return g.quadWidth > 0 && g.quadHeight > 0;  // else the layer draws nothing
    };
    // Finds the lowest layer that is drawn. A cover has to lie above it to hide anything, so both
    // loops below stop at lowest + 1.
    std::size_t lowest = 0;
    while (lowest < count && !drawn(lowest)) ++lowest;
    std::size_t highestCover = count;
    for (std::size_t i = count; i-- > lowest + 1;) {
        if (covers(i)) {
            highestCover = i;
            break;
        }
    }
    if (highestCover == count) return false;  // nothing drawn under an opaque layer

    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                              depthBufferFor(target.width(), target.height()));
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
        return false;
    }
    glClearDepth(1);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // This pass writes depth only; the pictures follow in render().
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    // Nearest first, so that a cover under another writes no depth there.
    for (std::size_t i = highestCover + 1; i-- > lowest + 1;) {
        if (!covers(i)) continue;
        // With near and far equal, every fragment of the draw gets this one depth, whatever its z.
        glDepthRange(depthOf(i, count), depthOf(i, count));
        renderer_.drawCover(placedQuad(plan.layers[i], layerGeometry(plan.layers[i], pictures[i])),
                            coverBars_);
        // Gives the bars just added the index of this layer, keeping both lists parallel. If layer
        // 4 adds two bars and layer 2 then adds one, the list reads 4, 4, 2, which is the falling
        // order coversAbove() needs.
        coverBarLayers_.resize(coverBars_.size(), i);
    }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // From here on draws are only tested against the covers, not against one another. The
    // comparison must accept equality, or an opaque layer would be rejected by the depth of its
    // own cover.
    glDepthMask(GL_FALSE);
    // A layer's draws pass where no later layer covers the canvas.
    glDepthFunc(GL_LEQUAL);
    return true;
}

std::vector<GpuTexture> GpuCompositor::render(const RenderPlan& plan, GpuPixelBuffer& target,
                                              const TextureProvider& textures,
                                              const MaskProvider& masks) {
    context_.runDeletions();
    std::vector<GpuTexture> used;

    // Every upload (and filter pass) before the first draw: an upload's fence in the middle of
    // the draws would flush a software rasteriser's scene.
    std::vector<GpuTexture> pictures(plan.layers.size());
    // Pictures keep the index of their layer. One that is too faint to draw is not asked for and
    // stays empty, which later steps take as nothing to draw.
    for (std::size_t i = 0; i < plan.layers.size(); ++i) {
        if (plan.layers[i].opacity > kOpacityCutoff) pictures[i] = textures(plan.layers[i]);
    }

    // Background blur first: one blurred frame per source, shared by all its segmented layers.
    std::map<std::string, GpuTexture> blurredBySource;
    for (std::size_t i = 0; i < plan.layers.size(); ++i) {
        const RenderLayer& layer = plan.layers[i];
        if (layer.opacity <= kOpacityCutoff || layer.keyMode != KeyMode::personSegmentation) {
            continue;
        }
        const float blur = LayerDrawValues::of(layer).backgroundBlur;
        // The first layer with a noticeable blur sets the strength for its source; later layers
        // with the same sourceID reuse that frame.
        if (blur <= kOpacityCutoff || blurredBySource.count(layer.sourceID)) continue;
        const GpuTexture& picture = pictures[i];
        if (!picture) continue;
        used.push_back(picture);
        blurredBySource[layer.sourceID] =
            blur_.blurred(layer.sourceID, picture, blur * kBlurSigmaPerUnit);
    }

    // The blur passes use this same framebuffer with their own attachment and viewport, so the
    // canvas can only be attached once they are done.
    glBindFramebuffer(GL_FRAMEBUFFER, context_.threadFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.textureId(),
                           0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        qCWarning(lcRender) << "canvas framebuffer incomplete; frame left undrawn";
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // At this point `used` holds just the pictures that the blur passes read.
        target.markRendered(used);
        return used;
    }
    glViewport(0, 0, target.width(), target.height());
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    coverBars_.clear();
    coverBarLayers_.clear();
    const bool depthTested = drawCovers(plan, pictures, target);

    // Plain layers over one quad share a draw; with depth testing each layer keeps its own depth.
    Stack stack;
    // Tells a stack whether the canvas below it is still the cleared black. A layer counts as
    // drawn even if its quad turns out empty, which errs on the side of blending.
    bool drawnBefore = false;
    for (std::size_t i = 0; i < plan.layers.size(); ++i) {
        const RenderLayer& layer = plan.layers[i];
        if (layer.opacity <= kOpacityCutoff) continue;
        const GpuTexture& picture = pictures[i];
        if (!picture) continue;
        used.push_back(picture);
        const bool wasDrawnBefore = std::exchange(drawnBefore, true);
        if (!depthTested && stacked(stack, layer, picture, target, wasDrawnBefore)) continue;
        // The gathered layers lie below this one, so they must be drawn before it to keep the
        // order.
        drawStack(stack);
        if (depthTested) {
            glDepthRange(depthOf(i, plan.layers.size()), depthOf(i, plan.layers.size()));
            // Hands over only the bars of covers above this layer, which form the front part of
            // the list.
            renderer_.setOccluders(std::span(coverBars_.data(), coversAbove(i)));
        }
        GpuTexture polygonMask;
        if (layer.maskMode != MaskMode::none) {
            polygonMask = maskCache_.maskTexture(layer.maskPolygons);
            if (polygonMask) used.push_back(polygonMask);
        }
        if (layer.cornerPin) {
            drawPinned(layer, picture, polygonMask, masks, used);
            continue;
        }
        auto blurred = blurredBySource.find(layer.sourceID);
        drawLayer(target, layer, picture, polygonMask,
                  blurred == blurredBySource.end() ? nullptr : &blurred->second, masks, used);
    }
    drawStack(stack);

    if (depthTested) {
        renderer_.setOccluders({});
        glDisable(GL_DEPTH_TEST);
        // The next frame clears the depth buffer before drawCovers() sets this mask, and glClear
        // obeys it: left off, the old depths would remain.
        glDepthMask(GL_TRUE);
        glDepthRange(0, 1);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    }
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target.markRendered(used);
    return used;
}

// The entries fall from front to back, so the first one at or below `index` ends the bars that lie
// above. With 4, 4, 2 the answer is 0 for layer 4, 2 for layers 3 and 2, and 3 for layer 1.
std::size_t GpuCompositor::coversAbove(std::size_t index) const {
    // Drawn from the top down.
    return static_cast<std::size_t>(
        std::find_if(coverBarLayers_.begin(), coverBarLayers_.end(),
                     [&](std::size_t layer) { return layer <= index; }) -
        coverBarLayers_.begin());
}

// Returns true once the layer is in the stack. On false the stack is untouched, and the caller
// must flush it and draw the layer alone. The checks reject what a stack entry has no room for,
// such as masks, keying and shadows.
bool GpuCompositor::stacked(Stack& stack, const RenderLayer& layer, const GpuTexture& picture,
                            const GpuPixelBuffer& target, bool drawnBefore) {
    if (layer.cornerPin || layer.maskMode != MaskMode::none || layer.keyMode != KeyMode::none ||
        LayerDrawValues::of(layer).shadowOpacity > kOpacityCutoff) {
        return false;
    }
    const Geometry g = layerGeometry(layer, picture);
    if (g.quadWidth <= 0 || g.quadHeight <= 0) return false;
    const QuadUniforms u = placedQuad(layer, g);
    if (!QuadRenderer::drawnPlain(u)) return false;
    // A stack has one transform for all its layers, so a full stack or a quad that differs at all
    // is drawn first and a new stack begins.
    if (stack.count == StackUniforms::kMaxLayers ||
        (stack.count > 0 && stack.uniforms.transform.m != u.transform.m)) {
        drawStack(stack);
    }
    if (stack.count == 0) {
        stack.uniforms.transform = u.transform;
        // Decided by the bottom layer alone, since the rest of the stack lies over it.
        stack.overOpaqueBlack = !drawnBefore;
    }
    stack.uniforms.crop[stack.count] = u.crop;
    stack.uniforms.params[stack.count] = {std::clamp(u.params[0], 0.0f, 1.0f), 0, 0, u.params[3]};
    stack.layers[stack.count] = {picture.id, drawnPixelForPixel(layer, g, picture, target)
                                                 ? QuadRenderer::Sampling::nearest
                                                 : QuadRenderer::Sampling::linear};
    ++stack.count;
    return true;
}

// Does nothing on an empty stack, so render() can call it before every single draw. Resetting the
// count is enough, as the next layer added sets the transform and the black flag anew.
void GpuCompositor::drawStack(Stack& stack) {
    if (stack.count == 0) return;
    renderer_.drawStack(stack.uniforms, std::span(stack.layers.data(), stack.count),
                        stack.overOpaqueBlack);
    stack.count = 0;
}

// Places the picture by its four corners instead of a transform. Shadow, border and blurred
// background take no part here.
void GpuCompositor::drawPinned(const RenderLayer& layer, const GpuTexture& picture,
                               const GpuTexture& polygonMask, const MaskProvider& masks,
                               std::vector<GpuTexture>& used) {
    const LayerDrawValues values = LayerDrawValues::of(layer);
    const CornerPin& pin = *layer.cornerPin;
    const Float2 tl = clipPosition(pin.topLeft);
    const Float2 tr = clipPosition(pin.topRight);
    const Float2 br = clipPosition(pin.bottomRight);
    const Float2 bl = clipPosition(pin.bottomLeft);

    float keyMode = static_cast<float>(layer.keyMode);
    GLuint matte = picture.id;
    if (layer.keyMode == KeyMode::personSegmentation) {
        GpuTexture personMask = masks ? masks(layer.sourceID) : GpuTexture{};
        if (personMask) {
            used.push_back(personMask);
            matte = personMask.id;
        } else {
            // Without a person mask the whole picture is drawn unkeyed.
            keyMode = 0;
        }
    }
    QuadUniforms u;
    u.crop = cropOf(layer);
    u.params = {values.opacity, 0, 1, flipFlags(layer)};
    u.key = {keyMode, values.keyThreshold, values.keySmoothness, 1};
    u.keyColor = colourOf(layer.keyColor);
    // The corners run round the quad from top left through top right and bottom right to bottom
    // left; the weights below keep that order.
    u.pinTop = {tl[0], tl[1], tr[0], tr[1]};
    u.pinBottom = {br[0], br[1], bl[0], bl[1]};
    const auto weights = quadCornerWeights(tl, tr, br, bl);
    u.pinWeights = {weights[0], weights[1], weights[2], weights[3]};
    u.mask = {polygonMask ? static_cast<float>(layer.maskMode) : 0.0f, 0, 0, 0};
    renderer_.drawQuad(u, picture.id, matte, polygonMask ? polygonMask.id : picture.id);
}

// True when each texel lands exactly on one target pixel, so nearest sampling loses nothing. That
// takes equal sizes in pixels and whole-pixel edges: a 1919-wide picture centred on a 1920-wide
// target starts at 960 - 959.5 = 0.5 and is refused. Flips may pass, as a mirrored texel still
// covers a whole pixel.
bool GpuCompositor::drawnPixelForPixel(const RenderLayer& layer, const Geometry& g,
                                       const GpuTexture& picture, const GpuPixelBuffer& target) {
    if (layer.rotation != 0) return false;
    const double width = static_cast<double>(g.quadWidth) * target.width();
    const double height = static_cast<double>(g.quadHeight) * target.height();
    const Rect& crop = layer.cropRect;
    return std::fabs(width - crop.width() * picture.width) < 1e-3 &&
           std::fabs(height - crop.height() * picture.height) < 1e-3 &&
           nearlyWhole(layer.center.x * target.width() - width / 2) &&
           nearlyWhole(layer.center.y * target.height() - height / 2) &&
           nearlyWhole(crop.minX() * picture.width) && nearlyWhole(crop.minY() * picture.height);
}

// Takes one of three routes: shadow, blurred frame and cut-out person for a segmented layer with
// blur; shadow and picture in one draw when neither key nor mask applies; otherwise the shadow, if
// there is one, followed by the picture.
void GpuCompositor::drawLayer(const GpuPixelBuffer& target, const RenderLayer& layer,
                              const GpuTexture& picture, const GpuTexture& polygonMask,
                              const GpuTexture* blurred, const MaskProvider& masks,
                              std::vector<GpuTexture>& used) {
    const LayerDrawValues values = LayerDrawValues::of(layer);
    const Geometry g = layerGeometry(layer, picture);
    if (g.quadWidth <= 0 || g.quadHeight <= 0) return;
    const auto sampling = drawnPixelForPixel(layer, g, picture, target)
                              ? QuadRenderer::Sampling::nearest
                              : QuadRenderer::Sampling::linear;
    const Mat4 placement = g.placement();
    const float flip = flipFlags(layer);
    const float maskValue = polygonMask ? static_cast<float>(layer.maskMode) : 0.0f;

    QuadUniforms u = placedQuad(layer, g);
    u.mask = {maskValue, 0, 0, 0};
    const Vec4 withBorder = u.params;

    std::optional<ShadowUniforms> shadow;
    if (values.shadowOpacity > kOpacityCutoff) {
        const float radius = std::max(values.shadowRadius, kEpsilon);
        // Measured in quad heights, the room the shadow needs on each side. With pixelAspect 2,
        // radius 0.1 and a largest offset of 0.05, pad is 0.17, so the shadow's quad is 1.17 times
        // as wide and 1.34 times as high.
        const float pad =
            radius + std::max(std::fabs(values.shadowOffsetX), std::fabs(values.shadowOffsetY)) +
            0.02f;
        const float widthFactor = (0.5f * g.pixelAspect + pad) / (0.5f * g.pixelAspect);
        const float heightFactor = 1 + 2 * pad;
        ShadowUniforms& s = shadow.emplace();
        s.transform =
            placement * Mat4::scale(g.quadWidth * widthFactor, g.quadHeight * heightFactor);
        // Multiplied by the layer's opacity, so that the shadow fades along with it.
        s.color = {0, 0, 0, values.opacity * values.shadowOpacity};
        s.shape = {g.pixelAspect, radius, pad, 0};
        s.offset = {values.shadowOffsetX, -values.shadowOffsetY, 0, 0};
        s.cornerRadii = values.cornerRadii;
    }
    const bool opaque = drawnOpaque(layer, picture, maskValue != 0);

    const GLuint maskTexture = polygonMask ? polygonMask.id : 0;
    // Captures `u` by reference, so each call draws with the uniforms as they stand at that
    // moment. Without a polygon mask the colour texture fills the mask's place, and u.mask stays
    // 0.
    auto draw = [&](const GpuTexture& colour, GLuint matte, bool opaqueInside = false) {
        renderer_.drawQuad(u, colour.id, matte, maskTexture ? maskTexture : colour.id, sampling,
                           opaqueInside);
    };

    GpuTexture personMask;
    if (layer.keyMode == KeyMode::personSegmentation && masks) {
        personMask = masks(layer.sourceID);
        if (personMask) used.push_back(personMask);
    }
    // False only for a segmented layer that got no person mask; its picture is then drawn whole.
    const bool keyed = layer.keyMode != KeyMode::personSegmentation || personMask;
    if (layer.keyMode == KeyMode::personSegmentation && personMask && blurred &&
        values.backgroundBlur > kOpacityCutoff) {
        if (shadow) renderer_.drawShadow(*shadow, u, opaque);
        u.params = withBorder;
        u.borderColor = colourOf(layer.borderColor);
        // The whole blurred frame goes down first, with the border. The sharp person is then keyed
        // over it with border width 0, so that the border is not drawn twice.
        draw(*blurred, blurred->id);
        u.params = {values.opacity, 0, g.pixelAspect, flip};
        u.borderColor = {0, 0, 0, 0};
        u.key = {2, 0, values.keySmoothness, 0};
        draw(picture, personMask.id);
        return;
    }
    u.params = withBorder;
    u.borderColor = colourOf(layer.borderColor);
    u.key = {keyed ? static_cast<float>(layer.keyMode) : 0.0f, values.keyThreshold,
             values.keySmoothness, 0};
    u.keyColor = colourOf(layer.keyColor);
    // The joint draw takes neither a matte nor a mask, so a layer with a key or mask in effect
    // needs its shadow drawn separately, before the picture that lies over it.
    if (shadow && u.key[0] == 0 && maskValue == 0) {
        renderer_.drawShadowed(*shadow, u, picture.id, sampling, opaque);
        return;
    }
    if (shadow) renderer_.drawShadow(*shadow, u, opaque);
    draw(picture, personMask ? personMask.id : picture.id, opaque);
}

}  // namespace qm
