#pragma once
// A body moved by the physics world. Dynamic bodies write their pose to their transform after each
// step; kinematic bodies follow their transform (or MovePosition/MoveRotation) and push dynamic ones.
// Its shape is the colliders on its object and its children that no nearer body claims; its centre
// of mass is its object's position.
//
// A dynamic body simulates in world space. When its transform is moved between steps, by code or
// because a parent moved, the body is put there at the next step and keeps its velocity: a body
// under a moving parent is carried along (without gaining velocity from it) and falls, rolls and
// collides on its own meanwhile. Its transform stays local to the parent.
//
// Forces, velocities and MovePosition need the body to be enabled on an active object; non-finite
// values are reported once and ignored. Frozen axes (constraints) are world axes. Drag slows the
// body by 1 / (1 + drag x step) each step.
#include "engine/core/Reflect.h"

namespace kw {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };
KW_ENUM_NAMES(ForceMode, "Force", "Acceleration", "Impulse", "VelocityChange")

enum RigidbodyConstraints : int {
    kFreezeNone = 0,
    kFreezePositionX = 1 << 1,
    kFreezePositionY = 1 << 2,
    kFreezePositionZ = 1 << 3,
    kFreezeRotationX = 1 << 4,
    kFreezeRotationY = 1 << 5,
    kFreezeRotationZ = 1 << 6,
    kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
    kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
    kFreezeAll = kFreezePosition | kFreezeRotation,
};

class Rigidbody : public Behaviour {
public:
    KW_COMPONENT(Rigidbody, Behaviour)
    Rigidbody();  // out of line, with the destructor: Body is complete only in the physics module
    ~Rigidbody() override;

    float mass = 1;  // a dynamic body's mass must be above 0; 0 or less is taken as 1 with one log line
    float drag = 0;
    float angularDrag = 0.05f;
    bool useGravity = true;
    bool isKinematic = false;
    int constraints = kFreezeNone;  // RigidbodyConstraints bits

    vec3 velocity() const;
    void SetVelocity(vec3 v);
    vec3 angularVelocity() const;  // radians per second
    void SetAngularVelocity(vec3 w);
    vec3 position() const;
    quat rotation() const;

    void AddForce(vec3 force, ForceMode mode = ForceMode::Force);
    void AddTorque(vec3 torque, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(vec3 force, vec3 position, ForceMode mode = ForceMode::Force);
    // Kinematic bodies: reach this pose by the next step (pushing what is in the way).
    void MovePosition(vec3 p);
    void MoveRotation(quat r);
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<Rigidbody>& t);

    struct Body;
    Body* body() const { return body_.get(); }

private:
    friend struct PhysicsWorldAccess;
    std::unique_ptr<Body> body_;
};

}  // namespace kw
