/*
 * Assembles the GLSL text of the quad, shadow and stack programs by joining string pieces: version
 * line, defines, uniform block, helper functions, then a main. The order matters, because the
 * preprocessor switches must precede the pieces that test them and the block `u` must precede the
 * functions that read it. Values computed in a vertex main reach the fragment main through
 * variables declared under the same switches, so both stages of one program must be built from the
 * same variant or layer count. Nothing is compiled or kept here; a call returns a new string.
 */
#include "render/QuadShaderSources.h"

#include "render/QuadUniforms.h"

namespace qm {

namespace {

// GLSL accepts only white space and comments before the version directive, so this piece comes
// first in each source, ahead of the defines.
constexpr const char* kVersion = "#version 330 core\n";

// Must match QuadUniforms field for field, since the C++ struct's bytes are read through this
// layout. With only mat4 and vec4 members std140 adds no padding: 64 bytes of matrix and ten
// vectors of 16 make 224, and `shadow` then starts at 224 as in ShadowedQuadUniforms. Fields a
// form does not use stay declared, because leaving one out would shift those after it.
constexpr const char* kQuadBlock = R"(
layout(std140) uniform QuadUniforms {
    mat4 transform;
    vec4 crop;
    vec4 params;
    vec4 cornerRadii;
    vec4 borderColor;
    vec4 key;
    vec4 keyColor;
    vec4 pinTop;
    vec4 pinBottom;
    vec4 pinWeights;
    vec4 mask;
#if SHADOW
    vec4 shadow;
#endif
} u;
)";

// Mirrors ShadowUniforms in the same order: 64 bytes of matrix and four vectors of 16 make 128.
constexpr const char* kShadowBlock = R"(
layout(std140) uniform ShadowUniforms {
    mat4 transform;
    vec4 color;
    vec4 shape;
    vec4 offset;
    vec4 cornerRadii;
} u;
)";

// The two triangles of the model square, corners top-left, top-right, bottom-right, bottom-left.
// A draw covers one or more rectangles of it (`cells`, six vertices each), so that the costly edge
// work runs only where it matters. Corners are picked from the rectangles' sides, never
// interpolated, so cells that share a side tile the square without gaps or overlaps.
constexpr const char* kModelSquare = R"(
const vec2 kCorners[4] =
    vec2[4](vec2(-1.0, 1.0), vec2(1.0, 1.0), vec2(1.0, -1.0), vec2(-1.0, -1.0));
const int kIndices[6] = int[6](0, 1, 2, 0, 2, 3);
uniform vec4 cells[MAX_CELLS];  // (left, bottom, right, top) in model units
vec2 modelCorner(int vertex) {
    vec4 cell = cells[vertex / 6];
    vec2 c = kCorners[kIndices[vertex % 6]];
    return vec2(c.x < 0.0 ? cell.x : cell.z, c.y < 0.0 ? cell.y : cell.w);
}
// Texture coordinates of a model point: (0, 0) at the top-left corner, y downward.
vec2 texCoord(vec2 model) { return vec2(model.x + 1.0, 1.0 - model.y) * 0.5; }
vec4 targetPosition(vec4 clip) { return vec4(clip.x, -clip.y, clip.z, clip.w); }
)";

// Where a point of the quad (0..1, y downward) reads the colour source: flipped, then cropped.
constexpr const char* kSourceCoord = R"(
vec2 sourceCoord(vec2 uv) {
    float flip = u.params.w;
    if (mod(flip, 2.0) >= 0.5) uv.x = 1.0 - uv.x;
    if (flip >= 1.5) uv.y = 1.0 - uv.y;
    return u.crop.zw + uv * u.crop.xy;
}
)";

// Signed distance to a box with one radius per corner; p.y grows downward, radii are
// (top-right, bottom-right, top-left, bottom-left).
constexpr const char* kRoundedBox = R"(
float roundedBoxDistance(vec2 p, vec2 halfSize, vec4 radii) {
    float r = p.x > 0.0 ? (p.y < 0.0 ? radii.x : radii.y) : (p.y < 0.0 ? radii.z : radii.w);
    r = clamp(r, 0.0, min(halfSize.x, halfSize.y));
    vec2 q = abs(p) - halfSize + r;
    return min(max(q.x, q.y), 0.0) + length(max(q, 0.0)) - r;
}
)";

