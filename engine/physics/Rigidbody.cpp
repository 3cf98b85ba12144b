/*
 * Gives a component control over its Bullet body: it reads and sets velocities, applies forces and
 * torques, and records target poses. OnEnable hands the component to the physics world, and
 * OnDisable and the destructor take it out again. In between, calls reach Bullet through Live,
 * which yields nothing for an unregistered body, so setters do nothing and getters return a
 * fallback. Velocity and force calls also refuse kinematic bodies and non-finite vectors, and wake
 * the body afterwards.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/core/TypeBuilder.h"
#include "engine/physics/PhysicsInternal.h"

namespace kw {

Rigidbody::Rigidbody() = default;

Rigidbody::~Rigidbody() {
    // body_ is still alive here, since members are destroyed only after the destructor body has
    // run, so DisableBody can still use it.
    if (body_ && body_->impl) body_->impl->DisableBody(*this);
}

void Rigidbody::Reflect(TypeBuilder<Rigidbody>& t) {
    t.Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints);
}

void Rigidbody::OnEnable() {
    if (PhysicsWorld::Impl* impl = ImplOf(*this)) impl->EnableBody(*this);
}

void Rigidbody::OnDisable() {
    if (body_ && body_->impl) body_->impl->DisableBody(*this);
}

namespace {

// The Bullet body of a registered component, or nullptr.
btRigidBody* Live(const Rigidbody::Body* b) { return b && b->registered ? b->rb.get() : nullptr; }

// Returns true when v may be used. With a Body the complaint goes through its reported flags under
// kBadVector, which the vector setters and MoveRotation share.
bool CheckVector(Rigidbody& r, Rigidbody::Body* b, vec3 v, const char* what) {
    if (Finite(v)) return true;
    if (b)
        ReportOnce(b->reported, kBadVector, r, std::string(what) + " needs finite values; ignored");
    else
        LogError(r.DisplayName() + ": " + what + " needs finite values; ignored");
    return false;
}

}  // namespace

vec3 Rigidbody::velocity() const {
    btRigidBody* rb = Live(body_.get());
    return rb ? FromBt(rb->getLinearVelocity()) : vec3(0);
}

void Rigidbody::SetVelocity(vec3 v) {
    btRigidBody* rb = Live(body_.get());
    // The liveness test comes first, so a call on a disabled or kinematic body is dropped
    // silently, even with a bad vector.
    if (!rb || isKinematic || !CheckVector(*this, body_.get(), v, "SetVelocity")) return;
    // Bullet stores a set velocity as given, so the linear factor is multiplied in here; without
    // it a frozen axis would start to move.
    rb->setLinearVelocity(ToBt(v) * rb->getLinearFactor());
    rb->activate(true);
}

vec3 Rigidbody::angularVelocity() const {
    btRigidBody* rb = Live(body_.get());
    return rb ? FromBt(rb->getAngularVelocity()) : vec3(0);
}

void Rigidbody::SetAngularVelocity(vec3 w) {
    btRigidBody* rb = Live(body_.get());
    if (!rb || isKinematic || !CheckVector(*this, body_.get(), w, "SetAngularVelocity")) return;
    rb->setAngularVelocity(ToBt(w) * rb->getAngularFactor());
    rb->activate(true);
}

vec3 Rigidbody::position() const {
    btRigidBody* rb = Live(body_.get());
    // Reads the simulated pose while the body is registered, and the transform's pose otherwise.
    return rb ? FromBt(rb->getWorldTransform().getOrigin()) : transform().position();
}

quat Rigidbody::rotation() const {
    btRigidBody* rb = Live(body_.get());
    return rb ? FromBt(rb->getWorldTransform().getRotation()) : transform().rotation();
}

void Rigidbody::AddForce(vec3 force, ForceMode mode) {
    btRigidBody* rb = Live(body_.get());
    if (!rb || isKinematic || !CheckVector(*this, body_.get(), force, "AddForce")) return;
    // Bullet gives bodies of infinite mass an inverse mass of 0; 1 stands in to avoid dividing by
    // zero.
    const float mass = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 1.0f;
    btVector3 f = ToBt(force);
    switch (mode) {
        case ForceMode::Force: rb->applyCentralForce(f); break;
        // Bullet divides by the mass again, which cancels this factor: an acceleration of 3 on a
        // mass of 2 becomes a force of 6.
        case ForceMode::Acceleration: rb->applyCentralForce(f * mass); break;
        case ForceMode::Impulse: rb->applyCentralImpulse(f); break;
        case ForceMode::VelocityChange: rb->applyCentralImpulse(f * mass); break;
    }
    rb->activate(true);
}

void Rigidbody::AddTorque(vec3 torque, ForceMode mode) {
    btRigidBody* rb = Live(body_.get());
    if (!rb || isKinematic || !CheckVector(*this, body_.get(), torque, "AddTorque")) return;
    btVector3 t = ToBt(torque);
    // Acceleration and velocity change ignore the inertia: scale by it first.
    const btMatrix3x3& invInertia = rb->getInvInertiaTensorWorld();
    auto byInertia = [&](const btVector3& v) {
        // Bullet keeps only the inverse tensor, so it is inverted back. A determinant of 0 has no
        // inverse, and the identity then leaves the vector unscaled.
        btMatrix3x3 inertia = invInertia.determinant() != 0 ? invInertia.inverse() : btMatrix3x3::getIdentity();
        return inertia * v;
    };
    switch (mode) {
        case ForceMode::Force: rb->applyTorque(t); break;
        case ForceMode::Acceleration: rb->applyTorque(byInertia(t)); break;
        case ForceMode::Impulse: rb->applyTorqueImpulse(t); break;
        case ForceMode::VelocityChange:
            // Adds to the velocity directly, so no inertia is needed, but the angular factor must
            // be applied by hand to keep frozen rotation axes still.
            rb->setAngularVelocity(rb->getAngularVelocity() + t * rb->getAngularFactor());
            break;
    }
    rb->activate(true);
}

void Rigidbody::AddForceAtPosition(vec3 force, vec3 position, ForceMode mode) {
    btRigidBody* rb = Live(body_.get());
    if (!rb || isKinematic || !CheckVector(*this, body_.get(), force, "AddForceAtPosition") ||
        !CheckVector(*this, body_.get(), position, "AddForceAtPosition"))
        return;
    const float mass = rb->getInvMass() > 0 ? 1.0f / rb->getInvMass() : 1.0f;
    btVector3 f = ToBt(force);
    // Bullet expects the lever arm from the centre of mass in world axes: a point at x = 5 on a
    // body centred at x = 3 gives an arm of 2.
    btVector3 at = ToBt(position) - rb->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force: rb->applyForce(f, at); break;
        case ForceMode::Acceleration: rb->applyForce(f * mass, at); break;
        case ForceMode::Impulse: rb->applyImpulse(f, at); break;
        case ForceMode::VelocityChange: rb->applyImpulse(f * mass, at); break;
    }
    rb->activate(true);
}

void Rigidbody::MovePosition(vec3 p) {
    if (!body_ || !body_->registered || !CheckVector(*this, body_.get(), p, "MovePosition")) return;
    // Only records the target. A second call before the target is consumed replaces the first.
    body_->hasMovePosition = true;
    body_->movePosition = p;
}

void Rigidbody::MoveRotation(quat r) {
    if (!body_ || !body_->registered) return;
    // The length test alone would let NaN through, because comparisons with NaN are false. A
    // near-zero quaternion has no direction to normalise.
    if (!Finite(r) || glm::length(r) < 1e-6f) {
        ReportOnce(body_->reported, kBadVector, *this, "MoveRotation needs a finite, non-zero rotation; ignored");
        return;
    }
    body_->hasMoveRotation = true;
    body_->moveRotation = glm::normalize(r);
}

bool Rigidbody::IsSleeping() const {
    btRigidBody* rb = Live(body_.get());
    return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (btRigidBody* rb = Live(body_.get())) rb->activate(true);
}

void Rigidbody::Sleep() {
    btRigidBody* rb = Live(body_.get());
    if (!rb || isKinematic) return;
    // The velocities are cleared first, so a later wake-up does not resume the old motion.
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setActivationState(ISLAND_SLEEPING);
}

}  // namespace kw
