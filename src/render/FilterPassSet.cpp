/*
 * Runs a stack of video filters over a texture, one full-frame draw per filter, each reading what
 * the one before it wrote. For each filter, render picks a target, has valuesFor turn the stored
 * parameters into the numbers the shader reads from p0, and passes both to draw. Blur and bloom
 * take an extra step through the Gaussian blur before their draw. Filter programs are built on
 * first use and kept, and the scratch textures are reallocated only when the picture size changes.
 * The owning context must be current for the GL work, which the constructor and render see to
 * themselves, while copy relies on its caller.
 */
#include "render/FilterPassSet.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gpu/GpuContext.h"
#include "render/FilterShaderSources.h"

namespace qm {

namespace {

// A stored value, resolved against the kind's defaults and held to the catalogue's range, so
// that a value read from a file can neither divide by zero nor stall the render thread. The
// stored configuration is not changed.
double value(const VideoFilterConfig& config, const FilterParams& resolved, const char* key) {
    for (const FilterParam& param : params(config.kind)) {
        if (param.key != key) continue;
        auto found = resolved.find(key);
        double v = found == resolved.end() ? param.def : found->second;
        // NaN must be caught before the clamp: its comparisons are all false, so std::clamp would
        // pass it through.
        if (!std::isfinite(v)) v = param.def;
        return std::clamp(v, param.min, param.max);
    }
    // Reached only when the kind's catalogue has no such key.
    return 0;
}

// The colour of a black body at `kelvin`, in sRGB 0..1 (a fit to the Planckian locus).
std::array<double, 3> blackBody(double kelvin) {
    const double t = kelvin / 100.0;
    double r, g, b;
    if (t <= 66) {
        r = 255;
        g = 99.4708025861 * std::log(t) - 161.1195681661;
        // The fit is already about zero at t = 19 (138.52 × ln 9 ≈ 304.4, less 305.0), so cutting
        // it off there leaves no visible step and keeps the logarithm away from t ≤ 10, where it
        // is undefined.
        b = t <= 19 ? 0 : 138.5177312231 * std::log(t - 10) - 305.0447927307;
    } else {
        r = 329.698727446 * std::pow(t - 60, -0.1332047592);
        g = 288.1221695283 * std::pow(t - 60, -0.0755148492);
        b = 255;
    }
    // The floor is 1, not 0, because temperatureGains divides by these channels: at 1900 K and
    // below blue would otherwise be zero.
    auto unit = [](double v) { return std::clamp(v, 1.0, 255.0) / 255.0; };
    return {unit(r), unit(g), unit(b)};
}

// White of a temperature and a green–magenta tint (positive: greener white).
std::array<double, 3> white(double kelvin, double tint) {
    auto w = blackBody(kelvin);
    w[1] *= 1.0 + tint / 500.0;
    return w;
}

// Channel gains that take the `from` white to the `to` white at equal luminance: a target white
// bluer than the source warms the picture. Equal whites give gains of exactly 1.
std::array<float, 4> temperatureGains(double fromKelvin, double fromTint, double toKelvin,
                                      double toTint) {
    if (fromKelvin == toKelvin && fromTint == toTint) return {1, 1, 1, 0};
    auto from = white(fromKelvin, fromTint), to = white(toKelvin, toTint);
    std::array<double, 3> gains{from[0] / to[0], from[1] / to[1], from[2] / to[2]};
    // Dividing by the weighted sum of the gains keeps a grey pixel's luminance unchanged. The
    // weights are the ones the shaders use in kLuma.
    const double luma = 0.2126 * gains[0] + 0.7152 * gains[1] + 0.0722 * gains[2];
    return {float(gains[0] / luma), float(gains[1] / luma), float(gains[2] / luma), 0};
}

// Passing no data leaves the contents undefined until a pass has drawn over them. The default
// minifying filter expects mipmaps, and only level 0 exists here, so linear filtering has to be
// set for the texture to be complete.
void allocateColour(GLuint texture, int width, int height) {
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
}

ShaderProgram build(const char* name, const std::string& fragment) {
    auto program =
        ShaderProgram::buildOrDie("filter_vertex", FilterShaderSources::vertex(), name, fragment);
    // These units must match the ones draw binds: the picture on 0, the second input on 1.
    program.bindSampler("image", 0);
    program.bindSampler("second", 1);
    return program;
}

}  // namespace

// The comma expression makes the context current before any other member is built, since blur_ and
// the two programs follow context_ in declaration order and compiling shaders needs a current
// context.
FilterPassSet::FilterPassSet(GpuContext& context)
    : context_((context.makeCurrent(), context)),
      blur_(context),
      copy_(build("filter_copy", FilterShaderSources::copy())),
      bloomMix_(build("filter_bloomMix", FilterShaderSources::bloomMix())) {
    glGenSamplers(1, &sampler_);
    glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glSamplerParameteri(sampler_, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

FilterPassSet::~FilterPassSet() {
    // The names are captured by value because the deletion may run after this object is gone.
    // Scratch names still at zero are ignored by glDeleteTextures.
    context_.deleteLater([sampler = sampler_, scratch = scratch_] {
        glDeleteSamplers(1, &sampler);
        glDeleteTextures(static_cast<GLsizei>(scratch.size()), scratch.data());
    });
}

// Builds the kind's program on its first use. References into the map stay valid when other kinds
// are added later.
const ShaderProgram& FilterPassSet::program(VideoFilterKind kind) {
    auto found = programs_.find(kind);
    if (found == programs_.end()) {
        const std::string name = "filter_" + std::string(rawValue(kind));
        found =
            programs_.emplace(kind, build(name.c_str(), FilterShaderSources::fragment(kind))).first;
    }
    return found->second;
}

// A size change reallocates both textures under their existing names and discards their contents,
// so the size has to stay the same throughout one stack.
GLuint FilterPassSet::scratch(int index, int width, int height) {
    if (width != scratchWidth_ || height != scratchHeight_ || !scratch_[0]) {
        if (!scratch_[0]) glGenTextures(static_cast<GLsizei>(scratch_.size()), scratch_.data());
        for (GLuint texture : scratch_) allocateColour(texture, width, height);
        scratchWidth_ = width;
        scratchHeight_ = height;
    }
    return scratch_[static_cast<std::size_t>(index)];
}

// The target must not be one of the inputs, as sampling a texture while rendering to it is
// undefined in GL. The triangle covers the whole viewport and blending is off, so every pixel is
// replaced and no clear is needed.
void FilterPassSet::draw(const ShaderProgram& program, GLuint image, GLuint second, int width,
                         int height, const Values& values, GLuint target) {
    glBindFramebuffer(GL_FRAMEBUFFER, context_.threadFramebuffer());
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    program.use();
    glUniform2f(program.uniformLocation("size"), float(width), float(height));
    glUniform4fv(program.uniformLocation("p0"), 1, values.p0.data());
    glUniform4fv(program.uniformLocation("p1"), 1, values.p1.data());
    for (GLuint unit : {0u, 1u}) {
        glActiveTexture(GL_TEXTURE0 + unit);
        // Without a second input the picture is bound to both units, so unit 1 never keeps a
        // texture from an earlier pass.
        glBindTexture(GL_TEXTURE_2D, unit == 0 ? image : (second ? second : image));
        // A bound sampler object overrides the texture's own filtering and wrapping. It is unbound
        // after the draw so that later users of these units get their textures' settings back.
        glBindSampler(unit, sampler_);
    }
    // The vertex shader makes its corners from gl_VertexID, but a core profile still needs a
    // vertex array bound to draw.
    glBindVertexArray(context_.threadVertexArray());
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    for (GLuint unit : {0u, 1u}) glBindSampler(unit, 0);
    glActiveTexture(GL_TEXTURE0);
}

void FilterPassSet::copy(GLuint source, GLuint destination, int width, int height) {
    draw(copy_, source, 0, width, height, {}, destination);
}

FilterPassSet::Values FilterPassSet::valuesFor(const VideoFilterConfig& config, int width,
                                               int height, double time) {
    const FilterParams resolved = config.resolvedParams();
    auto v = [&](const char* key) { return value(config, resolved, key); };
    Values values;
    auto& p = values.p0;
    switch (config.kind) {
        case VideoFilterKind::colorControls:
            p = {float(v("brightness")), float(v("contrast")), float(v("saturation")), 0};
            break;
        case VideoFilterKind::exposure:
            // One stop doubles the light: ev 1 gives 2, ev -1 gives 0.5.
            p[0] = float(std::exp2(v("ev")));
            break;
        case VideoFilterKind::hue:
            p[0] = float(v("angle") * M_PI / 180.0);
            break;
        case VideoFilterKind::temperature:
            // The source white is taken as 6500 K without tint, so those settings leave the
            // picture unchanged.
            p = temperatureGains(6500, 0, v("temp"), v("tint"));
            break;
        case VideoFilterKind::gamma:
            p[0] = float(v("power"));
            break;
        case VideoFilterKind::vibrance:
        case VideoFilterKind::chromaShift:
            p[0] = float(v("amount"));
            break;
        case VideoFilterKind::sepia:
            p[0] = float(v("intensity"));
            break;
        case VideoFilterKind::posterize:
            p[0] = float(v("levels"));
            break;
        case VideoFilterKind::vignette:
            p = {float(v("intensity")), float(v("radius")), 0, 0};
            break;
        case VideoFilterKind::sharpen:
            p[0] = float(v("sharpness"));
            break;
        case VideoFilterKind::pixellate: {
            const double scale = v("scale");
            // For a width of 1920 and a scale of 20 the origin is 960 - 10 = 950, so one block
            // spans 950 to 970 around the centre.
            p = {float(std::round(width / 2.0 - scale / 2)),
                 float(std::round(height / 2.0 - scale / 2)), float(scale), 0};
            break;
        }
        case VideoFilterKind::barnDoor: {
            const bool vertical = v("orientation") >= 0.5;
            // Coverage is a share of the picture for each bar: 0.25 of a 1920 wide picture gives
            // 480 pixels on either side, and at 0.5 the bars meet.
            p = {float(v("coverage") * (vertical ? width : height)), vertical ? 1.0f : 0.0f, 0, 0};
            break;
        }
        case VideoFilterKind::scanlines:
            p = {float(v("intensity")), float(std::max(v("lineSize"), 1.0)), 0, 0};
            break;
        case VideoFilterKind::vhs:
            p = {float(v("amount")), float(time), 0, 0};
            break;
        case VideoFilterKind::gaussianBlur:
        case VideoFilterKind::bloom:
            // render reads the radius back from p0[1] for the blur, and bloomMix takes the
            // intensity from p0.x, so this order is shared by all three.
            p = {float(v("intensity")), float(v("radius")), 0, 0};
            break;
        case VideoFilterKind::bw:
        case VideoFilterKind::invert:
            break;
    }
    return values;
}

void FilterPassSet::render(const GpuTexture& source,
                           const std::vector<const VideoFilterConfig*>& filters, double time,
                           GLuint destination) {
    context_.makeCurrent();
    const int w = source.width, h = source.height;
    if (filters.empty()) {
        copy(source.id, destination, w, h);
        return;
    }
    GLuint current = source.id;
    for (std::size_t i = 0; i < filters.size(); ++i) {
        const VideoFilterConfig& config = *filters[i];
        // Only the last filter writes to the destination; the others alternate between the scratch
        // textures, so a target is never the texture being read. Three filters go source, scratch
        // 0, scratch 1, destination, and a single filter needs no scratch texture.
        const GLuint target = i + 1 == filters.size() ? destination : scratch(int(i % 2), w, h);
        const Values values = valuesFor(config, w, h, time);
        if (config.kind == VideoFilterKind::gaussianBlur || config.kind == VideoFilterKind::bloom) {
            // Radius is the blur's standard deviation in pixels; the blur clamps at the edges.
            GpuTexture blurred =
                blur_.blurred("videoFilter", GpuTexture{current, w, h, nullptr}, values.p0[1]);
            if (config.kind == VideoFilterKind::gaussianBlur) {
                draw(copy_, blurred.id, 0, w, h, values, target);
            } else {
                // Bloom needs both the unblurred picture and its blurred copy, so current must
                // still be intact here.
                draw(bloomMix_, current, blurred.id, w, h, values, target);
            }
        } else {
            draw(program(config.kind), current, 0, w, h, values, target);
        }
        current = target;
    }
}

}  // namespace qm
