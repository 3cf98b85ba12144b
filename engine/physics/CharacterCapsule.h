#pragma once
// The character capsule controller: a kinematic capsule moved only by Move, with a sweep-based
// collide-and-slide. It climbs steps up to stepOffset and slopes up to slopeLimit, slides along
// walls, pushes nothing, rides the object it is parented under, and enters trigger volumes like
// any collider.
//
// The capsule stands upright whatever its object's rotation; center is placed by the object's
// transform. It keeps skinWidth of space between itself and every surface (resting on a floor, its
// bottom is skinWidth above it). Dynamic bodies collide with it as with a wall; its own moves stop
// at them. What is parented under the capsule's object (a load it carries) is no obstacle to it:
// its moves pass through that and nothing there pushes it out. Collision flags: kCollidedBelow
// for a touch on its lower half (ground, or a steep slope under it), kCollidedAbove for its upper
// half, kCollidedSides for its straight part. A move shorter than minMoveDistance does nothing and
// keeps the flags. Without a physics world Move just translates.
#include "engine/physics/Collider.h"

namespace kw {

enum CollisionFlags : int { kCollidedNone = 0, kCollidedSides = 1, kCollidedAbove = 2, kCollidedBelow = 4 };

class CharacterCapsule : public Collider {
public:
    KW_COMPONENT(CharacterCapsule, Collider)

    float radius = 0.5f;
    float height = 2.0f;       // end to end, caps included
    float slopeLimit = 45.0f;  // degrees
    float stepOffset = 0.3f;   // metres
    float skinWidth = 0.08f;
    float minMoveDistance = 0.001f;

    // Moves by displacement (world metres) as far as the world allows; returns the sides touched.
    int Move(vec3 displacement);
    // True when the last Move touched ground below.
    bool isGrounded() const { return (lastFlags_ & kCollidedBelow) != 0; }
    int collisionFlags() const { return lastFlags_; }
    // Distance actually travelled by the last Move, per second of that frame.
    vec3 velocity() const { return velocity_; }
    // Puts the capsule's object at position without sweeping (the runner's place, respawns); the
    // next move first lifts it out to its skin width from anything nearer (a floor it was put on
    // flush) and is not grounded until it touches ground.
    void Teleport(vec3 position);

    static void Reflect(TypeBuilder<CharacterCapsule>& t);

private:
    int lastFlags_ = kCollidedNone;
    vec3 velocity_{0};
    bool warnedDisabled_ = false;
};

}  // namespace kw
