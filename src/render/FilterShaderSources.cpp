#include "render/FilterShaderSources.h"

namespace qm {

namespace {

constexpr const char* kPrelude = R"(#version 330 core
uniform sampler2D image;
uniform sampler2D second;
uniform vec2 size;
uniform vec4 p0;
uniform vec4 p1;
out vec4 color;
const vec3 kLuma = vec3(0.2126, 0.7152, 0.0722);
vec4 sampleAt(vec2 pixel) { return texture(image, pixel / size); }
vec3 unpremultiplied(vec4 c) { return c.a > 0.0 ? c.rgb / c.a : vec3(0.0); }
)";

// Colour filters change the unpremultiplied colour of each pixel; alpha is kept.
std::string colourPass(const char* adjust) {
    return std::string(kPrelude) + "vec3 adjust(vec3 c) {\n" + adjust + R"(
}
void main() {
    vec4 src = sampleAt(gl_FragCoord.xy);
    color = vec4(clamp(adjust(unpremultiplied(src)), 0.0, 1.0) * src.a, src.a);
}
)";
}

std::string pass(const char* body) { return std::string(kPrelude) + body; }

}  // namespace

const char* FilterShaderSources::vertex() {
    return R"(#version 330 core
void main() {
    vec2 corners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
    gl_Position = vec4(corners[gl_VertexID], 0.0, 1.0);
})";
}

std::string FilterShaderSources::copy() {
    return pass("void main() { color = sampleAt(gl_FragCoord.xy); }\n");
}

std::string FilterShaderSources::bloomMix() {
    // p0.x: intensity. The glow is screened over the picture.
    return pass(R"(
void main() {
    vec4 src = sampleAt(gl_FragCoord.xy);
    vec4 glow = texture(second, gl_FragCoord.xy / size);
    vec3 added = glow.rgb * (0.5 * p0.x);
    color = vec4(min(src.rgb + added * (vec3(src.a) - src.rgb), vec3(src.a)), src.a);
}
)");
}

