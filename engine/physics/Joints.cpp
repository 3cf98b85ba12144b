// Joints: what every kind shares (lifecycle, frames, breaking, feedback) and the fixed joint.
#include "engine/physics/Joints.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/JointBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace kw {

using namespace jointmath;

namespace {

// Holds both bodies in their relative placement (all six axes locked).
struct FixedBody final : Joint::Body {
    using Body::Body;
    btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& inA, const btTransform& inB) override {
        auto* c = new btFixedConstraint(a, b, inA, inB);
        for (int axis = 0; axis < 6; ++axis) c->setParam(BT_CONSTRAINT_STOP_ERP, kStiffLimitErp, axis);
        return c;
    }
};

// A bare Joint component names no kind of joint: it only reports that, once, and holds nothing.
struct NoBody final : Joint::Body {
    using Body::Body;
    btTypedConstraint* Make(btRigidBody&, btRigidBody&, const btTransform&, const btTransform&) override {
        Complain(kNotAJoint, LogLevel::Error,
                 Name() + ": a plain Joint holds nothing; use HingeJoint, FixedJoint or ConfigurableJoint");
        return nullptr;
    }
};

std::unique_ptr<Joint::Body> MakeBody(Joint& joint) {
    if (auto* h = dynamic_cast<HingeJoint*>(&joint)) return MakeHingeBody(*h);
    if (auto* c = dynamic_cast<ConfigurableJoint*>(&joint)) return MakeConfigurableBody(*c);
    if (dynamic_cast<FixedJoint*>(&joint)) return std::make_unique<FixedBody>(joint);
    return std::make_unique<NoBody>(joint);
}

btTransform Pose(const Transform& t) {
    quat r = glm::normalize(t.rotation());
    return btTransform(ToBt(r), ToBt(t.position()));
}

bool Finite(const btTransform& t) {
    const btMatrix3x3& m = t.getBasis();
    return jointmath::Finite(t.getOrigin()) && jointmath::Finite(m[0]) && jointmath::Finite(m[1]) &&
           jointmath::Finite(m[2]);
}

// A break limit as a number to compare with: NaN counts as no limit (reported by the caller).
float BreakLimit(float v) { return std::isnan(v) ? std::numeric_limits<float>::infinity() : v; }

}  // namespace

// ------------------------------------------------------------------ helpers

namespace jointmath {

btVector3 Perpendicular(const btVector3& n, const btVector3& hint) {
    btVector3 p = hint - n * n.dot(hint);
    if (p.length2() < 1e-8f) {
        btVector3 other = std::abs(n.y()) < 0.9f ? btVector3(0, 1, 0) : btVector3(1, 0, 0);
        p = other - n * n.dot(other);
    }
    return p.normalized();
}

btVector3 WorldDirection(const Transform& t, vec3 local, vec3 fallback, bool* degenerate) {
    if (degenerate) *degenerate = false;
    if (Finite(local) && glm::length(local) > 1e-6f) {
        vec3 w = t.TransformVector(local);
        if (Finite(w) && glm::length(w) > 1e-6f) return ToBt(glm::normalize(w));
        w = t.TransformDirection(glm::normalize(local));
        if (Finite(w) && glm::length(w) > 1e-6f) return ToBt(glm::normalize(w));
    }
    if (degenerate) *degenerate = true;
    return ToBt(glm::normalize(t.TransformDirection(fallback)));
}

}  // namespace jointmath

// ------------------------------------------------------------------ Joint

Joint::Joint() = default;

Joint::~Joint() {
    if (body_) body_->Disable();
}

void Joint::Reflect(TypeBuilder<Joint>& t) {
    t.Field("connectedBody", &Joint::connectedBody)
        .Field("anchor", &Joint::anchor)
        .Field("axis", &Joint::axis)
        .Field("breakForce", &Joint::breakForce)
        .Field("breakTorque", &Joint::breakTorque)
        .Field("enableCollision", &Joint::enableCollision)
        .Field("solverIterations", &Joint::solverIterations);
}

void Joint::OnEnable() {
    if (!body_) body_ = MakeBody(*this);
    body_->Enable();
}

void Joint::OnDisable() {
    if (body_) body_->Disable();
}

vec3 Joint::currentForce() const { return body_ ? body_->force : vec3(0); }
vec3 Joint::currentTorque() const { return body_ ? body_->torque : vec3(0); }

// ------------------------------------------------------------------ Joint::Body

Joint::Body::~Body() = default;

