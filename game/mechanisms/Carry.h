#pragma once
// The carry mechanism that the movable box and the numbered blocks share: the load's sound and
// effect, the character's hold point and carry animations, and the load's moves between the hold
// point, a target spot and the loose world.
#include <string_view>

#include "engine/core/Reflect.h"

namespace kw {

class AudioSource;
class ControlSetup;
class Object;
class ParticleSystem;
class Rigidbody;

// Put down this close to its target spot (world units, inclusive), a load is set onto it.
inline constexpr float kPlacingDistance = 2;
// A load set onto its target spot sits this far above it, in the spot's local space.
inline constexpr vec3 kPlacedOffset{0, 1.5f, 0};

// Adds the carry sound to the load: kupClip on the sfxGroup, fully 3D, volume 0.75, one-shot, not
// playing on awake. Without GameManager.manager the source has no clip.
AudioSource& AddCarrySound(Object& load);
// A copy of GameManager.manager.kupParticle as a child of the load, not started here; the particle
// system on it (or below it), null when the template is unset or has none.
ParticleSystem* AddCarryEffect(Object& load);
// The first HoldBoxPosition found depth-first in the character's hierarchy; null when there is none.
Transform* HoldPoint(const Transform& character);
// The switchboard (ControlSetup.setup) and its hold button; null, reported once naming the load,
// when either is missing: the load is not carried then.
Object* HoldButton(const Component& load, ControlSetup*& board);
// Hides the switchboard's hold button, if there is one.
void HideHoldButton();
// Fires an animator trigger ("CarryIn", "CarryOut") on the character's own animator, if it has one.
void FireCarry(const Transform* character, std::string_view trigger);

// The load at the hold point: parented to it at its origin, upright.
void HoldAt(Transform& load, Transform& holdPoint);
// The load parented to its target spot at kPlacedOffset, upright.
void SetOnto(Transform& load, Transform& spot);
// The load back in the loose world where it is.
void LetLoose(Transform& load);
// Within kPlacingDistance of the spot.
bool WithinPlacing(const Transform& load, const Transform& spot);

// Plays or stops what is there.
void PlayCarry(AudioSource* sound, ParticleSystem* effect);
void StopEffect(ParticleSystem* effect);
void SetKinematic(Rigidbody* body, bool kinematic);

}  // namespace kw
