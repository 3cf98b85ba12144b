/*
 * Copies a world's rigid bodies, loose colliders and configurable joints into a Bullet world of
 * its own, then steps that copy apart from the engine. The constructor makes bodies first, since
 * the joints look up their two bodies in a map filled by that pass. Each Step loads the joint
 * drives into the constraints and then advances Bullet once. Drives and joints share an index, and
 * bodies keep the order in which the world lists its Rigidbody components, which BodyPosition
 * relies on. Bullet holds plain pointers to all of this, so the destructor unhooks everything
 * before the members go.
 */
#include "bench/ragdoll/RawRagdolls.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joints.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace kw::bench {

namespace {

constexpr float kStopErp = 0.8f;            // as the engine's locked and limited axes

btVector3 Bt(vec3 v) { return btVector3(v.x, v.y, v.z); }
btQuaternion Bt(quat q) { return btQuaternion(q.x, q.y, q.z, q.w); }
btTransform Pose(const Transform& t) { return btTransform(Bt(glm::normalize(t.rotation())), Bt(t.position())); }
// Keeps sizes positive: -0.2 becomes 0.2, and 0 becomes 0.001, so no shape is flat.
float Tiny(float v) { return std::max(std::abs(v), 1e-3f); }

// The collider's shape, sized by its object's world scale as the engine sizes it; nullptr for kinds
// the mirror does not build (meshes).
std::unique_ptr<btCollisionShape> ShapeOf(const Collider& c) {
    const vec3 s = glm::abs(c.transform().lossyScale());
    if (auto* box = dynamic_cast<const BoxCollider*>(&c)) {
        btVector3 half = Bt(box->size * s * 0.5f);
        half.setValue(Tiny(half.x()), Tiny(half.y()), Tiny(half.z()));
        auto shape = std::make_unique<btBoxShape>(half);
        // The margin is a quarter of the thinnest half extent, at most 0.04. A box 0.04 thick has
        // a half extent of 0.02 and gets 0.005, where a margin of 0.04 would be thicker than the
        // box itself.
        shape->setMargin(std::min(0.04f, 0.25f * half[half.minAxis()]));
        return shape;
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c))
        return std::make_unique<btSphereShape>(Tiny(sphere->radius * std::max({s.x, s.y, s.z})));
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(&c)) {
        const int axis = int(cap->direction);
        // The radius follows the larger scale of the two axes across the capsule, and the height
        // follows the scale along it.
        float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        float r = Tiny(cap->radius * across);
        // Bullet's capsule height leaves out the caps: height 0.45 with radius 0.07 gives 0.31. A
        // height below the diameter gives 0, a plain ball, and never a negative length.
        float cylinder = std::max(cap->height * s[axis], 2 * r) - 2 * r;
        if (axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
        if (axis == 1) return std::make_unique<btCapsuleShape>(r, cylinder);
        return std::make_unique<btCapsuleShapeZ>(r, cylinder);
    }
    return nullptr;
}


// Bullet's damping for a drag that slows a body by 1 / (1 + drag x step) each step.
float Damping(float drag, float step) {
    // Written as a negation so that NaN lands here too; zero, negative and infinite drags also
    // give no damping.
    if (!(drag > 0) || !std::isfinite(drag)) return 0;
    // Bullet multiplies velocity by (1 - damping) to the power of the step, so this solves for the
    // damping that gives the wanted factor. Drag 0.5 at a step of 0.02 wants 1 / 1.01 per step,
    // which gives about 0.39. The result fits only the step it was computed for.
    return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step), 0.0f, 1.0f);
}

// The joint's frame in world space: X along axis, Y along secondaryAxis made perpendicular, at the anchor.
btTransform JointFrame(const ConfigurableJoint& j) {
    const Transform& t = j.transform();
    btVector3 x = Bt(glm::normalize(t.TransformVector(j.axis)));
    btVector3 y = jointmath::Perpendicular(x, Bt(glm::normalize(t.TransformVector(j.secondaryAxis))));
    btVector3 z = x.cross(y);
    // The constructor takes its values row by row, so this order puts x, y and z in the columns.
    btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
    return btTransform(basis, Bt(t.TransformPoint(j.anchor)));
}

