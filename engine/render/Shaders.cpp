/*
 * Defines shader source text as string constants, in vertex and fragment pairs for lit instanced
 * meshes, their shadow pass, the sky, particles and lines. Within a pair, the out variables of the
 * vertex stage must match the in variables of the fragment stage by name and type, since linking
 * joins them that way. The two macros are string literals that the compiler joins with their
 * neighbours, so the passes that share the fog or the instance matrix share one text of it.
 */
#include "engine/render/Shaders.h"

namespace kw::shaders {

// Linear fog by distance from the camera: uFog = (start, end, on).
#define KW_FOG_GLSL                                                   \
    "uniform vec3 uFog;\n"                                            \
    "uniform vec3 uFogColor;\n"                                       \
    "vec3 ApplyFog(vec3 color, float distance) {\n"                   \
    "    if (uFog.z < 0.5) return color;\n"                           \
    "    float span = max(uFog.y - uFog.x, 0.0001);\n"                \
    "    float keep = clamp((uFog.y - distance) / span, 0.0, 1.0);\n" \
    "    return mix(uFogColor, color, keep);\n"                       \
    "}\n"

// A mesh vertex's position and its instance's model matrix, shared by the lit and the shadow pass.
#define KW_MESH_INSTANCE_GLSL                   \
    "layout(location = 0) in vec3 aPosition;\n" \
    "layout(location = 3) in vec4 iModel0;\n"   \
    "layout(location = 4) in vec4 iModel1;\n"   \
    "layout(location = 5) in vec4 iModel2;\n"   \
    "layout(location = 6) in vec4 iModel3;\n"   \
    "uniform mat4 uViewProjection;\n"           \
    "mat4 Model() { return mat4(iModel0, iModel1, iModel2, iModel3); }\n"

// A normal goes through its own matrix rather than Model(), because an uneven scale would tilt it
// off the surface. It may leave here at any length; the fragment stage normalizes it after
// interpolation.
const char* const kMeshVertex = KW_MESH_INSTANCE_GLSL R"(
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in float iReceiveShadows;
out vec3 vWorld;
out vec3 vNormal;
out vec4 vColor;
out float vReceive;
void main() {
    vec4 world = Model() * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = mat3(iNormal0, iNormal1, iNormal2) * aNormal;
    vColor = aColor * iColor;
    vReceive = iReceiveShadows;
    gl_Position = uViewProjection * world;
}
)";

// uShadowMatrix must take world positions straight to 0..1 map coordinates, as no remapping from
// -1..1 follows; points outside the map count as lit. The normal offset shrinks from full at
// grazing light to half where the light is head on. Nine depth comparisons are averaged: if they
// sum to 6 at strength 0.5, the result is 1 - 0.5 * (1 - 0.667), about 0.83 of the light. uToLight
// must have unit length, because facing is a plain dot product.
const char* const kMeshFragment =
    "in vec3 vWorld;\n"
    "in vec3 vNormal;\n"
    "in vec4 vColor;\n"
    "in float vReceive;\n"
    "uniform vec3 uToLight;\n"
    "uniform vec3 uLightColor;\n"
    "uniform vec3 uAmbient;\n"
    "uniform vec3 uCamera;\n"
    "uniform mat4 uShadowMatrix;\n"
    "uniform sampler2DShadow uShadowMap;\n"
    "uniform float uShadowStrength;\n"
    "uniform vec2 uShadowTexel;\n"
    "uniform float uShadowNormalOffset;\n" KW_FOG_GLSL R"(
