/*
 * Holds the GLSL text of the two stages that Text3DRenderer links into one program. The vertex
 * stage hands world-space positions and normals to the fragment stage, which does the lighting
 * there. Uniform names and attribute locations have to match what the renderer sets.
 */
#include "sources/Text3DShaderSources.h"

namespace qm {

// The world position is computed once and used twice, for the lighting and for the projection.
const char* const kText3DVertexSource = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 model;
uniform mat4 viewProjection;
uniform mat3 normalMatrix;
out vec3 worldPosition;
out vec3 worldNormal;
void main() {
    vec4 world = model * vec4(position, 1.0);
    worldPosition = world.xyz;
    worldNormal = normalMatrix * normal;
    gl_Position = viewProjection * world;
}
)";

const char* const kText3DFragmentSource = R"(#version 330 core
in vec3 worldPosition;
in vec3 worldNormal;
uniform vec3 cameraPosition;
uniform vec4 baseColor;  // sRGB, straight alpha
uniform float metalness;
uniform float roughness;
uniform float ambient;
uniform vec3 lightDirections[2];  // the way each light shines
uniform float lightIntensities[2];
out vec4 fragColor;
const float PI = 3.14159265;

void main() {
    vec3 N = normalize(worldNormal);
    vec3 V = normalize(cameraPosition - worldPosition);
    if (dot(N, V) < 0.0) N = -N;
    vec3 albedo = pow(baseColor.rgb, vec3(2.2));
    vec3 F0 = mix(vec3(0.04), albedo, metalness);
    float a = max(roughness * roughness, 0.002);
    float a2 = a * a;
    float k = (roughness + 1.0) * (roughness + 1.0) / 8.0;
    float NdotV = max(dot(N, V), 1e-4);
    vec3 color = ambient * (albedo * (1.0 - metalness) + F0);
    for (int i = 0; i < 2; ++i) {
        vec3 L = -lightDirections[i];
        float NdotL = dot(N, L);
        if (NdotL <= 0.0) continue;
        vec3 H = normalize(L + V);
        float NdotH = max(dot(N, H), 0.0);
        float d = NdotH * NdotH * (a2 - 1.0) + 1.0;
        float D = a2 / (PI * d * d);
        float G = (NdotV / (NdotV * (1.0 - k) + k)) * (NdotL / (NdotL * (1.0 - k) + k));
        vec3 F = F0 + (1.0 - F0) * pow(1.0 - max(dot(V, H), 0.0), 5.0);
        vec3 specular = D * G * F / (4.0 * NdotV * NdotL + 1e-4);
        vec3 diffuse = (vec3(1.0) - F) * (1.0 - metalness) * albedo;
        color += (diffuse + specular * PI) * lightIntensities[i] * NdotL;
    }
    vec3 srgb = pow(clamp(color, 0.0, 1.0), vec3(1.0 / 2.2));
    fragColor = vec4(srgb * baseColor.a, baseColor.a);
}
)";

}  // namespace qm
