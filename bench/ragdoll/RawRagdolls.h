#pragma once
// The bodies and joints of a world's ragdolls in plain Bullet, read from the world's components as
// they are before the first step: a rigid body per Rigidbody with the same shapes (its colliders and
// those of children it carries), mass, drag and placement, a static object per static collider, and
// a six-axis spring constraint per ConfigurableJoint with the same frames, motions and limits, the
// same solver settings, and the slerp drive as the same three spring rows of the constraint, set
// before each step (SetSlerpDrive), toward the target rotation the joint had when read. Bullet's
// own angular springs are no match for it: stable only when limited to a stiffness far too weak
// to hold a body up. The collision matrix is the physics world's. Stepped as the engine steps: one
// fixed step, no substeps; every body stays awake, as the drives keep the engine's.
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "engine/math/Math.h"
#include "engine/physics/JointBody.h"

namespace kw {
class World;
}

namespace kw::bench {

class RawRagdolls {
public:
    explicit RawRagdolls(const World& world);
    ~RawRagdolls();
    RawRagdolls(const RawRagdolls&) = delete;
    RawRagdolls& operator=(const RawRagdolls&) = delete;

    void Step(float step);

    int bodyCount() const { return int(bodies_.size()); }
    int jointCount() const { return int(joints_.size()); }
    int awakeCount() const;
    // Joints the mirror leaves out (any kind but the configurable joint).
    int skippedJoints() const { return skipped_; }
    // World position of the n-th body, in the world's order of Rigidbody components.
    vec3 BodyPosition(int n) const;

private:
    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_{&config_};
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_{&dispatcher_, &broadphase_, &solver_, &config_};
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
    std::vector<std::unique_ptr<btCollisionObject>> statics_;
    struct Drive {
        btQuaternion target;
        double spring, damper, maxTorque;
    };
    std::vector<std::unique_ptr<SixAxisConstraint>> joints_;
    std::vector<Drive> drives_;
    std::vector<btJointFeedback> feedback_;
    int skipped_ = 0;
};

}  // namespace kw::bench
