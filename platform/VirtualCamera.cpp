/*
 * Computes a follow rig's pose and picks which rig leads. UpdatePose takes yaw and pitch from the
 * target, lets a tracked point lag behind it, adds the shoulder and arm offsets, pulls back by the
 * camera distance and shortens that on a collision; the result goes to both pose_ and the rig's
 * transform. While tracking_ is false the next update starts at the target without lag. OnEnable
 * and OnDisable maintain the world's list of enabled rigs that EnabledRigs and Best read.
 */
#include "platform/VirtualCamera.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/CameraBrain.h"

namespace kw {
namespace {

// The share of the remaining way covered in dt seconds when `seconds` leaves 1% of it.
float DampFraction(float seconds, float dt) {
    // Tested before dt, so an undamped axis covers the whole way even in a frame of zero length.
    if (!(seconds > 0)) return 1;
    if (!(dt > 0)) return 0;
    // With seconds = 0.5 and dt = 0.25 this is 1 - 0.01^0.5 = 0.9. Two such steps leave 0.1 * 0.1
    // = 1%, the same as one step of 0.5, so the lag does not depend on the frame rate.
    return 1 - std::pow(0.01f, dt / seconds);
}

}  // namespace

void VirtualCamera::Reflect(TypeBuilder<VirtualCamera>& t) {
    t.Field("follow", &VirtualCamera::follow)
        .Field("priority", &VirtualCamera::priority)
        .Field("fieldOfView", &VirtualCamera::fieldOfView)
        .Field("cameraDistance", &VirtualCamera::cameraDistance)
        .Field("shoulderOffset", &VirtualCamera::shoulderOffset)
        .Field("verticalArmLength", &VirtualCamera::verticalArmLength)
        .Field("cameraSide", &VirtualCamera::cameraSide)
        .Field("damping", &VirtualCamera::damping)
        .Field("cameraCollisionFilter", &VirtualCamera::cameraCollisionFilter)
        .Field("cameraRadius", &VirtualCamera::cameraRadius)
        .Method("SnapToTarget", &VirtualCamera::SnapToTarget);
}

const CameraPose& VirtualCamera::UpdatePose(float dt) {
    pose_.fieldOfView = fieldOfView;
    Transform* target = follow.Get();
    if (!target) {
        // The follow branch writes the rig's own transform, so a rig that loses its target holds
        // its last pose until something else moves it.
        pose_.position = transform().position();
        pose_.rotation = transform().rotation();
        tracking_ = false;
        return pose_;
    }

    vec3 euler = EulerAngles(target->rotation());
    // The shoulder offset turns with yaw alone, so pitching does not tilt it; the arm and the
    // pull-back use the full view rotation.
    quat yaw = Euler(0, euler.y, 0);
    quat view = Euler(euler.x, euler.y, 0);

    // The tracked point lags per axis of the rig's frame.
    vec3 goal = target->position();
    if (!tracking_) {
        trackedPoint_ = goal;
        tracking_ = true;
    } else {
        // The remaining way is turned into the rig's frame so that damping.x, y and z act on
        // right, up and forward, then turned back to world space.
        vec3 local = glm::inverse(view) * (goal - trackedPoint_);
        for (int i = 0; i < 3; ++i) local[i] *= DampFraction(damping[i], dt);
        trackedPoint_ += view * local;
    }

    vec3 shoulder = shoulderOffset;
    // cameraSide 0, 0.5 and 1 scale x by -1, 0 and 1: an offset of 0.5 becomes -0.5, 0 or 0.5.
    shoulder.x *= LerpUnclamped(-1.0f, 1.0f, Clamp01(cameraSide));
    vec3 hand = trackedPoint_ + yaw * shoulder + view * vec3(0, verticalArmLength, 0);
    vec3 back = view * vec3(0, 0, -std::max(0.0f, cameraDistance));
    vec3 position = hand + back;

    if (cameraCollisionFilter != 0) {
        if (PhysicsWorld* physics = PhysicsWorld::Of(world())) {
            // Also the divisor that makes `back` a unit direction, so a distance near zero skips
            // the cast.
            float length = glm::length(back);
            RaycastHit hit;
            if (length > 1e-5f && physics->SphereCast(hand, std::max(0.0f, cameraRadius), back / length, hit, length,
                                                      cameraCollisionFilter, QueryTriggers::Ignore))
                position = hand + back / length * hit.distance;
        }
    }

    pose_.position = position;
    pose_.rotation = view;
    transform().SetPositionAndRotation(position, view);
    return pose_;
}

void VirtualCamera::EnabledRigs(const World& world, std::vector<VirtualCamera*>& out) {
    out.clear();
    for (VirtualCamera* rig : world.enabled<VirtualCamera>().items())
        if (rig->isActiveAndEnabled()) out.push_back(rig);
}

VirtualCamera* VirtualCamera::Best(const World& world) {
    VirtualCamera* best = nullptr;
    for (VirtualCamera* rig : world.enabled<VirtualCamera>().items()) {
        if (!rig->isActiveAndEnabled()) continue;
        // Relies on the list being in enabling order: with priorities 10, 20, 20 the third rig
        // wins.
        if (!best || rig->priority >= best->priority) best = rig;  // later in the list wins ties
    }
    return best;
}

void VirtualCamera::OnEnable() {
    world().enabled<VirtualCamera>().Add(*this);
    // Drops the tracked point of an earlier activation, so the rig does not glide in from a stale
    // place.
    tracking_ = false;
}

void VirtualCamera::OnDisable() { world().enabled<VirtualCamera>().Remove(*this); }

void RegisterCameraRigTypes() {
    Registry& r = Registry::Get();
    r.Of<VirtualCamera>();
    r.Of<CameraBrain>();
}

}  // namespace kw