out vec4 fragColor;
float Lit(vec3 normal, float facing) {
    if (uShadowStrength <= 0.0 || vReceive < 0.5) return 1.0;
    // Moving the lookup off the surface along its normal keeps a surface from shadowing itself.
    vec3 p = vWorld + normal * uShadowNormalOffset * (1.0 - 0.5 * facing);
    vec4 s = uShadowMatrix * vec4(p, 1.0);
    vec3 c = s.xyz / s.w;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float sum = 0.0;
    for (int y = -1; y <= 1; ++y)
        for (int x = -1; x <= 1; ++x)
            sum += texture(uShadowMap, vec3(c.xy + vec2(float(x), float(y)) * uShadowTexel, c.z));
    float lit = sum / 9.0;
    return 1.0 - uShadowStrength * (1.0 - lit);
}
void main() {
    vec3 n = normalize(vNormal);
    if (!gl_FrontFacing) n = -n;
    float facing = max(dot(n, uToLight), 0.0);
    float shadow = facing > 0.0 ? Lit(n, facing) : 1.0;
    vec3 light = uAmbient + uLightColor * facing * shadow;
    vec3 color = vColor.rgb * light;
    fragColor = vec4(ApplyFog(color, distance(vWorld, uCamera)), 1.0);
}
)";

// Uses the same Model() text as the lit pass, so both place an instance identically.
const char* const kShadowVertex = KW_MESH_INSTANCE_GLSL R"(
void main() {
    gl_Position = uViewProjection * (Model() * vec4(aPosition, 1.0));
}
)";

// An empty body is enough, because the depth written comes from the rasterized position.
const char* const kShadowFragment = R"(
void main() {}
)";

// One triangle over the whole screen; the gradient follows the direction each pixel looks in.
const char* const kSkyVertex = R"(
out vec2 vNdc;
void main() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// Unprojects the pixel on the near and far planes and takes the direction between the two points,
// each divided by its w first. The square root makes the gradient climb fast near the horizon: a
// dir.y of 0.25 is already half way to uSkyTop. Directions below the horizon clamp to uSkyBottom.
const char* const kSkyFragment = R"(
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uSkyTop;
uniform vec3 uSkyBottom;
out vec4 fragColor;
void main() {
    vec4 nearPoint = uInverseViewProjection * vec4(vNdc, -1.0, 1.0);
    vec4 farPoint = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(farPoint.xyz / farPoint.w - nearPoint.xyz / nearPoint.w);
    float t = sqrt(clamp(dir.y, 0.0, 1.0));
    fragColor = vec4(mix(uSkyBottom, uSkyTop, t), 1.0);
}
)";

// Builds a camera-facing quad without a corner buffer: vertex ids 0 to 3 give (-1,-1), (1,-1),
// (-1,1) and (1,1), the order of a triangle strip. iCenter.w is the full width, so a size of 2
// reaches 1 unit to each side when uRight and uUp have unit length.
const char* const kParticleVertex =
    "layout(location = 0) in vec4 iCenter;\n"
    "layout(location = 1) in vec4 iColor;\n"
    "uniform mat4 uViewProjection;\n"
    "uniform vec3 uRight;\n"
    "uniform vec3 uUp;\n"
    "uniform vec3 uCamera;\n"
    "out vec2 vCorner;\n"
    "out vec4 vColor;\n"
    "out float vDistance;\n"
    R"(
void main() {
    vec2 corner = vec2(float(gl_VertexID & 1), float((gl_VertexID >> 1) & 1)) * 2.0 - 1.0;
    vec3 world = iCenter.xyz + (uRight * corner.x + uUp * corner.y) * (0.5 * iCenter.w);
    vCorner = corner;
    vColor = iColor;
    vDistance = distance(world, uCamera);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)";

// Opacity is full up to radius 0.6, half at 0.8 and gone at 1, so the corners of the quad are
// discarded. Fog changes only the colour, which is not multiplied by alpha here.
const char* const kParticleFragment =
    "in vec2 vCorner;\n"
    "in vec4 vColor;\n"
    "in float vDistance;\n" KW_FOG_GLSL R"(
out vec4 fragColor;
void main() {
    // A round particle with a soft rim.
    float r = length(vCorner);
    float alpha = vColor.a * (1.0 - smoothstep(0.6, 1.0, r));
    if (alpha <= 0.004) discard;
    fragColor = vec4(ApplyFog(vColor.rgb, vDistance), alpha);
}
)";

// Positions are already in world space, so there is no model matrix.
const char* const kLineVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Lines take neither light nor fog.
const char* const kLineFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

#undef KW_FOG_GLSL
#undef KW_MESH_INSTANCE_GLSL

}  // namespace kw::shaders
