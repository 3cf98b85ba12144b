#pragma once
// The active ragdoll's follow camera, orbited by the mouse. Before the first frame it locks and
// hides the cursor and takes the main camera. Every frame the smoothed "Mouse X" and "Mouse Y" axes
// turn the orbit (currentY kept within [minAngle, maxAngle]) and Escape quits the application;
// every physics step the camera moves a `smoothness` share of the way to its place on the orbit,
// `distance` behind and one unit above `player`, and looks at `player` + `positionOffset`.
#include "engine/core/Reflect.h"
#include "engine/ui/Camera.h"

namespace kw {

class CameraController : public Behaviour {
public:
    KW_COMPONENT(CameraController, Behaviour)
    static constexpr const char* kQuitKey = "escape";

    Ref<Transform> player;      // the body part followed
    vec3 positionOffset{0};     // of the look-at point from player
    float distance = 10;        // orbit distance behind the target
    float rotateSpeed = 5;      // degrees of orbit per unit of mouse axis
    float smoothness = 0.25f;   // share of the remaining way moved each physics step
    float minAngle = -45;       // degrees: clamp of currentY
    float maxAngle = -10;
    Ref<Camera> cam;            // the main camera, found at start
    float currentX = 0, currentY = 0;  // accumulated orbit angles, degrees

    void Start() override;
    void Update() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<CameraController>& t);
};

}  // namespace kw
