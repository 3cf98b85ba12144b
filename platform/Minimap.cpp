/*
 * Keeps a top-down camera, the image showing its texture and a heading marker in step with the
 * target. Awake finds or creates the camera; Apply does the rest and runs on enabling, on
 * SetTarget while active and in each LateUpdate, so public fields changed directly take effect
 * without setters. Camera and image are linked only through the texture name.
 */
#include "platform/Minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "platform/ShineEffect.h"

namespace kw {

namespace {
constexpr std::string_view kRenderTexturePrefix = "rendertexture:";
constexpr float kFarBeyondTarget = 500;  // metres below the target the map still shows
}  // namespace

void Minimap::Reflect(TypeBuilder<Minimap>& t) {
    t.Field("target", &Minimap::target)
        .Field("height", &Minimap::height)
        .Field("viewSize", &Minimap::viewSize)
        .Field("image", &Minimap::image)
        .Field("marker", &Minimap::marker)
        .Field("textureName", &Minimap::textureName)
        .Field("textureSize", &Minimap::textureSize)
        .Field("backgroundColor", &Minimap::backgroundColor)
        .Field("cullingMask", &Minimap::cullingMask);
}

// atan2(x, z) grows clockwise from north, while a positive turn about the canvas Z axis is
// counterclockwise, hence the minus: a target facing +X has heading 90 and gives -90.
float Minimap::MarkerAngle(const quat& targetRotation) {
    const vec3 f = targetRotation * kForward;
    // With almost no horizontal part, atan2 would follow rounding noise. Pitching down tips the
    // target's top towards its heading and pitching up tips it away, so the up vector is negated
    // in the second case.
    if (std::abs(f.x) < 1e-6f && std::abs(f.z) < 1e-6f) {
        // Looking straight up or down: the heading is where the top of the target points.
        const vec3 u = targetRotation * (f.y < 0 ? kUp : -kUp);
        return -Degrees(std::atan2(u.x, u.z));
    }
    return -Degrees(std::atan2(f.x, f.z));
}

void Minimap::SetTarget(Transform* newTarget) {
    target = newTarget;
    // An inactive widget needs nothing here, because OnEnable applies the new target.
    if (isActiveAndEnabled()) Apply();
}

void Minimap::Awake() {
    // A child camera of this name is reused, so an object that already carries one does not gain a
    // second.
    for (Transform* child : transform().children())
        if (child->object().name() == kCameraName)
            if (Camera* c = child->object().GetComponent<Camera>()) camera_ = c;
    if (!camera_) {
        Object& o = world().CreateObject(kCameraName, &transform());
        camera_ = &o.AddComponent<Camera>();
    }
}

void Minimap::OnEnable() { Apply(); }

void Minimap::LateUpdate() { Apply(); }

void Minimap::Apply() {
    if (Camera* c = camera_.Get()) {
        c->orthographic = true;
        c->orthographicSize = std::isfinite(viewSize) && viewSize > 0 ? viewSize : 1.0f;
        c->clearColor = backgroundColor;
        c->cullingMask = cullingMask;
        c->nearClipPlane = 0.3f;
        // A height that is not finite or is below 1 becomes 1, which keeps the target beyond the
        // near plane at 0.3.
        const float h = std::isfinite(height) ? std::max(height, 1.0f) : 1.0f;
        c->farClipPlane = h + kFarBeyondTarget;
        const float size = float(std::clamp(textureSize, 1, 4096));
        c->targetTextureSize = vec2(size, size);
        if (c->targetTexture != textureName) c->targetTexture = textureName;
        Transform& ct = c->transform();
        // Straight down, north (+Z) at the top of the picture.
        const quat down = Euler(90, 0, 0);
        // Without a target the camera keeps its position but is still turned to face down.
        if (const Transform* t = target.Get())
            ct.SetPositionAndRotation(t->position() + kUp * h, down);
        else if (ct.rotation() != down)
            ct.SetRotation(down);
    }
    if (Image* i = image.Get()) {
        const std::string_view sprite = i->sprite;
        // Compares length, prefix and name piecewise, so the joined string is built only when the
        // sprite differs: "rendertexture:" and "minimap" must add up to 14 + 7 = 21 characters.
        if (sprite.size() != kRenderTexturePrefix.size() + textureName.size() ||
            !sprite.starts_with(kRenderTexturePrefix) || sprite.substr(kRenderTexturePrefix.size()) != textureName)
            i->sprite = std::string(kRenderTexturePrefix) + textureName;
    }
    if (const Transform* t = target.Get())
        if (RectTransform* m = marker.Get()) {
            const quat turn = Euler(0, 0, MarkerAngle(t->rotation()));
            if (m->transform().localRotation() != turn) m->transform().SetLocalRotation(turn);
        }
}

void RegisterUiWidgetTypes() {
    Registry& r = Registry::Get();
    r.Of<Minimap>();
    r.Of<ShineEffect>();
}

}  // namespace kw
