#pragma once
// Joints between this object's Rigidbody and a connected body (or the world when there is none).
// A joint whose break force or torque is exceeded breaks and is removed at the next step.
//
// Frames. anchor is a point and axis a direction in this object's local space, scale included.
// When the constraint is made (at the first physics step after the joint is enabled, and again
// whenever connectedBody, anchor or axis change), the connected body's side of the joint is placed
// where this side is at that moment, so both bodies keep their relative placement: the joint's
// "rest pose". Angles are measured from the rest pose, as the rotation of this object relative to
// the connected body about the joint's axes (positive by the usual rule: quat angleAxis(+a, axis)).
//
// Run time. Every setting is applied before each physics step, so a value written in Update or
// FixedUpdate takes effect at the next step. After each step the force and torque the joint
// applied are compared with breakForce and breakTorque; a joint over either (or with a limit of 0
// or less) breaks: its constraint goes at once, broken() turns true and the component is destroyed
// (gone from GetComponent right away, deleted at the end of the frame).
//
// Bad input. A joint on an object without a Rigidbody logs one error naming the object and does
// nothing. A joint whose connected body is destroyed breaks as above, with one warning. NaN settings
// log one error each and are ignored (the feature they belong to is off); negative strengths
// (forces, springs, dampers) count as 0.
#include <limits>

#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

namespace kw {

class Joint : public Behaviour {
public:
    KW_COMPONENT(Joint, Behaviour)
    Joint();
    ~Joint() override;

    Ref<Rigidbody> connectedBody;                                // empty: fixed to the world
    vec3 anchor{0};                                              // in this body's local space
    vec3 axis{1, 0, 0};                                          // in this body's local space
    float breakForce = std::numeric_limits<float>::infinity();   // newtons
    float breakTorque = std::numeric_limits<float>::infinity();  // newton metres
    bool enableCollision = false;  // whether the two joined bodies still collide with each other
    // Solver passes the joint gets each step (at least 1). The default keeps long levers and heavy
    // loads stiff (a 1 m cantilever sags about a millimetre, not centimetres); a chain of short
    // light limbs holds with fewer, and every pass costs time.
    int solverIterations = kDefaultSolverIterations;
    static constexpr int kDefaultSolverIterations = 40;
    // Force (newtons, world space) and torque (newton metres about the anchor) the joint applied to
    // this object's body in the last step; zero while the joint has no constraint.
    vec3 currentForce() const;
    vec3 currentTorque() const;
    bool broken() const { return broken_; }

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Joint>& t);

    struct Body;
    Body* body() const { return body_.get(); }

protected:
    friend struct PhysicsWorldAccess;
    std::unique_ptr<Body> body_;
    bool broken_ = false;
};

struct JointLimits {
    float min = 0, max = 0;  // degrees
    float bounciness = 0;
    template <class V>
    void Fields(V& v) {
        v("min", min);
        v("max", max);
        v("bounciness", bounciness);
    }
};

struct JointSpring {
    float spring = 0, damper = 0, targetPosition = 0;  // targetPosition in degrees
    template <class V>
    void Fields(V& v) {
        v("spring", spring);
        v("damper", damper);
        v("targetPosition", targetPosition);
    }
};

struct JointMotor {
    float targetVelocity = 0;  // degrees per second
    float force = 0;           // newton metres
    bool freeSpin = false;     // the motor only accelerates, never brakes
    template <class V>
    void Fields(V& v) {
        v("targetVelocity", targetVelocity);
        v("force", force);
        v("freeSpin", freeSpin);
    }
};

