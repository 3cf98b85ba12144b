#pragma once
// Inside the physics module only: Bullet's view of the physics components, shared by the world,
// the bodies and the joints. Game code never includes this header. The user pointers of Bullet's
// collision objects and shapes belong to the physics world.
#include <btBulletDynamicsCommon.h>

#include "engine/math/Math.h"

namespace kw {

class PhysicsWorld;
class Rigidbody;

inline btVector3 ToBt(vec3 v) { return btVector3(v.x, v.y, v.z); }
inline vec3 FromBt(const btVector3& v) { return vec3(v.x(), v.y(), v.z()); }
inline btQuaternion ToBt(const quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline quat FromBt(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }

btDiscreteDynamicsWorld& BulletWorld(PhysicsWorld& world);

// The inertia of a body made of several shapes: its mass shared by the children's volumes, each
// child's inertia turned into the body's frame and moved to its centre (parallel axes), diagonal
// terms only.
btVector3 CompoundInertia(const btCompoundShape& shape, float mass);

// The Bullet body of an enabled Rigidbody on an active object (its world transform is the object's
// world position and rotation; scale lives in the shapes), or nullptr. It stays the same object
// while the component stays enabled; before it is removed, every joint host hears BodyRemoved.
btRigidBody* BulletBody(Rigidbody& body);

// Something that owns constraints between bodies (a joint). The world calls it around each step.
class JointHost {
public:
    virtual ~JointHost() = default;
    virtual void BeforeStep(float step) = 0;                // apply settings changed since the last step
    virtual void AfterStep(float step) = 0;                 // read applied forces, break if over the limit
    virtual void BodyRemoved(const btRigidBody* body) = 0;  // drop any constraint that uses body, now
};
void AddJointHost(PhysicsWorld& world, JointHost& host);
void RemoveJointHost(PhysicsWorld& world, JointHost& host);

}  // namespace kw
