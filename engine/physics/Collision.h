#pragma once
// What the physics world reports: contacts of a collision, hits of a query.
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

class Collider;
class Object;
class Rigidbody;
class Transform;

inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// Whether a query sees trigger volumes: as the world's queriesHitTriggers says, never, or always.
enum class QueryTriggers { UseGlobal, Ignore, Collide };

struct ContactPoint {
    vec3 point{0};
    vec3 normal{0};  // pointing from the other collider toward this one
    float separation = 0;
};

// Delivered to OnCollisionEnter of the behaviours on each of the two objects.
struct Collision {
    Collider* collider = nullptr;    // the other collider
    Rigidbody* rigidbody = nullptr;  // the other collider's body, if any
    vec3 relativeVelocity{0};        // of the other body relative to this one
    std::vector<ContactPoint> contacts;
    Object& object() const;
    Transform& transform() const;
};

struct RaycastHit {
    vec3 point{0};
    vec3 normal{0};
    float distance = 0;
    Collider* collider = nullptr;
    Rigidbody* rigidbody() const;
    Transform* transform() const;
};

}  // namespace kw