// Unpinned, the source coordinate is an affine function of the quad's, so it is computed per
// vertex and interpolated rather than per fragment.
constexpr const char* kQuadVertexMain = R"(
noperspective out vec3 vQuadUvq;
#if !PINNED
noperspective out vec2 vSourceUv;
#endif
#if SHADOW
noperspective out vec2 vShadowLocal;
#endif
out vec2 vCanvas;
void main() {
#if PINNED
    int corner = kIndices[gl_VertexID];
    vec2 pins[4] = vec2[4](u.pinTop.xy, u.pinTop.zw, u.pinBottom.xy, u.pinBottom.zw);
    vec4 clip = vec4(pins[corner], 0.0, 1.0);
    float weight = u.pinWeights[corner];
    vec2 model = kCorners[corner];
#else
    vec2 model = modelCorner(gl_VertexID);
    vec4 clip = u.transform * vec4(model, 0.0, 1.0);
    float weight = 1.0;
#endif
    vQuadUvq = vec3(texCoord(model) * weight, weight);
#if !PINNED
    vSourceUv = sourceCoord(texCoord(model));
#endif
#if SHADOW
    // In units of the quad's height from its centre, y downward.
    vShadowLocal = vec2(model.x * 0.5 * u.params.z, -model.y * 0.5);
#endif
    vCanvas = vec2(clip.x * 0.5 + 0.5, 0.5 - clip.y * 0.5);
    gl_Position = targetPosition(clip);
}
)";

// Colours stay premultiplied throughout, so keying, mask, coverage and opacity each scale all four
// channels; only the chroma comparison divides alpha out first. Softness is kept at 1/255 or more
// because smoothstep is undefined for equal edges: with threshold 0.4 and softness 0.1, a distance
// of 0.45 gives 0.5. The outline distance `d` is negative inside, so coverage is 0.5 on the
// outline and 1 from half a pixel inward. The matte is read at the flipped and cropped coordinate,
// the polygon mask at the canvas position. The shadow fills only what the layer leaves: layer
// alpha 0.75 over shadow 0.4 gives 0.85.
constexpr const char* kQuadFragmentMain = R"(
uniform sampler2D colourTexture;
uniform sampler2D matteTexture;
uniform sampler2D polygonMask;
noperspective in vec3 vQuadUvq;
#if !PINNED
noperspective in vec2 vSourceUv;
#endif
#if SHADOW
noperspective in vec2 vShadowLocal;
#endif
in vec2 vCanvas;
out vec4 fragColour;

vec2 chroma(vec3 c) {
    return vec2(dot(c, vec3(-0.168736, -0.331264, 0.5)), dot(c, vec3(0.5, -0.418688, -0.081312)));
}

// The layer's colour, premultiplied, with its coverage and opacity.
vec4 layerColour() {
#if PINNED
    vec2 uv = vQuadUvq.xy / vQuadUvq.z;
    vec2 sourceUv = sourceCoord(uv);
#else
    vec2 uv = vQuadUvq.xy;
    vec2 sourceUv = vSourceUv;
#endif
    vec4 colour = texture(colourTexture, sourceUv);

#if KEY_MODE == 1
    vec3 straight = colour.a > 0.0 ? colour.rgb / colour.a : vec3(0.0);
    float distanceToKey = distance(chroma(straight), chroma(u.keyColor.rgb));
    colour *= smoothstep(u.key.y, u.key.y + max(u.key.z, 1.0 / 255.0), distanceToKey);
#elif KEY_MODE == 2
    float person = texture(matteTexture, sourceUv).r;
    colour *= smoothstep(u.key.y, u.key.y + max(u.key.z, 1.0 / 255.0), person);
#endif

    float coverage = 1.0;
#if SHAPED
    float aspect = u.params.z;
    vec2 p = (uv - 0.5) * vec2(aspect, 1.0);
    float d = roundedBoxDistance(p, vec2(0.5 * aspect, 0.5), u.cornerRadii);
    float aa = max(fwidth(d), 1e-6);
    coverage = clamp(0.5 - d / aa, 0.0, 1.0);
    float borderWidth = u.params.y;
    if (borderWidth > 0.0) {
        vec4 border = vec4(u.borderColor.rgb * u.borderColor.a, u.borderColor.a);
        float inner = clamp(0.5 - (d + borderWidth) / aa, 0.0, 1.0);
        colour = mix(border + colour * (1.0 - border.a), colour, inner);
    }
#endif

#if MASKED
    float inside = texture(polygonMask, vCanvas).r;
    colour *= int(u.mask.x + 0.5) == 1 ? 1.0 - inside : inside;
#endif
    return colour * (coverage * clamp(u.params.x, 0.0, 1.0));
}

