#include "game/ragdoll/AnimationController.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"

namespace kw {

void AnimationController::Reflect(TypeBuilder<AnimationController>& t) {
    t.Field("invertRotation", &AnimationController::invertRotation)
        .RequiredField("thisJoint", &AnimationController::thisJoint)
        .RequiredField("animationTarget", &AnimationController::animationTarget);
}

quat JointFrame(vec3 axis, vec3 secondaryAxis) {
    const vec3 x = glm::length(axis) > 1e-6f ? glm::normalize(axis) : vec3(1, 0, 0);
    vec3 y = secondaryAxis - x * glm::dot(x, secondaryAxis);
    if (glm::length(y) < 1e-6f) y = glm::cross(std::abs(x.y) < 0.9f ? vec3(0, 1, 0) : vec3(1, 0, 0), x);
    y = glm::normalize(y);
    return glm::quat_cast(glm::mat3(x, y, glm::cross(x, y)));
}

quat JointTargetFromBone(quat boneLocal, quat startInverse, quat jointFrame) {
    // With the part resting at the bone's start S, the turn q = L S^-1 (parent axes) puts it at q S = L;
    // in the part's axes that is S^-1 q S = S^-1 L, and in the joint's frame J^-1 S^-1 L J.
    return glm::normalize(glm::inverse(jointFrame) * startInverse * boneLocal * jointFrame);
}

void AnimationController::Start() {
    if (animationTarget) Rotation = glm::inverse(animationTarget->localRotation());
}

void AnimationController::LateUpdate() {
    if (!thisJoint || !animationTarget) return;
    ConfigurableJoint& joint = *thisJoint;
    const quat q = JointTargetFromBone(animationTarget->localRotation(), Rotation,
                                       JointFrame(joint.axis, joint.secondaryAxis));
    joint.targetRotation = invertRotation ? glm::inverse(q) : q;
}

}  // namespace kw