std::string FilterShaderSources::fragment(VideoFilterKind kind) {
    switch (kind) {
        case VideoFilterKind::bw:
            return colourPass("return vec3(dot(c, kLuma));");
        case VideoFilterKind::colorControls:
            // p0: brightness, contrast, saturation; in that order of application.
            return colourPass(R"(
    c = mix(vec3(dot(c, kLuma)), c, p0.z);
    c += p0.x;
    return (c - 0.5) * p0.y + 0.5;)");
        case VideoFilterKind::exposure:
            // p0.x: 2^ev, applied to linear light.
            return colourPass(R"(
    vec3 lin = mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(0.04045, c));
    lin *= p0.x;
    return mix(lin * 12.92, 1.055 * pow(lin, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, lin));)");
        case VideoFilterKind::hue:
            // p0.x: angle in radians, a rotation about the grey axis.
            return colourPass(R"(
    const vec3 k = vec3(0.57735027);
    float s = sin(p0.x), co = cos(p0.x);
    return c * co + cross(k, c) * s + k * dot(k, c) * (1.0 - co);)");
        case VideoFilterKind::temperature:
            return colourPass("return c * p0.rgb;");  // gains computed from the white points
        case VideoFilterKind::gamma:
            return colourPass("return pow(max(c, 0.0), vec3(p0.x));");
        case VideoFilterKind::vibrance:
            // p0.x: amount; dull colours move most.
            return colourPass(R"(
    float mx = max(c.r, max(c.g, c.b));
    float average = (c.r + c.g + c.b) / 3.0;
    return mix(c, vec3(mx), (mx - average) * (-3.0 * p0.x));)");
        case VideoFilterKind::sepia:
            return colourPass(R"(
    vec3 toned = vec3(dot(c, vec3(0.393, 0.769, 0.189)), dot(c, vec3(0.349, 0.686, 0.168)),
                      dot(c, vec3(0.272, 0.534, 0.131)));
    return mix(c, toned, p0.x);)");
        case VideoFilterKind::invert:
            return colourPass("return 1.0 - c;");
        case VideoFilterKind::posterize:
            return colourPass("return floor(c * p0.x + 0.5) / p0.x;");  // p0.x: levels, ≥ 2
        case VideoFilterKind::vignette:
            // p0: intensity, radius. Darkens with the distance from the centre (1 at a corner).
            return colourPass(R"(
    float r = length(gl_FragCoord.xy - 0.5 * size) / (0.5 * length(size));
    float reach = r / max(p0.y, 0.01);
    return c * clamp(1.0 - p0.x * 0.6 * reach * reach, 0.0, 1.0);)");
        case VideoFilterKind::sharpen:
            // p0.x: sharpness; the luminance is pushed away from its 3×3 neighbourhood's.
            return colourPass(R"(
    float around = 0.0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx != 0 || dy != 0)
                around += dot(unpremultiplied(sampleAt(gl_FragCoord.xy + vec2(dx, dy))), kLuma);
    return c + (dot(c, kLuma) - around / 8.0) * p0.x;)");
        case VideoFilterKind::pixellate:
            // p0.xy: block origin (whole pixels, so that one block is centred on the picture's
            // centre), p0.z: block size. Each block shows the pixel at its middle.
            return pass(R"(
void main() {
    vec2 block = floor((gl_FragCoord.xy - p0.xy) / p0.z);
    vec2 middle = p0.xy + (block + 0.5) * p0.z;
    ivec2 texel = clamp(ivec2(floor(middle)), ivec2(0), ivec2(size) - 1);
    color = texelFetch(image, texel, 0);
}
)");
        case VideoFilterKind::barnDoor:
            // p0.x: bar size in pixels, p0.y: 1 for bars at the left and right. Partly covered
            // edge pixels are covered in proportion.
            return pass(R"(
void main() {
    vec4 src = sampleAt(gl_FragCoord.xy);
    float position = p0.y > 0.5 ? gl_FragCoord.x : gl_FragCoord.y;
    float extent = p0.y > 0.5 ? size.x : size.y;
    float start = position - 0.5;
    float near = clamp(p0.x - start, 0.0, 1.0);
    float far = clamp(start + 1.0 - (extent - p0.x), 0.0, 1.0);
    float covered = clamp(near + far, 0.0, 1.0);
    color = mix(src, vec4(0.0, 0.0, 0.0, 1.0), covered);
}
)");
        case VideoFilterKind::scanlines:
            // p0.x: darkness, p0.y: line height L ≥ 1; lines of L every 2L from the bottom edge.
            return pass(R"(
void main() {
    vec4 src = sampleAt(gl_FragCoord.xy);
    float fromBottom = size.y - gl_FragCoord.y;
    float dark = mod(fromBottom, 2.0 * p0.y) < p0.y ? p0.x : 0.0;
    color = vec4(src.rgb * (1.0 - dark), dark + src.a * (1.0 - dark));
}
)");
        case VideoFilterKind::chromaShift:
            // p0.x: shift in pixels; red moves right, blue left, each clear beyond the edge.
            return pass(R"(
vec4 shifted(float dx) {
    vec2 pixel = gl_FragCoord.xy - vec2(dx, 0.0);
    float inside = step(0.0, pixel.x) * step(pixel.x, size.x);
    return sampleAt(pixel) * inside;
}
void main() {
    vec4 r = shifted(p0.x), g = sampleAt(gl_FragCoord.xy), b = shifted(-p0.x);
    color = vec4(r.r, g.g, b.b, max(g.a, max(r.a, b.a)));
}
)");
        case VideoFilterKind::vhs:
            // p0.x: amount, p0.y: time in seconds. Coordinates as in a y-up working space:
            // origin at the bottom-left, pixel centres at .5.
            return pass(R"(
float qmrand(vec2 co) { return fract(sin(dot(co, vec2(12.9898, 78.233))) * 43758.5453); }
vec4 sampleUp(vec2 p) { return texture(image, vec2(p.x / size.x, 1.0 - p.y / size.y)); }
void main() {
    float amount = p0.x, t = p0.y, h = size.y;
    vec2 dc = vec2(gl_FragCoord.x, size.y - gl_FragCoord.y);
    float line = floor(dc.y);
    float wob = (qmrand(vec2(line, floor(t * 12.0))) - 0.5) * amount * 6.0;
    vec2 p = dc + vec2(wob, 0.0);
    float sh = amount * 2.5;
    vec4 c = sampleUp(p);
    vec3 col = vec3(sampleUp(p + vec2(sh, 0.0)).r, c.g, sampleUp(p - vec2(sh, 0.0)).b);
    col *= 0.9 + 0.1 * cos(dc.y * 3.14159);
    col += (qmrand(vec2(dc.x, line + floor(t * 30.0))) - 0.5) * amount * 0.25;
    float band = fract(t * 0.15) * h;
    col += smoothstep(8.0, 0.0, abs(dc.y - band)) * 0.25 * amount;
    color = vec4(clamp(col, 0.0, 1.0), c.a);
}
)");
        case VideoFilterKind::gaussianBlur:
        case VideoFilterKind::bloom:
            return copy();
    }
    return copy();
}

}  // namespace qm
