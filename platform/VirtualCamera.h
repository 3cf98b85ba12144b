#pragma once
// A virtual camera: a pose the main camera can take. With a follow target it is a third-person
// rig that sits behind the target at `cameraDistance`, turned with the target's yaw and pitch
// (roll is ignored) and looking along the target's forward:
//
//   shoulder = target + yaw * (shoulderOffset, x mirrored by cameraSide)
//   hand     = shoulder + yaw and pitch * (0, verticalArmLength, 0)
//   camera   = hand - yaw and pitch * (0, 0, cameraDistance)
//
// The point the rig tracks lags behind the target per axis of the rig's own frame (x right,
// y up, z forward): `damping` is the time in seconds after which 1% of a sudden move is still
// left to cover; 0 on an axis keeps that axis rigid (the rotation always follows at once).
// Damping runs on the scaled frame time, so a damped axis holds still at time scale 0 while a
// rigid one keeps tracking.
//
// Camera collision: when `cameraCollisionFilter` names any layer, a sphere of `cameraRadius` is
// cast from the hand point toward the desired position against those layers (triggers ignored),
// and the camera stops in front of the first hit. Keep the target's own layer out of the mask.
//
// Without a follow target the rig's pose is its own transform. With one, the rig writes the pose
// it computes to its own transform, so anything that faces "the camera rig" faces the view.
//
// The enabled rig with the highest priority drives the main camera (ties: the one enabled last);
// see CameraBrain.
#include <vector>

#include "engine/core/Reflect.h"

namespace kw {

struct CameraPose {
    vec3 position{0, 0, 0};
    quat rotation{1, 0, 0, 0};
    float fieldOfView = 60;
};

class VirtualCamera : public Behaviour {
public:
    KW_COMPONENT(VirtualCamera, Behaviour)
    static void Reflect(TypeBuilder<VirtualCamera>& t);

    Ref<Transform> follow;
    int priority = 10;
    float fieldOfView = 60;  // vertical, degrees; given to the main camera's Camera

    // Third-person follow body.
    float cameraDistance = 2;
    vec3 shoulderOffset{0.5f, -0.4f, 0};
    float verticalArmLength = 0.4f;
    float cameraSide = 1;                // 0 = the shoulder offset mirrored to the left, 1 = as given, 0.5 = centred
    vec3 damping{0.1f, 0.5f, 0.3f};      // seconds per axis (right, up, forward); 0 = rigid
    uint32_t cameraCollisionFilter = 0;  // layer mask; 0 = no camera collision
    float cameraRadius = 0.2f;

    // Moves the rig on by dt scaled seconds and returns its pose. Called by the brain once per
    // frame for every enabled rig, so a rig that is not shown stays current too.
    const CameraPose& UpdatePose(float dt);
    const CameraPose& pose() const { return pose_; }
    // Forgets the damping lag: the next update places the rig exactly.
    void SnapToTarget() { tracking_ = false; }

    // Enabled rigs of a world in the order they were enabled (out is cleared first).
    static void EnabledRigs(const World& world, std::vector<VirtualCamera*>& out);
    // The rig that should drive the camera: highest priority, ties to the one enabled last.
    static VirtualCamera* Best(const World& world);

    void OnEnable() override;
    void OnDisable() override;

private:
    CameraPose pose_;
    vec3 trackedPoint_{0, 0, 0};
    bool tracking_ = false;
};

// Registers VirtualCamera and CameraBrain for scenes and templates.
void RegisterCameraRigTypes();

}  // namespace kw