void Joint::Body::Complain(Complaint kind, LogLevel level, const std::string& message) {
    if (complaints & kind) return;
    complaints |= kind;
    Log(level, message);
}

bool Joint::Body::PhysicsAlive() const { return physics && world && PhysicsWorld::Of(*world) == physics; }

void Joint::Body::Enable() {
    world = &joint.world();
    PhysicsWorld* p = PhysicsWorld::Of(*world);
    if (!p) {
        Complain(kNoPhysics, LogLevel::Error, Name() + ": the world has no physics; the joint does nothing");
        return;
    }
    if (physics == p) return;
    physics = p;
    AddJointHost(*physics, *this);
}

void Joint::Body::Disable() {
    Drop(PhysicsAlive());
    if (PhysicsAlive()) RemoveJointHost(*physics, *this);
    physics = nullptr;
}

void Joint::Body::Drop(bool worldAlive) {
    if (constraint) {
        if (worldAlive && dynamics) dynamics->removeConstraint(constraint.get());
        constraint.reset();
    }
    a = b = nullptr;
    dynamics = nullptr;
    force = torque = vec3(0);
}

void Joint::Body::Break() {
    Drop();
    joint.broken_ = true;
    if (!joint.IsDestroying()) joint.world().Destroy(joint);
}

void Joint::Body::Wake() {
    if (a) a->activate(true);
    if (b) b->activate(true);
}

btMatrix3x3 Joint::Body::FrameBasis(const Transform& t, const btVector3&) {
    return btMatrix3x3(ToBt(glm::normalize(t.rotation())));
}

bool Joint::Body::TryBuild(bool report) {
    Rigidbody* own = joint.GetComponent<Rigidbody>();
    if (!own) {
        if (report)
            Complain(kNoRigidbody, LogLevel::Error,
                     Name() + ": " + joint.object().DisplayName() + " has no Rigidbody; the joint does nothing");
        return false;
    }
    Rigidbody* connected = joint.connectedBody.Get();
    if (connected == own) {
        if (report)
            Complain(kSelfConnected, LogLevel::Error,
                     Name() + ": connected to its own Rigidbody; the joint does nothing");
        return false;
    }
    btRigidBody* bodyA = BulletBody(*own);
    btRigidBody* bodyB = connected ? BulletBody(*connected) : nullptr;
    if (!bodyA || (connected && !bodyB)) return false;  // a body is not in the world yet (or not now)

    // The joint frame in world space, from this object's transform; the connected side is put
    // where this side is now, so the bodies keep their relative placement.
    const Transform& t = joint.transform();
    bool badAxis = false;
    btVector3 axis = WorldDirection(t, joint.axis, kRight, &badAxis);
    if (badAxis && report)
        Complain(kBadAxis, LogLevel::Error, Name() + ": the axis is zero or not a number; using the object's X axis");
    btTransform frame(FrameBasis(t, axis), ToBt(t.TransformPoint(joint.anchor)));
    inA = Pose(t).inverse() * frame;
    inB = connected ? Pose(connected->transform()).inverse() * frame : frame;
    if (!Finite(inA) || !Finite(inB)) {
        if (report)
            Complain(kBadPlacement, LogLevel::Error,
                     Name() + ": the anchor or the placement of the bodies is not a number; the joint does nothing");
        return false;
    }

    a = bodyA;
    b = bodyB;
    btTypedConstraint* made = Make(*a, bodyB ? *bodyB : btTypedConstraint::getFixedBody(), inA, inB);
    if (!made) {
        a = b = nullptr;
        return false;
    }
    constraint.reset(made);
    feedback = btJointFeedback();
    constraint->setJointFeedback(&feedback);
    constraint->enableFeedback(true);
    dynamics = &BulletWorld(*physics);
    dynamics->addConstraint(constraint.get(), !joint.enableCollision);
    builtConnected = connected;
    builtWithConnected = connected != nullptr;
    builtAnchor = joint.anchor;
    builtAxis = joint.axis;
    force = torque = vec3(0);
    Wake();
    Built();
    return true;
}

