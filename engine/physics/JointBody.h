#pragma once
// Inside the physics module only: the Bullet side of a joint component.
//
// Each joint component owns one Joint::Body. While the component is enabled the body is a joint
// host of the physics world. It makes its constraint lazily before a step, once this object's
// Rigidbody and the connected one both have Bullet bodies, applies the component's settings before
// every step, and reads the applied force and torque after it.
//
// In every constraint Bullet's body A is this object's body and body B the connected body (Bullet's
// shared fixed body when connected to nothing), so Bullet's relative angles and velocities are
// already "this object relative to the connected body".
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BulletAccess.h"
#include "engine/physics/Joints.h"

namespace kw {

struct Joint::Body : JointHost {
    explicit Body(Joint& joint) : joint(joint) {}
    ~Body() override;
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    // The component's lifecycle.
    void Enable();
    void Disable();

    // JointHost.
    void BeforeStep(float step) final;
    void AfterStep(float step) final;
    void BodyRemoved(const btRigidBody* body) final;

    // ---- what each kind of joint supplies
    // The world axes of the joint's frame (columns), given the object's transform.
    virtual btMatrix3x3 FrameBasis(const Transform& t, const btVector3& worldAxis);
    virtual btTypedConstraint* Make(btRigidBody& a, btRigidBody& b, const btTransform& inA, const btTransform& inB) = 0;
    // True while the placement settings the constraint was made from still hold.
    virtual bool FramesCurrent() const { return true; }
    virtual void Built() {}
    virtual void Apply(float step) {}
    virtual void Measured(float step) {}

    // ---- shared helpers
    bool live() const { return constraint != nullptr; }
    btRigidBody& bodyB() const { return b ? *b : btTypedConstraint::getFixedBody(); }
    // Relative angular velocity of A against B, world space.
    btVector3 RelativeAngularVelocity() const;
    void Wake();
    // Logs once per kind of complaint for the life of the component.
    enum Complaint : uint32_t {
        kNoRigidbody = 1u << 0,
        kNoPhysics = 1u << 1,
        kSelfConnected = 1u << 2,
        kBadPlacement = 1u << 3,
        kConnectedDestroyed = 1u << 4,
        kBadBreakLimit = 1u << 5,
        kBadAxis = 1u << 6,
        kBadLimits = 1u << 7,
        kBadMotor = 1u << 8,
        kBadSpring = 1u << 9,
        kBadDrive = 1u << 10,
        kBadTarget = 1u << 11,
        kSwappedLimits = 1u << 12,
        kNotAJoint = 1u << 13,
        kBadLinearLimit = 1u << 14,
    };
    void Complain(Complaint kind, LogLevel level, const std::string& message);
    std::string Name() const { return joint.DisplayName(); }

    Joint& joint;
    World* world = nullptr;
    PhysicsWorld* physics = nullptr;              // where this is a joint host, while enabled
    btDiscreteDynamicsWorld* dynamics = nullptr;  // where the constraint is, while it lives
    std::unique_ptr<btTypedConstraint> constraint;
    btRigidBody* a = nullptr;  // this object's body, while the constraint lives
    btRigidBody* b = nullptr;  // the connected body, or nullptr for the world
    btTransform inA, inB;      // the joint frame in each body's space (in world space for the world)
    btJointFeedback feedback;
    Ref<Rigidbody> builtConnected;
    bool builtWithConnected = false;
    vec3 builtAnchor{0}, builtAxis{0};
    vec3 force{0}, torque{0};
    uint32_t complaints = 0;

private:
    bool TryBuild(bool report);
    void Drop(bool worldAlive = true);
    void Break();
    bool PhysicsAlive() const;
};

// A spring and damper about one world axis, as one more row of a constraint, so that Bullet's
// solver handles it together with the joint's other rows, the contacts and the other joints.
// With stiffness k, damping c, step h, error e (radians still to turn A about the axis relative to
// B) and the row's effective inertia I (1 / the sum of the bodies' inverse inertias about it):
// - a spring that is stiff for its bodies at this step, h (k h + c) >= 2 I, is solved implicitly,
//   as a soft constraint: impulse h (k (e - h v) - c v) with v the velocity after the step, which
//   Bullet's solver reaches with a target velocity of k e / (k h + c) and a constraint force mixing
//   (relative to I, as Bullet's solver takes it) of I / (h (k h + c)), at most 0.5 here: Bullet's
//   iteration only converges below 1. It neither rings nor blows up, and gives its full k e under
//   a steady load;
// - a softer one is an explicit impulse (k e - c v) h for the step's starting velocity v, which is
//   stable exactly in that range (h^2 k / I + h c / I < 2).
// Either way the torque stays within +-maxTorque.
struct SpringRow {
    btVector3 axis{0, 0, 0};
    btScalar target = 0, cfm = 0, lo = 0, hi = 0;
    // False when nothing can turn about the axis or there is no spring: then the row is left out.
    // velocity: A's angular velocity relative to B about the axis now.
    bool Set(const btRigidBody& a, const btRigidBody& b, const btVector3& worldAxis, double error, double velocity,
             double stiffness, double damping, double maxTorque, double step);
};

// A Bullet constraint with up to three spring rows after its own.
template <class Base>
class Sprung : public Base {
public:
    using Base::Base;
    SpringRow springs[3];
    int springCount = 0;  // rows to add at the next step

