#include "render/QuadShaderSources.h"

namespace qm {

namespace {

constexpr const char* kVersion = "#version 330 core\n";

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
} u;
)";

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
constexpr const char* kModelSquare = R"(
const vec2 kCorners[4] = vec2[4](vec2(-1.0, 1.0), vec2(1.0, 1.0), vec2(1.0, -1.0), vec2(-1.0, -1.0));
const vec2 kTexCoords[4] = vec2[4](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
const int kIndices[6] = int[6](0, 1, 2, 0, 2, 3);
vec4 targetPosition(vec4 clip) { return vec4(clip.x, -clip.y, clip.z, clip.w); }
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

constexpr const char* kQuadVertexMain = R"(
noperspective out vec3 vQuadUvq;
out vec2 vCanvas;
void main() {
    int corner = kIndices[gl_VertexID];
    vec4 clip;
    float weight = 1.0;
    if (u.key.w > 0.5) {
        vec2 pins[4] = vec2[4](u.pinTop.xy, u.pinTop.zw, u.pinBottom.xy, u.pinBottom.zw);
        clip = vec4(pins[corner], 0.0, 1.0);
        weight = u.pinWeights[corner];
    } else {
        clip = u.transform * vec4(kCorners[corner], 0.0, 1.0);
    }
    vQuadUvq = vec3(kTexCoords[corner] * weight, weight);
    vCanvas = vec2(clip.x * 0.5 + 0.5, 0.5 - clip.y * 0.5);
    gl_Position = targetPosition(clip);
}
)";

constexpr const char* kQuadFragmentMain = R"(
uniform sampler2D colourTexture;
uniform sampler2D matteTexture;
uniform sampler2D polygonMask;
noperspective in vec3 vQuadUvq;
in vec2 vCanvas;
out vec4 fragColour;

vec2 chroma(vec3 c) {
    return vec2(dot(c, vec3(-0.168736, -0.331264, 0.5)), dot(c, vec3(0.5, -0.418688, -0.081312)));
}

void main() {
    vec2 uv = vQuadUvq.xy / vQuadUvq.z;
    float flip = u.params.w;
    vec2 sampleUv = uv;
    if (mod(flip, 2.0) >= 0.5) sampleUv.x = 1.0 - sampleUv.x;
    if (flip >= 1.5) sampleUv.y = 1.0 - sampleUv.y;
    vec2 sourceUv = u.crop.zw + sampleUv * u.crop.xy;
    vec4 colour = texture(colourTexture, sourceUv);

    int keyMode = int(u.key.x + 0.5);
    float threshold = u.key.y;
    float softness = max(u.key.z, 1.0 / 255.0);
    if (keyMode == 1) {
        vec3 straight = colour.a > 0.0 ? colour.rgb / colour.a : vec3(0.0);
        float distanceToKey = distance(chroma(straight), chroma(u.keyColor.rgb));
        colour *= smoothstep(threshold, threshold + softness, distanceToKey);
    } else if (keyMode == 2) {
        colour *= smoothstep(threshold, threshold + softness, texture(matteTexture, sourceUv).r);
    }

    float aspect = u.params.z;
    vec2 p = (uv - 0.5) * vec2(aspect, 1.0);
    float d = roundedBoxDistance(p, vec2(0.5 * aspect, 0.5), u.cornerRadii);
    float aa = max(fwidth(d), 1e-6);
    float coverage = clamp(0.5 - d / aa, 0.0, 1.0);

    float borderWidth = u.params.y;
    if (borderWidth > 0.0) {
        vec4 border = vec4(u.borderColor.rgb * u.borderColor.a, u.borderColor.a);
        float inner = clamp(0.5 - (d + borderWidth) / aa, 0.0, 1.0);
        colour = mix(border + colour * (1.0 - border.a), colour, inner);
    }

    int maskMode = int(u.mask.x + 0.5);
    if (maskMode != 0) {
        float inside = texture(polygonMask, vCanvas).r;
        colour *= maskMode == 1 ? 1.0 - inside : inside;
    }
    fragColour = colour * (coverage * clamp(u.params.x, 0.0, 1.0));
}
)";

constexpr const char* kDecorationVertexMain = R"(
out vec2 vLocal;
void main() {
    vec2 corner = kCorners[kIndices[gl_VertexID]];
    float aspect = u.shape.x;
    float pad = u.shape.z;
    // In units of the layer quad's height from its centre, y downward.
    vLocal = vec2(corner.x * (0.5 * aspect + pad), -corner.y * (0.5 + pad));
    gl_Position = targetPosition(u.transform * vec4(corner, 0.0, 1.0));
}
)";

constexpr const char* kShadowFragmentMain = R"(
in vec2 vLocal;
out vec4 fragColour;
void main() {
    float aspect = u.shape.x;
    float radius = u.shape.y;
    vec2 offset = vec2(u.offset.x, -u.offset.y);
    float d = roundedBoxDistance(vLocal - offset, vec2(0.5 * aspect, 0.5), u.cornerRadii);
    fragColour = vec4(0.0, 0.0, 0.0, u.color.a * (1.0 - smoothstep(-radius, radius, d)));
}
)";

}  // namespace

std::string QuadShaderSources::quadVertex() {
    return std::string(kVersion) + kQuadBlock + kModelSquare + kQuadVertexMain;
}

std::string QuadShaderSources::quadFragment() {
    return std::string(kVersion) + kQuadBlock + kRoundedBox + kQuadFragmentMain;
}

std::string QuadShaderSources::decorationVertex() {
    return std::string(kVersion) + kShadowBlock + kModelSquare + kDecorationVertexMain;
}

std::string QuadShaderSources::shadowFragment() {
    return std::string(kVersion) + kShadowBlock + kRoundedBox + kShadowFragmentMain;
}

}  // namespace qm
