#pragma once
// Inside the physics module only: the state behind PhysicsWorld, Collider and Rigidbody.
//
// Every enabled collider and body owns one record here. A collider is either a child shape of its
// body's collision shape (solid box, sphere and capsule colliders under a Rigidbody) or a Bullet
// collision object of its own (static colliders, triggers, mesh colliders and the character
// capsule). Each collision object's user pointer is its Proxy, which says what it stands for.
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/World.h"
#include "engine/physics/BulletAccess.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace kw {

enum class ColliderKind : uint8_t { Box, Sphere, Capsule, Mesh, Character };

// What a Bullet collision object stands for.
struct Proxy {
    enum Kind : uint8_t { kStatic, kTrigger, kCapsule, kBody };
    Kind kind = kStatic;
    bool dynamic = false;  // a body that is not kinematic
    uint8_t layer = 0;
    uint32_t layerBits = 1;              // the layers queries may find it on (a body: those of its colliders)
    uint32_t hooks = 0;                  // event hooks overridden on the objects it reports to
    Rigidbody::Body* body = nullptr;     // kBody: its body; otherwise the body it belongs to, if any
    Collider::Body* collider = nullptr;  // not kBody: its collider
};

inline Proxy* ProxyOf(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

// The parameters a collider's shape was built from; a change means a rebuild.
struct ShapeKey {
    ColliderKind kind = ColliderKind::Box;
    vec3 dims{0};    // box: size; sphere: radius; capsule: radius, height, direction
    vec3 center{0};  // in the object's space
    vec3 scale{1};   // the object's world scale
    const Mesh* mesh = nullptr;
    bool operator==(const ShapeKey&) const = default;
};

// Bad-input messages, each logged once per component.
enum BadInput : uint32_t {
    kBadSize = 1u << 0,
    kBadCenter = 1u << 1,
    kBadMass = 1u << 2,
    kBadVector = 1u << 3,
    kBadPose = 1u << 4,
    kNoMesh = 1u << 5,
    kMeshOnDynamic = 1u << 6,
    kBadMove = 1u << 7,
    kBadStep = 1u << 8,
};
// Logs message about component unless this kind of message was logged for it already.
void ReportOnce(uint32_t& reported, uint32_t kind, const Component& component, const std::string& message);

struct Collider::Body {
    PhysicsWorld::Impl* impl = nullptr;
    Collider* owner = nullptr;
    ColliderKind kind = ColliderKind::Box;
    uint32_t slot = 0;   // its identity in pair records, kept until the collider is destroyed
    int listIndex = -1;  // in Impl::colliders while enabled
    bool enabled = false;

    Rigidbody::Body* rigidbody = nullptr;            // the body it is part of or attached to
    bool inCompound = false;                         // a child shape of rigidbody's collision shape
    btTransform local = btTransform::getIdentity();  // pose relative to rigidbody (in compound)

    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<struct MeshShape> meshShape;  // mesh colliders: the shared triangle data
    ShapeKey key;
    vec3 worldCenter{0};  // the collider's centre in world space, as last placed

    std::unique_ptr<btCollisionObject> object;  // standalone collision object, when not in a compound
    bool inWorld = false;
    Proxy proxy;

    uint32_t stamp = ~0u;  // transform change stamp when last placed
    uint8_t layer = 0;
    bool trigger = false;
    size_t componentCount = ~size_t(0);  // of its object, when hooks was read
    uint32_t hooks = 0;                  // event hooks overridden on its object
    uint32_t reported = 0;

    // Character capsule only.
    uint64_t checkedStep = ~0ull;  // the step it was last checked for overlaps
    size_t checkedMoved = 0;       // how many of that step's movedSolids it has checked
    uint32_t movedStamp = ~0u;     // transform stamp after its last Move
    bool standing = false;         // its last Move touched walkable ground
    Ref<Collider> ground;          // static or kinematic ground it stood on after its last Move
    vec3 groundNormal{0};
    const Body* stepFailedOn = nullptr;  // what it last failed to step over, from where
    vec3 stepFailedAt{0};
    uint32_t stepFailedCount = 0;
};

struct Rigidbody::Body {
    PhysicsWorld::Impl* impl = nullptr;
    Rigidbody* owner = nullptr;
    int listIndex = -1;
    bool registered = false;

    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    Proxy proxy;
    std::vector<Collider::Body*> attached;  // every collider that belongs to it (compound children and others)

    // Settings as last applied to the Bullet body.
    float mass = -1, drag = -1, angularDrag = -1, dampingStep = 0;
    bool kinematic = false, gravity = true;
    int constraints = -1;
    uint8_t layer = 0;

    uint32_t stamp = ~0u;  // transform change stamp after it was last placed or written back
    bool hasMovePosition = false, hasMoveRotation = false;
    vec3 movePosition{0};
    quat moveRotation{1, 0, 0, 0};
    vec3 stepVelocity{0};  // velocity at the start of the last step (collision relative velocity)
    size_t componentCount = ~size_t(0);
    uint32_t hooks = 0;
    uint32_t reported = 0;
};

// Triangle data of one Mesh asset shared by every collider that uses it.
struct MeshShape {
    std::shared_ptr<const Mesh> mesh;
    std::vector<uint32_t> indices;  // every sub-mesh, valid triangles only
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

// Broadphase pairs: the collision matrix and which kinds of objects meet at all.
struct PairFilter : btOverlapFilterCallback {
    const uint32_t* collides = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override;
};
bool PairAllowed(const Proxy& a, const Proxy& b, const uint32_t* collides);

// Two colliders touching or overlapping during the last step.
struct PairRecord {
    uint64_t key = 0;  // both slots, smaller first
    uint32_t a = 0, b = 0;
    int manifold = -1;
    bool trigger = false;
    bool operator<(const PairRecord& o) const { return key < o.key; }
};

struct PendingEvent {
    enum Type : uint8_t { kTriggerExit, kTriggerEnter, kCollisionEnter };
    Type type = kTriggerEnter;
    Ref<Collider> a, b;
    vec3 relativeVelocity{0};  // of b relative to a
    int contactCount = 0;
    ContactPoint contacts[4];  // as a sees them: normals from b toward a
};

struct PhysicsWorld::Impl {
    explicit Impl(World& world);
    ~Impl();

    World& world;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    PairFilter filter;
    uint32_t collides[32];  // bit b of collides[a]: layers a and b collide
    bool matrixChanged = false;
    vec3 gravity{0, -9.81f, 0};
    uint64_t stepCount = 0;
    bool simulating = false;
    bool delivering = false;
    uint32_t reported = 0;

    std::vector<Collider::Body*> colliders;  // enabled colliders
    std::vector<Rigidbody::Body*> bodies;    // registered bodies
    std::vector<Collider::Body*> slots;      // by slot; nullptr when free
    std::vector<uint32_t> freeSlots;
    std::vector<JointHost*> hosts;
    std::vector<JointHost*> hostsCalling;  // the hosts as a call to each began; null where one left since
    std::vector<PairRecord> previous, current;
    std::vector<PendingEvent> events;
    Collision collision;  // reused for each collision callback
    std::unordered_map<const Mesh*, std::weak_ptr<MeshShape>> meshes;
    std::vector<Collider*> scratchColliders;
    // Bounds of solid, non-dynamic things that moved, appeared or changed shape since the current
    // step began: character capsules look for overlaps only where these are.
    std::vector<std::pair<btVector3, btVector3>> movedSolids;
    void NoteMoved(const btCollisionObject* o);

    // ---- registration (OnEnable / OnDisable)
    void EnableCollider(Collider& c);
    // deliverLeaves: the volumes it is in hear it leave now (it is being destroyed); otherwise they
    // hear it at the next step unless it is back by then.
    void DisableCollider(Collider& c, bool deliverLeaves);
    void ForgetCollider(Collider& c, bool deliverLeaves);  // the collider is being destroyed
    Rigidbody::Body* EnableBody(Rigidbody& r);
    void DisableBody(Rigidbody& r);
    void DetachAll();

    // ---- structure
    Rigidbody::Body* FindOwner(const Collider& c) const;
    void Reattach(Collider::Body& cb);
    void Detach(Collider::Body& cb);
    bool BuildShape(Collider::Body& cb, const ShapeKey& key);
    ShapeKey KeyOf(Collider::Body& cb, vec3 scale);
    void RebuildBodyShape(Rigidbody::Body& body);
    void ApplyMass(Rigidbody::Body& body);
    void ApplySettings(Rigidbody::Body& body, float step);
    void PlaceStandalone(Collider::Body& cb, bool teleport);
    btTransform LocalPose(const Collider::Body& cb, const Rigidbody::Body& body) const;
    void AddObject(Collider::Body& cb);
    void RemoveObject(Collider::Body& cb);
    void Refilter(btCollisionObject* o);
    void WakeAround(const btCollisionObject* o);
    void UpdateHooks(Collider::Body& cb);
    void UpdateBodyProxy(Rigidbody::Body& body);

    // ---- the step
    void Sync(float step);
    void SyncCollider(Collider::Body& cb);
    void SyncBody(Rigidbody::Body& body, float step);
    void WriteBack();
    void ScanPairs();
    void Deliver();
    void DeliverTrigger(Collider& self, Collider& other, bool enter);
    void DeliverCollision(Collider& self, Collider& other, const PendingEvent& e, bool flip);
    void ReleasePairs(uint32_t slot, bool deliver);
    vec3 StepVelocity(const Proxy& p) const;

    // ---- lookups
    // The collider behind a collision object and (for compound bodies) a child index.
    Collider::Body* Resolve(const btCollisionObject* o, int childIndex) const;
    uint32_t AllocateSlot(Collider::Body* cb);
};

// Which collision objects a query sees.
struct QueryFilter {
    uint32_t mask = 0xFFFFFFFFu;
    bool triggers = false;
    const btCollisionObject* ignore = nullptr;
    const Transform* carrier = nullptr;  // set: what is parented under it is not seen (what it carries)
    const uint32_t* collides = nullptr;  // set: only what collides with layer `layer` in the matrix
    int layer = 0;
    bool Accepts(const btCollisionObject* o) const;
    bool AcceptsCollider(const Collider::Body& cb) const { return (mask >> cb.layer) & 1u; }
};

struct SweepHit {
    float fraction = 1;
    vec3 point{0}, normal{0};  // normal points from the surface toward the swept shape
    Collider::Body* collider = nullptr;
    const btCollisionObject* object = nullptr;
};
// The first thing a convex shape meets moving from `from` to `to` (same rotation at both ends).
// With minApproach, surfaces the move approaches more slowly than that (per unit of its length:
// grazing contacts) are passed by.
bool Sweep(PhysicsWorld::Impl& impl, const btConvexShape& shape, const btTransform& from, const btTransform& to,
           const QueryFilter& filter, SweepHit& hit, float minApproach = -2);

// Solid objects the filter accepts whose bounds touch [lo, hi], up to max of them; -1 when there
// are more.
int GatherObjects(PhysicsWorld::Impl& impl, const btVector3& lo, const btVector3& hi, const QueryFilter& filter,
                  btCollisionObject** out, int max);
// Sweep against the given objects only; convex ones count as met within `reach` of the shape.
bool SweepAmong(PhysicsWorld::Impl& impl, const btConvexShape& shape, const btTransform& from, const btTransform& to,
                btCollisionObject* const* objects, int count, const QueryFilter& filter, SweepHit& hit,
                float minApproach, float reach);

// The first thing a ray from `from` to `to` meets.
bool CastRay(PhysicsWorld::Impl& impl, vec3 from, vec3 to, const QueryFilter& filter, SweepHit& hit);

// Reaches the private state of components for the physics module.
struct PhysicsWorldAccess {
    static std::unique_ptr<Collider::Body>& Of(Collider& c) { return c.body_; }
    static std::unique_ptr<Rigidbody::Body>& Of(Rigidbody& r) { return r.body_; }
};

PhysicsWorld::Impl* ImplOf(const Component& c);

btTransform ToBt(vec3 p, quat r);
bool Finite(vec3 v);
bool Finite(quat q);

// The event hooks any behaviour on an object overrides: physics records contacts only for these.
inline uint32_t HooksOfObject(const Object& o) {
    uint32_t h = 0;
    for (const auto& c : o.components()) h |= c->type().hooks;
    return h;
}

inline constexpr uint32_t kEventHooks = kHookOnTriggerEnter | kHookOnTriggerExit | kHookOnCollisionEnter;

}  // namespace kw
