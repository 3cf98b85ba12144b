#pragma once
// On a ragdoll joint: copies the pose of its counterpart bone in the animated skeleton into the
// joint's target rotation after every frame's updates, so the part follows the animation as far
// as its drive is strong enough.
//
// The bone's pose is its local rotation relative to its starting one; the joint's target is the
// rotation of the part relative to its connected body, from the rest pose, in the joint's own frame
// (axis, secondaryAxis). The ragdoll is built in the skeleton's starting pose, so the part's rest
// rotation relative to its connected body is the bone's starting local rotation.
#include "engine/core/Reflect.h"
#include "engine/physics/Joints.h"

namespace kw {

class AnimationController : public Behaviour {
public:
    KW_COMPONENT(AnimationController, Behaviour)

    bool invertRotation = false;  // apply the inverse of the computed rotation
    Ref<ConfigurableJoint> thisJoint;
    Ref<Transform> animationTarget;  // the counterpart bone
    quat Rotation{1, 0, 0, 0};       // inverse of the bone's local rotation at the start (set at start)

    void Start() override;
    void LateUpdate() override;

    static void Reflect(TypeBuilder<AnimationController>& t);
};

// The rotation of a joint's frame (X along axis, Y along secondaryAxis made perpendicular to it)
// in its body's local space.
quat JointFrame(vec3 axis, vec3 secondaryAxis);

// The joint target rotation that puts a part at its bone's local rotation boneLocal, given
// startInverse (the inverse of the bone's starting local rotation, where the part rests) and the
// joint's frame: the bone's turn from its start, boneLocal * startInverse, is a turn in the parent's
// axes; the part's rest rotation carries it into the part's own axes, the frame into the joint's.
quat JointTargetFromBone(quat boneLocal, quat startInverse, quat jointFrame);

}  // namespace kw
