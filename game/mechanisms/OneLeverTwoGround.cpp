/*
 * Swings one handle and then moves two grounds as a pair. A key press in reach sets LeverKey,
 * Stroke turns the handle over about a second and flips LeverLeft at its end, and from the next
 * step Travel takes the grounds to the side it names. Update only stores key presses for the
 * physics step, where all the movement happens.
 */
#include "game/mechanisms/OneLeverTwoGround.h"

#include "engine/animation/Animator.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/GameManager.h"

namespace kw {

void OneLeverTwoGround::Reflect(TypeBuilder<OneLeverTwoGround>& t) {
    t.RequiredField("lever", &OneLeverTwoGround::lever)
        .RequiredField("ground1", &OneLeverTwoGround::ground1)
        .RequiredField("ground2", &OneLeverTwoGround::ground2)
        .Field("pivot", &OneLeverTwoGround::pivot)
        .Field("Speed", &OneLeverTwoGround::Speed)
        .Field("LeverLeft", &OneLeverTwoGround::LeverLeft)
        .Field("LeverKey", &OneLeverTwoGround::LeverKey)
        .Field("GroundRightPos", &OneLeverTwoGround::GroundRightPos)
        .Field("UserDistance", &OneLeverTwoGround::UserDistance)
        .Field("leverAnim", &OneLeverTwoGround::leverAnim)
        .Field("player", &OneLeverTwoGround::player)
        .Field("input", &OneLeverTwoGround::input);
}

void OneLeverTwoGround::Start() {
    ready_ = RequireReferences(*this, {{"lever", bool(lever)},
                                       {"ground1", bool(ground1)},
                                       {"ground2", bool(ground2)},
                                       {"GameManager.manager", bool(GameManager::manager)}});
    if (ready_) player = PlayerCharacter();
}

bool OneLeverTwoGround::ReachSphere(vec3& centre, float& radius) const {
    // The device is listed on enable whether or not its references are set, so a missing handle
    // has to be handled here.
    if (!lever) return false;
    centre = lever->position();
    radius = UserDistance;
    return true;
}

void OneLeverTwoGround::FixedUpdate() {
    const bool pressed = keyPress_.Take(world());  // taken out of reach too, so it does not wait
    if (!ready_) return;
    const float dt = world().time().fixedDeltaTime();
    const bool inReach = InReach(*lever, player, UserDistance);
    ShowReach(leverAnim.Get(), inReach);
    // A press during a stroke has already been taken above and is lost, so it cannot queue up a
    // second throw. A press while the grounds are still travelling does count: they halt for the
    // stroke and then head the other way.
    if (inReach && input == 0 && !LeverKey && pressed) LeverKey = true;
    if (LeverKey) {
        Stroke(dt);
        return;  // the grounds hold while the handle travels
    }
    Travel(dt);
}

void OneLeverTwoGround::Stroke(float dt) {
    input = Clamp01(input + dt);  // one stroke per second
    if (input >= 1) {
        // The last step ends the stroke without turning the handle.
        input = 0;
        // Flipped only at the end, because the angle below and the direction in Travel both depend
        // on it.
        LeverLeft = !LeverLeft;
        LeverKey = false;
        return;
    }
    // With pivot -1 the throw from the left runs from 0 to -90 degrees, and the throw back from
    // -90 to 0. The fixed -90 is where the return starts, so the two swings join up only for that
    // pivot.
    const float angle = LeverLeft ? pivot * 90 * input : pivot * -90 * input - 90;
    lever->SetLocalRotation(Euler(0, 0, angle));
}

void OneLeverTwoGround::Travel(float dt) {
    const float x = ground1->localPosition().x;
    // Tested before the move, so ground1 can pass a stop by up to one step. The stops are met only
    // if moving along its forward axis raises its local x. Where the two match one to one, Speed 2
    // covers the 12.8 units in 6.4 seconds.
    if (LeverLeft ? x >= 0 : x <= GroundRightPos) return;
    // One displacement in the world for both, along the first ground's forward axis.
    const vec3 step = ground1->forward() * (dt * Speed) * (LeverLeft ? 1.0f : -1.0f);
    ground1->SetPosition(ground1->position() + step);
    // ground2 has no stop of its own: it halts with ground1 and keeps its offset from it.
    ground2->SetPosition(ground2->position() + step);
}

}  // namespace kw