void Joint::Body::BeforeStep(float step) {
    if (joint.broken_ || joint.IsDestroying()) {
        Drop();
        return;
    }
    // A connected body that is being destroyed, or the one the joint was made with having died while
    // the joint still names it, breaks the joint.
    Rigidbody* wanted = joint.connectedBody.Get();
    bool wantedGoing = wanted && (wanted->IsDestroying() || wanted->object().IsDestroying());
    if (wantedGoing || (builtWithConnected && !wanted && !builtConnected.Alive())) {
        Complain(kConnectedDestroyed, LogLevel::Warning,
                 Name() + ": its connected body was destroyed; the joint breaks");
        Break();
        return;
    }
    if (wanted != builtConnected.Get()) {  // connected to something else now: made again
        Drop();
        builtConnected = nullptr;
        builtWithConnected = false;
    } else if (constraint && (joint.anchor != builtAnchor || joint.axis != builtAxis || !FramesCurrent())) {
        Drop();
    }
    // A joint told to break (break force or torque 0) is not made again just to break after the step.
    if (!constraint && (BreakLimit(joint.breakForce) <= 0 || BreakLimit(joint.breakTorque) <= 0)) return;
    if (!constraint && !TryBuild(true)) return;
    constraint->setOverrideNumSolverIterations(std::max(1, joint.solverIterations));
    Apply(step);
}

void Joint::Body::AfterStep(float step) {
    if (joint.broken_ || joint.IsDestroying()) return;
    if (std::isnan(joint.breakForce) || std::isnan(joint.breakTorque))
        Complain(kBadBreakLimit, LogLevel::Error,
                 Name() + ": breakForce or breakTorque is not a number; taken as unlimited");
    const float breakForce = BreakLimit(joint.breakForce);
    const float breakTorque = BreakLimit(joint.breakTorque);
    if (constraint) {
        // Bullet reports the force on A and the torque about A's centre of mass; the torque the
        // joint itself carries is the one about the anchor.
        btVector3 f = feedback.m_appliedForceBodyA;
        btVector3 anchor = a->getWorldTransform() * inA.getOrigin();
        btVector3 arm = anchor - a->getCenterOfMassPosition();
        btVector3 tq = feedback.m_appliedTorqueBodyA - arm.cross(f);
        force = Finite(f) ? FromBt(f) : vec3(0);
        torque = Finite(tq) ? FromBt(tq) : vec3(0);
        Measured(step);
    }
    if (breakForce <= 0 || breakTorque <= 0 || glm::length(force) > breakForce || glm::length(torque) > breakTorque)
        Break();
}

void Joint::Body::BodyRemoved(const btRigidBody* body) {
    // The world calls this only while its Bullet world exists, though perhaps while it is being
    // destroyed and no longer reachable through PhysicsWorld: hence the Bullet world kept at build.
    if (constraint && body && (body == a || body == b)) Drop(true);  // made again once both bodies are back
}

btVector3 Joint::Body::RelativeAngularVelocity() const {
    btVector3 w = a ? a->getAngularVelocity() : btVector3(0, 0, 0);
    if (b) w -= b->getAngularVelocity();
    return w;
}

bool SpringRow::Set(const btRigidBody& a, const btRigidBody& b, const btVector3& worldAxis, double error,
                    double velocity, double stiffness, double damping, double maxTorque, double step) {
    // The row's inverse effective inertia, as Bullet's solver computes it.
    double inverse = worldAxis.dot(a.getInvInertiaTensorWorld() * worldAxis) +
                     worldAxis.dot(b.getInvInertiaTensorWorld() * worldAxis);
    double gamma = step * (stiffness * step + damping);
    if (!(inverse > 1e-12) || !(gamma > 0) || !(maxTorque > 0) || !std::isfinite(error) || !std::isfinite(velocity))
        return false;
    axis = worldAxis;
    double mixing = 1.0 / (inverse * gamma);
    if (mixing <= 0.5) {
        target = btScalar(stiffness * error / (stiffness * step + damping));
        cfm = btScalar(mixing);
        double cap = std::isfinite(maxTorque) ? maxTorque * step : double(SIMD_INFINITY);
        lo = btScalar(-cap);
        hi = btScalar(cap);
    } else {
        double torque = std::clamp(stiffness * error - damping * velocity, -maxTorque, maxTorque);
        target = cfm = 0;
        lo = hi = btScalar(torque * step);  // the row applies exactly this impulse
    }
    return std::isfinite(target) && std::isfinite(lo) && std::isfinite(hi);
}

// ------------------------------------------------------------------ registration

void RegisterJointTypes() {
    Registry& r = Registry::Get();
    r.Of<Joint>();
    r.Of<HingeJoint>();
    r.Of<FixedJoint>();
    r.Of<ConfigurableJoint>();
}

}  // namespace kw
