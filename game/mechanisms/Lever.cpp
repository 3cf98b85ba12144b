/*
 * Runs a lever in three stages each frame: Interact may flip the commanded state isOpen, Stroke
 * moves the handle after it, and Slide moves the ground once the handle has arrived. The state
 * leverOpen trails isOpen and catches up when the stroke ends; while the two differ, the ground
 * holds still. Start must have found its references first, since the later stages use the handle
 * and the ground without testing them.
 */
#include "game/mechanisms/Lever.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/GameManager.h"

namespace kw {

void Lever::Reflect(TypeBuilder<Lever>& t) {
    t.RequiredField("t_Lever", &Lever::t_Lever)
        .RequiredField("t_Ground", &Lever::t_Ground)
        .Field("closePos", &Lever::closePos)
        .Field("Speed", &Lever::Speed)
        .Field("Pivot", &Lever::Pivot)
        .Field("input", &Lever::input)
        .Field("isOpen", &Lever::isOpen)
        .Field("leverOpen", &Lever::leverOpen)
        .Field("UserDistance", &Lever::UserDistance)
        .Field("isMobile", &Lever::isMobile)
        .Field("mobileButtonOpen", &Lever::mobileButtonOpen)
        .Field("keySprite", &Lever::keySprite)
        .Field("handleAnim", &Lever::handleAnim)
        .Field("direction", &Lever::direction)
        .Field("GroundPivot", &Lever::GroundPivot)
        .Field("player", &Lever::player)
        .Field("lookAtTransform", &Lever::lookAtTransform)
        .Field("audioSource", &Lever::audioSource)
        .Field("particle", &Lever::particle);
}

// On x with closePos 2.5, a GroundPivot of -1 carries the ground down to 0 and back up to 2.5, so
// the result is false; with +1 it would move away from both stops. On y the signs swap, for
// example closePos -2.5 with GroundPivot 1. A zero in either value also counts as unreachable.
bool Lever::StopsUnreachable(Direction direction, float closePos, float GroundPivot) {
    // The open stop is 0, approached from above on x and z and from below on y.
    if (direction == Direction::Y) return !(GroundPivot > 0 && closePos < 0);
    return !(GroundPivot < 0 && closePos > 0);
}

void Lever::Start() {
    ready_ = RequireReferences(*this, {{"t_Lever", bool(t_Lever)},
                                       {"t_Ground", bool(t_Ground)},
                                       {"GameManager.manager", bool(GameManager::manager)}});
    // ready_ stays false after a failed check, which turns Update into a no-op. The animator is
    // not on the required list because the handle functions accept null.
    if (!ready_) return;
    player = PlayerCharacter();
    lookAtTransform = CameraRig();
    ShowRed(handleAnim.Get());
    audioSource = AddSlideSound(t_Ground->object());
    particle = GameManager::manager->leverParticle;
}

bool Lever::ReachSphere(vec3& centre, float& radius) const {
    centre = transform().position();
    radius = UserDistance;
    return true;
}

void Lever::Update() {
    if (!ready_) return;
    Interact();
    Stroke(world().time().deltaTime());
}

void Lever::Interact() {
    const bool inReach = InReach(transform(), player, UserDistance);
    const Press press = CheckInteraction(inReach, isMobile, mobileButtonOpen, InteractionButton(), keySprite.Get(),
                                         lookAtTransform.Get(), KeyWentDown(world()));
    // The check above runs even during a stroke, so that the button and prompt keep following
    // reach; only the press is dropped, not saved for later. Comparing floats exactly works here
    // because Clamp01 ends each stroke on exactly 0 or 1.
    if (press == Press::None || (input != 0 && input != 1)) return;
    isOpen = !isOpen;
    // Held down, the button flips the lever again each time the handle comes to rest.
    if (press == Press::Touch) ShowGreen(handleAnim.Get());
}

void Lever::Stroke(float dt) {
    // With Speed 2 and dt 0.02 the handle gains 0.04 a frame and opens in half a second, then
    // loses 0.02 a frame on the way back.
    input = Clamp01(isOpen ? input + dt * Speed : input - dt);  // the return is one stroke a second
    t_Lever->SetLocalRotation(Euler(0, 0, input * Pivot * 90));
    // leverOpen acts as a latch: input stays at its end value while the lever rests, and without
    // the latch an effect would be placed every frame.
    if (isOpen && input >= 1 && !leverOpen) {
        leverOpen = true;
        PlaceEffect(world(), particle, t_Ground->position() + vec3(1.75f, 0, 0));
    } else if (!isOpen && input <= 0 && leverOpen) {
        leverOpen = false;
        PlaceEffect(world(), particle, t_Ground->position());
    }
    // A lever that starts with both states false slides its ground towards closePos from the first
    // frame, without any press.
    if (leverOpen == isOpen) Slide(isOpen, dt);  // otherwise the ground waits for the handle
}

void Lever::Slide(bool opening, float dt) {
    // The enum value is used as an index into the position, so a value other than 0, 1 or 2 must
    // not get past this test.
    if (direction != Direction::X && direction != Direction::Y && direction != Direction::Z) return;
    const int axis = int(direction);
    vec3 position = t_Ground->localPosition();
    const float at = position[axis];
    // Tested before the step, so the ground overshoots a stop by one step at most.
    const bool rising = direction == Direction::Y;
    // On x with closePos 2.5, opening stops at 0 or below and closing at 2.5 or above. On y with
    // closePos -2.5, opening stops at 0 or above and closing at -2.5 or below.
    const bool stopped = opening ? (rising ? at >= 0 : at <= 0) : (rising ? at <= closePos : at >= closePos);
    if (!stopped) {
        // GroundPivot -1, Speed 2 and dt 0.02 give -0.04 a frame when opening and +0.04 when
        // closing.
        position[axis] += (opening ? 1 : -1) * GroundPivot * Speed * dt;
        t_Ground->SetLocalPosition(position);
    }
    if (direction == Direction::X) KeepPlaying(audioSource.Get(), !stopped);
}

}  // namespace kw
