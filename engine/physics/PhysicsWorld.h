#pragma once
// One dynamics world for all loaded scenes, on Bullet. The frame loop steps it at the fixed step
// (or a caller steps it by hand with Simulate when autoSimulation is off); contacts and trigger
// overlaps are turned into events after each step, never from inside Bullet's callbacks.
//
// Components join when enabled and leave when disabled; fields changed at run time (sizes, trigger
// flags, masses, layers, the kinematic switch) and moved transforms are picked up at the next step,
// so queries in between still see the last step's shapes.
//
// Events, delivered after the step with leaves before entries:
//   - OnTriggerEnter / OnTriggerExit when a trigger overlaps another collider and when it stops;
//   - OnCollisionEnter when a dynamic body starts touching something solid (another body, a static
//     collider or a character capsule); relativeVelocity is taken from the velocities the two had
//     at the start of that step (the speed of the impact).
// At least one side must be a Rigidbody or a CharacterCapsule: two static colliders never report.
// Each callback goes to the behaviours of the collider's own object and, when the collider belongs
// to a body on another object (a child collider), to that body's object too. A collider disabled
// (or deactivated) inside a volume leaves it at the next step unless it is back by then; one being
// destroyed leaves it at once, while it can still be named.
//
// The physics world is a service of its World: make it after the World and end it before.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/physics/Collision.h"

namespace kw {

class World;

class PhysicsWorld {
public:
    // Attaches itself to the world as its physics service.
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of a world; nullptr when none was attached.
    static PhysicsWorld* Of(const World& world);

    vec3 gravity() const;
    void SetGravity(vec3 g);
    bool autoSimulation = true;
    bool queriesHitTriggers = true;

    // The frame loop's fixed step: Simulate(fixed step) when autoSimulation is on.
    void FixedStep();
    // Advances exactly `step` seconds: bodies follow their transforms, the step runs, dynamic bodies
    // write their poses back, then trigger and collision events are delivered.
    void Simulate(float step);

    // The collision matrix of the 32 layers; every pair collides until told otherwise.
    void IgnoreLayerCollision(int a, int b, bool ignore = true);
    bool GetIgnoreLayerCollision(int a, int b) const;

    // Queries. A zero or non-finite direction, a negative radius or a distance of 0 or less hits
    // nothing; an infinite distance reaches 10 km. Hits are sorted by distance. A cast shape that
    // starts overlapping a collider hits it at distance 0. A body's collider is found by the layer
    // of its own object.
    bool Raycast(vec3 origin, vec3 direction, RaycastHit& hit, float maxDistance = INFINITY,
                 uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    bool Raycast(vec3 origin, vec3 direction, float maxDistance = INFINITY, uint32_t layerMask = kAllLayers,
                 QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    // Every hit along the ray, nearest first; out is cleared first. Returns the count.
    int RaycastAll(vec3 origin, vec3 direction, std::vector<RaycastHit>& out, float maxDistance = INFINITY,
                   uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    bool SphereCast(vec3 origin, float radius, vec3 direction, RaycastHit& hit, float maxDistance = INFINITY,
                    uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    bool CheckSphere(vec3 center, float radius, uint32_t layerMask = kAllLayers,
                     QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    int OverlapSphere(vec3 center, float radius, std::vector<Collider*>& out, uint32_t layerMask = kAllLayers,
                      QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    int OverlapCapsule(vec3 point0, vec3 point1, float radius, std::vector<Collider*>& out,
                       uint32_t layerMask = kAllLayers, QueryTriggers triggers = QueryTriggers::UseGlobal) const;
    // The point of the collider nearest to point (point itself when inside).
    vec3 ClosestPoint(const Collider& collider, vec3 point) const;

    // Debug lines of colliders (and contact points when asked) for the renderer.
    using LineSink = std::function<void(vec3 from, vec3 to, Color color)>;
    void DrawDebug(const LineSink& line, bool contacts = false) const;

    struct Impl;
    Impl& impl() { return *impl_; }
    const Impl& impl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

// Registers the physics component types (colliders, Rigidbody, CharacterCapsule) so scene files can
// name them; the PhysicsWorld constructor calls it too.
void RegisterPhysicsTypes();

// Puts an object at a world position the way a teleport should: a character capsule on it moves
// without sweeping (CharacterCapsule::Teleport), anything else through its transform (bodies
// follow at the next step).
void PlaceObject(Object& object, vec3 position);

}  // namespace kw