// Turns about axis. Settings changed at run time take effect at the next step.
// - limits: min and max in degrees from the rest pose, any range (a capstan may turn 0 to 350 or
//   several turns); min above max is swapped. bounciness 0..1.
// - motor: drives velocity() toward targetVelocity (degrees per second) with at most force newton
//   metres; with freeSpin it only pushes in the target's direction: while the hinge already turns at
//   or beyond the target that way (or the target is 0) it applies nothing, so it never brakes a
//   faster spin.
// - spring: a torque of spring newton metres per radian toward targetPosition (degrees from the rest
//   pose), damped by damper newton metre seconds per radian of relative velocity. It is solved
//   with the joint itself (implicitly when stiff), so stiff springs settle instead of ringing. Spring and motor may
//   both be on; each applies its own torque.
class HingeJoint : public Joint {
public:
    KW_COMPONENT(HingeJoint, Joint)
    bool useLimits = false;
    JointLimits limits;
    bool useSpring = false;
    JointSpring spring;
    bool useMotor = false;
    JointMotor motor;
    float angle() const;     // degrees from the rest pose, counting whole turns (not wrapped)
    float velocity() const;  // degrees per second about the axis, relative to the connected body

    static void Reflect(TypeBuilder<HingeJoint>& t);
};

// Holds the two bodies in their relative placement; connected to nothing, it holds this body in space.
class FixedJoint : public Joint {
public:
    KW_COMPONENT(FixedJoint, Joint)
};

enum class JointMotion { Locked, Limited, Free };
KW_ENUM_NAMES(JointMotion, "Locked", "Limited", "Free")

struct JointDrive {
    float positionSpring = 0, positionDamper = 0;
    float maximumForce = std::numeric_limits<float>::infinity();
    template <class V>
    void Fields(V& v) {
        v("positionSpring", positionSpring);
        v("positionDamper", positionDamper);
        v("maximumForce", maximumForce);
    }
};

// Six axes, each locked, limited or free; a slerp drive pulls the body's rotation (relative to the
// connected body, in the joint's frame) toward targetRotation.
//
// The joint's frame has X along axis and Y along secondaryAxis (made perpendicular to axis), both in
// this object's local space; Z completes them. Linear motions move the anchor along those axes
// (Limited: within +-linearLimit metres of the rest pose). Angular motions are the X, Y, Z angles of
// this object's rotation relative to the connected body in that frame, taken in X, Y, Z order:
// Limited X stays within [lowAngularXLimit.min, highAngularXLimit.max], Limited Y within
// +-angularYLimit.max (at most 89 degrees) and Limited Z within +-angularZLimit.max.
//
// targetRotation is the wanted rotation of this side's joint frame relative to the connected side's,
// both as they were at the rest pose: identity holds the starting relative rotation. With the
// default axes the frame is this object's own local frame, so the drive turns the object to
// (its starting rotation relative to the connected body) * targetRotation; to give the target in
// the connected body's axes instead, set axis and secondaryAxis to the connected body's X and Y as
// seen from this object.
//
// The slerp drive acts on the whole rotation at once: a torque of positionSpring newton metres per
// radian of the rotation error (axis and angle of the shortest turn to the target), less
// positionDamper times the relative angular velocity, at most maximumForce newton metres (about the
// error's axis, and about each of two axes across it), applied to this body and its opposite to
// the connected one. It is solved with the joint itself (implicitly when stiff), so very stiff
// drives follow their target without ringing and hold it under load. Locked and limited angular
// axes still hold; under a strong drive a limit gives a degree or so.
class ConfigurableJoint : public Joint {
public:
    KW_COMPONENT(ConfigurableJoint, Joint)
    JointMotion xMotion = JointMotion::Locked, yMotion = JointMotion::Locked, zMotion = JointMotion::Locked;
    JointMotion angularXMotion = JointMotion::Free, angularYMotion = JointMotion::Free,
                angularZMotion = JointMotion::Free;
    JointLimits lowAngularXLimit, highAngularXLimit, angularYLimit,
        angularZLimit;  // degrees; Y and Z use max symmetrically
    quat targetRotation{1, 0, 0, 0};
    JointDrive slerpDrive;
    vec3 secondaryAxis{0, 1, 0};  // in this body's local space
    float linearLimit = 0;        // metres, for Limited linear motions

    static void Reflect(TypeBuilder<ConfigurableJoint>& t);
};

// Registers the joint component types, so scene files can name them.
void RegisterJointTypes();

}  // namespace kw