void main() {
#if LAYER
    vec4 colour = layerColour();
#else
    vec4 colour = vec4(0.0);
#endif
#if SHADOW == 1
    float shadow = u.shadow.x;
#elif SHADOW == 2
    float d = roundedBoxDistance(vShadowLocal - u.shadow.zw, vec2(0.5 * u.params.z, 0.5),
                                 u.cornerRadii);
    float shadow = u.shadow.x * (1.0 - smoothstep(-u.shadow.y, u.shadow.y, d));
#endif
#if SHADOW
    colour += vec4(0.0, 0.0, 0.0, shadow) * (1.0 - colour.a);
#endif
    fragColour = colour;
}
)";

// The model square here is the layer quad grown by `pad`, so the same pad must be in the
// transform, or the distances measured from `vLocal` would not fit the drawn size. With aspect 2
// and pad 0.25 the top-right corner becomes (1.25, -0.75), while the layer's own corner lies at
// (1, -0.5).
constexpr const char* kDecorationVertexMain = R"(
out vec2 vLocal;
void main() {
    vec2 corner = modelCorner(gl_VertexID);
    float aspect = u.shape.x;
    float pad = u.shape.z;
    // In units of the layer quad's height from its centre, y downward.
    vLocal = vec2(corner.x * (0.5 * aspect + pad), -corner.y * (0.5 + pad));
    gl_Position = targetPosition(u.transform * vec4(corner, 0.0, 1.0));
}
)";

// The uniform holds the vertical offset negated, so it is negated back to suit `vLocal`, whose y
// points down. Strength falls from full at `radius` inside the shifted outline to nothing at
// `radius` outside it, and is half on the outline: alpha 0.4 gives 0.2 there. The FLAT form equals
// the soft one only at least `radius` inside, so it must be drawn only on cells within that
// region.
constexpr const char* kShadowFragmentMain = R"(
in vec2 vLocal;
out vec4 fragColour;
void main() {
#if FLAT
    // Inside the rectangle where the shadow is at full strength.
    fragColour = vec4(0.0, 0.0, 0.0, u.color.a);
#else
    float aspect = u.shape.x;
    float radius = u.shape.y;
    vec2 offset = vec2(u.offset.x, -u.offset.y);
    float d = roundedBoxDistance(vLocal - offset, vec2(0.5 * aspect, 0.5), u.cornerRadii);
    fragColour = vec4(0.0, 0.0, 0.0, u.color.a * (1.0 - smoothstep(-radius, radius, d)));
#endif
}
)";

// The arrays have kMaxLayers elements however few layers a program draws, which keeps `below` at
// byte 320 (64 + 128 + 128) as in StackUniforms. A std140 vec4 array has a stride of 16 bytes, the
// same as the C++ arrays of Vec4.
std::string stackBlock() {
    const std::string layers = std::to_string(StackUniforms::kMaxLayers);
    return R"(
layout(std140) uniform StackUniforms {
    mat4 transform;
    vec4 crop[)" +
           layers + R"(];
    vec4 params[)" +
           layers + R"(];
    vec4 below;
} u;
)";
}

// The layers share one position and differ only in their source coordinates. The flip steps repeat
// those of `sourceCoord`, which reads a single crop and flag. Flag 2 gives mod 0 and flips
// vertically only; flag 3 gives mod 1 and flips both ways.
constexpr const char* kStackVertexMain = R"(
noperspective out vec2 vSourceUv[LAYERS];
void main() {
    vec2 model = modelCorner(gl_VertexID);
    vec4 clip = u.transform * vec4(model, 0.0, 1.0);
    for (int i = 0; i < LAYERS; ++i) {
        vec2 uv = texCoord(model);
        float flip = u.params[i].w;
        if (mod(flip, 2.0) >= 0.5) uv.x = 1.0 - uv.x;
        if (flip >= 1.5) uv.y = 1.0 - uv.y;
        vSourceUv[i] = u.crop[i].zw + uv * u.crop[i].xy;
    }
    gl_Position = targetPosition(clip);
}
)";

}  // namespace