void SetMotions(SixAxisConstraint& c, const ConfigurableJoint& j) {
    // Bullet reads equal bounds as a locked axis and a lower bound above the upper one as a free
    // axis, hence 0, 0 and 1, -1.
    auto range = [](JointMotion m, float lo, float hi, btScalar& outLo, btScalar& outHi) {
        if (m == JointMotion::Locked) outLo = outHi = 0;
        else if (m == JointMotion::Free) outLo = 1, outHi = -1;
        else outLo = lo, outHi = hi;
    };
    btVector3 lo, hi;
    const float linear = std::abs(j.linearLimit);
    const JointMotion linearMotions[3] = {j.xMotion, j.yMotion, j.zMotion};
    for (int i = 0; i < 3; ++i) range(linearMotions[i], -linear, linear, lo[i], hi[i]);
    // The linear bounds are handed over here because lo and hi are reused for the angles below.
    c.setLinearLowerLimit(lo);
    c.setLinearUpperLimit(hi);
    // Y is the middle angle of the XYZ order, which becomes ambiguous at 90 degrees, so it stops
    // at 89.
    const float y = Radians(std::min(std::abs(j.angularYLimit.max), 89.0f));
    const float z = Radians(std::min(std::abs(j.angularZLimit.max), 180.0f));
    float xLo = Radians(j.lowAngularXLimit.min), xHi = Radians(j.highAngularXLimit.max);
    // Bounds given the wrong way round would otherwise read as a free axis.
    if (xLo > xHi) std::swap(xLo, xHi);
    range(j.angularXMotion, xLo, xHi, lo[0], hi[0]);
    range(j.angularYMotion, -y, y, lo[1], hi[1]);
    range(j.angularZMotion, -z, z, lo[2], hi[2]);
    c.setAngularLowerLimit(lo);
    c.setAngularUpperLimit(hi);
}

}  // namespace

