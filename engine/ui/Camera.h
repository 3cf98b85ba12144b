#pragma once
// A viewpoint into the world: the projection the event system needs to turn a screen point into a
// ray (for pointer presses on 3D colliders and on world-space canvases). It looks along its
// transform's +Z with +Y up; the screen's origin is its lower-left corner.
//
// The main camera is the first enabled camera on an active object tagged "MainCamera".
//
// A camera with a targetTexture draws into the render texture of that name (targetTextureSize
// pixels) instead of the screen; render-texture cameras draw before the screen, in depth order
// (lower first). cullingMask is a bit mask of the layers the camera draws (-1: all).
#include <vector>

#include "engine/core/Reflect.h"

namespace kw {

struct Ray {
    vec3 origin{0, 0, 0};
    vec3 direction{0, 0, 1};  // unit length
};

class Camera : public Behaviour {
public:
    KW_COMPONENT(Camera, Behaviour)
    static void Reflect(TypeBuilder<Camera>& t);

    float fieldOfView = 60;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    bool orthographic = false;
    float orthographicSize = 5;                   // half the view's height, world units
    Color clearColor{0.19f, 0.30f, 0.47f, 1.0f};  // what the frame starts from
    std::string targetTexture;                    // empty: the screen
    vec2 targetTextureSize{256, 256};             // pixels
    float depth = 0;                              // order among render-texture cameras
    int cullingMask = -1;                         // layers drawn

    static Camera* Main(const World& world);
    // The enabled cameras of the world on active objects, in the order they were enabled.
    static void Enabled(const World& world, std::vector<Camera*>& out);

    bool Draws(int layer) const { return (uint32_t(cullingMask) >> (uint32_t(layer) & 31u)) & 1u; }
    // World to view space: the camera at the origin looking along +Z, +Y up (left-handed).
    mat4 ViewMatrix() const;
    // View space to OpenGL clip space for a view of this aspect ratio (width over height). This is
    // where the left-handed view meets OpenGL's conventions: depth -1 at the near plane, 1 at the far.
    mat4 ProjectionMatrix(float aspect) const;

    // The ray from the near plane through a screen point, for a screen of screenSize pixels.
    Ray ScreenPointToRay(vec2 screenPoint, vec2 screenSize) const;
    // A world point's screen position (pixels, origin bottom-left) and, in z, its distance in front
    // of the camera (negative behind it).
    vec3 WorldToScreenPoint(vec3 worldPoint, vec2 screenSize) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace kw
