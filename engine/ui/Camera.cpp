/*
 * Keeps the world's list of enabled cameras and converts between world space, view space and
 * screen pixels. ScreenPointToRay and WorldToScreenPoint undo each other through the same
 * half-height and aspect arithmetic, so a change to one must be mirrored in the other and in
 * ProjectionMatrix.
 */
#include "engine/ui/Camera.h"

#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

namespace {

// NaN fails the comparison too, so each bad axis becomes 1 on its own and later divisions by the
// size stay finite.
vec2 SafeScreen(vec2 s) {
    return vec2(s.x >= 1 && std::isfinite(s.x) ? s.x : 1.0f, s.y >= 1 && std::isfinite(s.y) ? s.y : 1.0f);
}

}  // namespace

void Camera::Reflect(TypeBuilder<Camera>& t) {
    t.Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("clearColor", &Camera::clearColor)
        .Field("targetTexture", &Camera::targetTexture)
        .Field("targetTextureSize", &Camera::targetTextureSize)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask);
}

void Camera::OnEnable() { world().enabled<Camera>().Add(*this); }
void Camera::OnDisable() { world().enabled<Camera>().Remove(*this); }

Camera* Camera::Main(const World& world) {
    for (Camera* c : world.enabled<Camera>().items())
        if (c->isActiveAndEnabled() && c->object().CompareTag("MainCamera")) return c;
    return nullptr;
}

void Camera::Enabled(const World& world, std::vector<Camera*>& out) {
    out.clear();
    for (Camera* c : world.enabled<Camera>().items())
        if (c->isActiveAndEnabled()) out.push_back(c);
}

mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    // Rigid inverse of the camera's placement; scale does not change what a camera sees.
    glm::mat3 r = glm::mat3_cast(t.rotation());
    // The transpose of a rotation matrix is its inverse, which also turns the negated position
    // into view space below.
    glm::mat3 inv = glm::transpose(r);
    mat4 view(inv);
    view[3] = vec4(-(inv * t.position()), 1.0f);
    return view;
}

mat4 Camera::ProjectionMatrix(float aspect) const {
    aspect = aspect > 1e-6f && std::isfinite(aspect) ? aspect : 1.0f;
    float n = std::max(nearClipPlane, 1e-4f);
    // Keeps the far plane beyond the near one, or the depth range would be empty: near 0.3 with
    // far 0.1 gives far 0.3003.
    float f = std::max(farClipPlane, n * 1.001f);
    if (orthographic) {
        float h = std::max(orthographicSize, 1e-4f), w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, n, f);
    }
    return glm::perspectiveLH_NO(Radians(std::clamp(fieldOfView, 0.01f, 179.0f)), aspect, n, f);
}

Ray Camera::ScreenPointToRay(vec2 screenPoint, vec2 screenSize) const {
    vec2 s = SafeScreen(screenSize);
    // Maps pixels to -1..1 on both axes: on an 800x600 screen (600, 300) becomes (0.5, 0).
    vec2 ndc = screenPoint / s * 2.0f - vec2(1.0f);
    float aspect = s.x / s.y;
    const Transform& t = transform();
    quat r = t.rotation();
    Ray ray;
    if (orthographic) {
        ray.direction = r * kForward;
        ray.origin =
            t.position() + r * vec3(ndc.x * orthographicSize * aspect, ndc.y * orthographicSize, nearClipPlane);
        return ray;
    }
    float halfHeight = std::tan(Radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
    // A point at depth 1, left unnormalised so that scaling it by nearClipPlane below lands
    // exactly on the near plane.
    vec3 local(ndc.x * halfHeight * aspect, ndc.y * halfHeight, 1.0f);
    ray.direction = glm::normalize(r * local);
    ray.origin = t.position() + r * (local * nearClipPlane);
    return ray;
}

vec3 Camera::WorldToScreenPoint(vec3 worldPoint, vec2 screenSize) const {
    vec2 s = SafeScreen(screenSize);
    float aspect = s.x / s.y;
    const Transform& t = transform();
    vec3 local = glm::inverse(t.rotation()) * (worldPoint - t.position());
    vec2 ndc;
    if (orthographic) {
        ndc = vec2(local.x / (orthographicSize * aspect), local.y / orthographicSize);
    } else {
        float halfHeight = std::tan(Radians(std::clamp(fieldOfView, 0.01f, 179.0f)) * 0.5f);
        // Keeps the division finite for a point in the camera's own plane. A point behind keeps
        // its negative depth, so its x and y come out mirrored and callers must check z.
        float depth = std::abs(local.z) > 1e-9f ? local.z : 1e-9f;
        ndc = vec2(local.x / (depth * halfHeight * aspect), local.y / (depth * halfHeight));
    }
    vec2 screen = (ndc + vec2(1.0f)) * 0.5f * s;
    return vec3(screen, local.z);
}

}  // namespace kw