RawRagdolls::RawRagdolls(const World& world) {
    const PhysicsWorld* physics = PhysicsWorld::Of(world);
    const float step = world.time().fixedDeltaTime();
    world_.setGravity(Bt(physics ? physics->gravity() : vec3(0, -9.81f, 0)));
    // The layers a given layer collides with, one bit each. With no physics world every bit is
    // set. Bullet wants both sides to accept a pair.
    auto mask = [&](int layer) {
        int bits = 0;
        for (int other = 0; other < 32; ++other)
            if (!physics || !physics->GetIgnoreLayerCollision(layer, other)) bits |= int(1u << other);
        return bits;
    };

    std::vector<Rigidbody*> rigidbodies;
    world.FindAll(rigidbodies);
    std::map<const Rigidbody*, btRigidBody*> mirror;
    // No body is skipped, not even one without shapes; leaving one out would shift the index of
    // those after it.
    for (Rigidbody* r : rigidbodies) {
        const btTransform pose = Pose(r->transform());
        std::vector<Collider*> colliders;
        r->object().GetComponentsInChildren(colliders);
        auto compound = std::make_unique<btCompoundShape>(true);
        btCollisionShape* only = nullptr;
        for (Collider* c : colliders) {
            // The search through children also reaches colliders that belong to another body
            // further down, and those are left to that body.
            if (c->isTrigger || c->attachedRigidbody() != r) continue;
            std::unique_ptr<btCollisionShape> shape = ShapeOf(*c);
            if (!shape) continue;
            const Transform& t = c->transform();
            // The collider's pose as seen from the body: a centre at height 1.3 on an unrotated
            // body at 1.2 comes out at 0.1.
            btTransform local = pose.inverseTimes(btTransform(Bt(glm::normalize(t.rotation())), Bt(t.TransformPoint(c->center))));
            compound->addChildShape(local, shape.get());
            only = shape.get();
            shapes_.push_back(std::move(shape));
        }
        // One centred collider is the body's shape itself, as in the engine.
        const bool single = compound->getNumChildShapes() == 1 &&
                            compound->getChildTransform(0).getOrigin().length2() < 1e-12f &&
                            std::abs(std::abs(compound->getChildTransform(0).getRotation().w()) - 1.0f) < 1e-7f;
        // The test above compares the absolute w with 1 because q and -q are the same rotation. A
        // body with several colliders, an offset one or none gets the compound.
        btCollisionShape* shape = single ? only : compound.get();
        // Bullet treats zero mass as a body that forces cannot move, and its inertia then stays
        // zero as well.
        const float mass = r->isKinematic ? 0 : r->mass;
        btVector3 inertia(0, 0, 0);
        if (mass > 0) {
            if (single) shape->calculateLocalInertia(mass, inertia);
            else inertia = CompoundInertia(*compound, mass);
        }
        // Moving the owner leaves the compound where it is, so the raw pointer in shape stays
        // valid. An unused compound is dropped here without harm to its child, which shapes_ owns.
        if (!single) shapes_.push_back(std::move(compound));
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        info.m_startWorldTransform = pose;
        info.m_linearDamping = Damping(r->drag, step);
        info.m_angularDamping = Damping(r->angularDrag, step);
        auto body = std::make_unique<btRigidBody>(info);
        if (r->isKinematic) {
            body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        // The engine's drives keep every body they pull awake.
        if (!r->isKinematic) body->setActivationState(DISABLE_DEACTIVATION);
        // Has to come before addRigidBody, which gives the body the world's gravity unless this
        // flag is set.
        if (!r->useGravity) body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        const int layer = r->object().layer();
        world_.addRigidBody(body.get(), int(1u << layer), mask(layer));
        mirror[r] = body.get();
        bodies_.push_back(std::move(body));
    }

    std::vector<Collider*> colliders;
    world.FindAll(colliders);
    for (Collider* c : colliders) {
        // Colliders that belong to a body were handled above. Triggers are kept in this pass, but
        // without contact response.
        if (c->attachedRigidbody()) continue;
        std::unique_ptr<btCollisionShape> shape = ShapeOf(*c);
        if (!shape) continue;
        const Transform& t = c->transform();
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setWorldTransform(btTransform(Bt(glm::normalize(t.rotation())), Bt(t.TransformPoint(c->center))));
        int flags = btCollisionObject::CF_STATIC_OBJECT;
        if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        object->setCollisionFlags(flags);
        const int layer = c->object().layer();
        world_.addCollisionObject(object.get(), int(1u << layer), mask(layer));
        shapes_.push_back(std::move(shape));
        statics_.push_back(std::move(object));
    }

    std::vector<Joint*> joints;
    world.FindAll(joints);
    // The constraints keep pointers into this vector, so it must never grow past its reservation;
    // each joint adds one entry at most.
    feedback_.reserve(joints.size());
    for (Joint* joint : joints) {
        auto* j = dynamic_cast<ConfigurableJoint*>(joint);
        Rigidbody* own = joint->GetComponent<Rigidbody>();
        Rigidbody* connected = joint->connectedBody.Get();
        // Also skips a configurable joint with no body on its own object. The check comes before
        // mirror[own], which would insert a null entry for an unknown body.
        if (!j || !own || !mirror.count(own) || (connected && !mirror.count(connected))) {
            ++skipped_;
            continue;
        }
        const btTransform frame = JointFrame(*j);
        btRigidBody& a = *mirror[own];
        btRigidBody& b = connected ? *mirror[connected] : btTypedConstraint::getFixedBody();
        // Without a connected body the other side is Bullet's fixed body, and the world frame
        // serves as it is. Both sides start from one frame, so the angles are zero in the pose
        // read here and the limits count from it.
        btTransform inB = connected ? Pose(connected->transform()).inverse() * frame : frame;
        auto c = std::make_unique<SixAxisConstraint>(a, b, Pose(own->transform()).inverse() * frame, inB, RO_XYZ);
        for (int axis = 0; axis < 6; ++axis) c->setParam(BT_CONSTRAINT_STOP_ERP, kStopErp, axis);
        SetMotions(*c, *j);
        const JointDrive& d = j->slerpDrive;
        // Pushed once per constraint kept, after the skip above, so that drives_[i] belongs to
        // joints_[i].
        drives_.push_back({Bt(glm::normalize(j->targetRotation)), std::max(0.0f, d.positionSpring),
                           std::max(0.0f, d.positionDamper), std::max(0.0f, d.maximumForce)});
        c->setOverrideNumSolverIterations(std::max(1, joint->solverIterations));  // as the engine does
        c->setJointFeedback(&feedback_.emplace_back());
        c->enableFeedback(true);
        // Bullet's flag says to disable collision between the two bodies, hence the negation.
        world_.addConstraint(c.get(), !joint->enableCollision);
        joints_.push_back(std::move(c));
    }
}

void RawRagdolls::Step(float step) {
    for (size_t i = 0; i < joints_.size(); ++i) {
        SixAxisConstraint& c = *joints_[i];
        const Drive& d = drives_[i];
        bool moving = false;
        SetSlerpDrive(c, c.getRigidBodyA(), c.getRigidBodyB(), c.getFrameOffsetA(), c.getFrameOffsetB(), d.target,
                      d.spring, d.damper, d.maxTorque, step, moving);
    }
    // With zero substeps Bullet advances by exactly the given time, with no leftover carried over
    // and no interpolation.
    world_.stepSimulation(step, 0, step);
}

RawRagdolls::~RawRagdolls() {
    // The members declared after world_ are destroyed before it, so anything still registered
    // would leave it with dangling pointers. Constraints go first, as they refer to the bodies.
    for (auto& c : joints_) world_.removeConstraint(c.get());
    for (auto& b : bodies_) world_.removeRigidBody(b.get());
    for (auto& o : statics_) world_.removeCollisionObject(o.get());
}

int RawRagdolls::awakeCount() const {
    // The constructor turns deactivation off for kinematic and dynamic bodies alike, so this comes
    // out equal to the body count.
    return int(std::count_if(bodies_.begin(), bodies_.end(), [](const auto& b) { return b->isActive(); }));
}

vec3 RawRagdolls::BodyPosition(int n) const {
    // Read straight from the body, which has no motion state. The caller keeps n between 0 and
    // bodyCount() - 1.
    const btVector3& p = bodies_[size_t(n)]->getWorldTransform().getOrigin();
    return vec3(p.x(), p.y(), p.z());
}

}  // namespace kw::bench