// `layers` must be at least 1, as it sizes an array, and equal to the count given to
// `stackFragment`, or the two stages' `vSourceUv` arrays differ and the program does not link.
std::string QuadShaderSources::stackVertex(int layers) {
    return std::string(kVersion) + cellsDefine() + "#define LAYERS " + std::to_string(layers) +
           "\n" + stackBlock() + kModelSquare + kStackVertexMain;
}

// Samplers can be indexed by constants only: one line per layer, bottom first.
std::string QuadShaderSources::stackFragment(int layers) {
    std::string source = std::string(kVersion) + stackBlock() + "noperspective in vec2 vSourceUv[" +
                         std::to_string(layers) + "];\nout vec4 fragColour;\n";
    for (int i = 0; i < layers; ++i)
        source += "uniform sampler2D layer" + std::to_string(i) + ";\n";
    // Blending starts from `below` rather than from the target. If its alpha is 1, the result's
    // alpha stays 1 whatever the layers hold, which is what allows writing without blending.
    source += "void main() {\n    vec4 colour = u.below;\n    vec4 over;\n";
    // The texels are premultiplied, so opacity scales all four channels. A texel (0.8, 0, 0, 1) at
    // opacity 0.5 becomes (0.4, 0, 0, 0.5), and over opaque black gives (0.4, 0, 0, 1).
    for (int i = 0; i < layers; ++i) {
        const std::string n = std::to_string(i);
        source += "    over = texture(layer" + n + ", vSourceUv[" + n + "]) * u.params[" + n +
                  "].x;\n    colour = over + colour * (1.0 - over.a);\n";
    }
    return source + "    fragColour = colour;\n}\n";
}

// Each switch is written out even when it is 0, because the sources test them with #if, where GLSL
// does not take an undefined name as 0.
std::string QuadShaderSources::defines(const QuadVariant& variant) {
    return cellsDefine() + "#define KEY_MODE " + std::to_string(variant.keyMode) +
           "\n#define SHAPED " + std::to_string(variant.shaped ? 1 : 0) + "\n#define MASKED " +
           std::to_string(variant.masked ? 1 : 0) + "\n#define PINNED " +
           std::to_string(variant.pinned ? 1 : 0) + "\n#define SHADOW " +
           std::to_string(variant.shadow) + "\n#define LAYER " + (variant.layer ? "1" : "0") + "\n";
}

std::string QuadShaderSources::quadVertex(const QuadVariant& variant) {
    return std::string(kVersion) + defines(variant) + kQuadBlock + kModelSquare + kSourceCoord +
           kQuadVertexMain;
}

// Leaves out the model square, whose `cells` array only the vertex stage needs. The source
// coordinate function is here for the pinned form, which must divide by the interpolated weight
// before it can flip and crop.
std::string QuadShaderSources::quadFragment(const QuadVariant& variant) {
    return std::string(kVersion) + defines(variant) + kQuadBlock + kSourceCoord + kRoundedBox +
           kQuadFragmentMain;
}

// Takes the shader's array size from the constant that C++ code uses, so the two limits cannot
// drift apart.
std::string QuadShaderSources::cellsDefine() {
    return "#define MAX_CELLS " + std::to_string(kMaxCells) + "\n";
}

std::string QuadShaderSources::decorationVertex() {
    return std::string(kVersion) + cellsDefine() + kShadowBlock + kModelSquare +
           kDecorationVertexMain;
}

// Both forms declare the same block and pair with the same vertex source, so one filled
// ShadowUniforms serves either.
std::string QuadShaderSources::shadowFragment(bool flat) {
    return std::string(kVersion) + "#define FLAT " + (flat ? "1" : "0") + "\n" + kShadowBlock +
           kRoundedBox + kShadowFragmentMain;
}

}  // namespace qm