    void getInfo1(btTypedConstraint::btConstraintInfo1* info) override {
        Base::getInfo1(info);
        baseRows_ = info->m_numConstraintRows;
        info->m_numConstraintRows += springCount;
    }
    void getInfo2(btTypedConstraint::btConstraintInfo2* info) override {
        Base::getInfo2(info);
        for (int i = 0; i < springCount; ++i) {
            const int row = (baseRows_ + i) * info->rowskip;
            const SpringRow& r = springs[i];
            for (int k = 0; k < 3; ++k) {
                info->m_J1angularAxis[row + k] = r.axis[k];
                if (info->m_J2angularAxis) info->m_J2angularAxis[row + k] = -r.axis[k];
            }
            info->m_constraintError[row] = r.target;
            info->cfm[row] = r.cfm;
            info->m_lowerLimit[row] = r.lo;
            info->m_upperLimit[row] = r.hi;
        }
    }

private:
    int baseRows_ = 0;
};

// The configurable joint's constraint: six axes and the slerp drive's rows.
using SixAxisConstraint = Sprung<btGeneric6DofSpring2Constraint>;

// Sets the slerp drive's rows of c for the next step (JointConfigurable.cpp tells how): a spring of
// stiffness and damping toward target (the wanted rotation of A's joint frame inA relative to B's
// inB), at most maxTorque about each row. Returns false when the rotation error is not finite (no
// rows then). moving: set when the bodies are away from the target or turning (to be kept awake).
bool SetSlerpDrive(SixAxisConstraint& c, const btRigidBody& a, const btRigidBody& b, const btTransform& inA,
                   const btTransform& inB, const btQuaternion& target, double stiffness, double damping,
                   double maxTorque, double step, bool& moving);

// Each kind of joint's body, made by the factories in the Joint*.cpp files.
std::unique_ptr<Joint::Body> MakeHingeBody(HingeJoint& joint);
std::unique_ptr<Joint::Body> MakeConfigurableBody(ConfigurableJoint& joint);

// Helpers shared by the joint files.
namespace jointmath {
inline bool Finite(float v) { return std::isfinite(v); }
inline bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const btVector3& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }
inline constexpr double kPi = 3.14159265358979323846;
// How much of a locked or limited axis's error a six-axis constraint corrects per step (Bullet's
// default is 0.2, which lets held loads sag and limits give way under a drive).
inline constexpr float kStiffLimitErp = 0.8f;
// Wraps an angle in radians into [-pi, pi).
inline double WrapPi(double a) {
    a = std::fmod(a + kPi, 2.0 * kPi);
    if (a < 0) a += 2.0 * kPi;
    return a - kPi;
}
// A unit vector perpendicular to n (unit), leaning toward hint when possible.
btVector3 Perpendicular(const btVector3& n, const btVector3& hint);
// A world direction from a local one, scale included; falls back to the rotation alone and then
// to fallback when the direction vanishes.
btVector3 WorldDirection(const Transform& t, vec3 local, vec3 fallback, bool* degenerate = nullptr);
}  // namespace jointmath

}  // namespace kw
