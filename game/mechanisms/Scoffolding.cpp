/*
 * Works a handle that sends a scaffold back and forth between two stops. Update records key
 * presses and moves the scaffold, while FixedUpdate takes the recorded press, tests the reach and
 * starts Swing. Swing turns the handle and, at the top, sets groundL and groundR; Travel reads
 * those flags each frame, so the scaffold slides on while the handle falls. lever1anim spans the
 * whole swing and keeps a second one from starting.
 */
#include "game/mechanisms/Scoffolding.h"

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/GameManager.h"

namespace kw {

void Scoffolding::Reflect(TypeBuilder<Scoffolding>& t) {
    t.RequiredField("t_Lever1", &Scoffolding::t_Lever1)
        .RequiredField("t_Ground", &Scoffolding::t_Ground)
        .Field("Speed", &Scoffolding::Speed)
        .Field("leftPos", &Scoffolding::leftPos)
        .Field("rightPos", &Scoffolding::rightPos)
        .Field("moveDir", &Scoffolding::moveDir)
        .Field("direction", &Scoffolding::direction)
        .Field("lever1Sprite", &Scoffolding::lever1Sprite)
        .Field("lever1Anim", &Scoffolding::lever1Anim)
        .Field("karakter", &Scoffolding::karakter)
        .Field("lookAtTransform", &Scoffolding::lookAtTransform)
        .Field("UserDistance", &Scoffolding::UserDistance)
        .Field("isMobile", &Scoffolding::isMobile)
        .Field("mobileButtonOpen", &Scoffolding::mobileButtonOpen)
        .Field("audioSource", &Scoffolding::audioSource)
        .Field("groundL", &Scoffolding::groundL)
        .Field("groundR", &Scoffolding::groundR)
        .Field("lever1anim", &Scoffolding::lever1anim);
}

void Scoffolding::Start() {
    ready_ = RequireReferences(*this, {{"t_Lever1", bool(t_Lever1)},
                                       {"t_Ground", bool(t_Ground)},
                                       {"GameManager.manager", bool(GameManager::manager)}});
    if (!ready_) return;
    karakter = PlayerCharacter();
    lookAtTransform = CameraRig();
    ShowRed(lever1Anim.Get());
    // Must follow the ready_ test, because t_Ground is dereferenced to place the sound on the
    // scaffold.
    audioSource = AddSlideSound(t_Ground->object(), 0.5f);
}

bool Scoffolding::ReachSphere(vec3& centre, float& radius) const {
    if (!t_Lever1) return false;
    centre = t_Lever1->position();
    radius = UserDistance;
    return true;
}

void Scoffolding::FixedUpdate() {
    // Physics steps and frames do not run one to one, so a key press read directly here could be
    // missed or seen twice. Update therefore keeps it and this step takes it, before the ready_
    // test so that it does not stay pending.
    const bool keyWentDown = keyPress_.Take(world());
    if (!ready_) return;
    const bool inReach = InReach(*t_Lever1, karakter, UserDistance);
    ShowReach(lever1Anim.Get(), inReach);
    const Press press = CheckInteraction(inReach, isMobile, mobileButtonOpen, InteractionButton(), lever1Sprite.Get(),
                                         lookAtTransform.Get(), keyWentDown);
    if (press == Press::None) return;
    // A held button presses on every step; the colours follow each press.
    if (press == Press::Touch) ShowGreen(lever1Anim.Get());
    if (!lever1anim) StartRoutine(Swing());  // a press during a swing has no effect
}

Routine Scoffolding::Swing() {
    if (lever1anim) co_return;
    lever1anim = true;
    float u = 0;
    for (;;) {
        // With Speed 2 and frames of 0.02 s, u grows by 0.04 a pass and the rise takes about 25
        // passes. The clamp makes it end at exactly 1, which the break below relies on.
        u = Clamp01(u + world().time().deltaTime() * Speed);
        Turn(u);
        if (u >= 1) break;
        co_await Seconds(world().time().deltaTime());
    }
    // At the top the scaffold is sent the other way, wherever it is.
    groundL = moveDir == Move::Left;
    groundR = moveDir == Move::Right;
    // Flipped only after both flags were taken from it. With the default Left, the first swing
    // sends the scaffold to leftPos and the second to rightPos.
    moveDir = moveDir == Move::Left ? Move::Right : Move::Left;
    co_await Seconds(world().time().deltaTime());
    for (;;) {
        // The fall continues from the u of 1 that the rise left, and the clamp brings the handle
        // back to exactly its rest angle.
        u = Clamp01(u - world().time().fixedDeltaTime() * Speed);
        Turn(u);
        if (u <= 0) break;
        co_await Seconds(world().time().deltaTime());
    }
    lever1anim = false;
}

void Scoffolding::Turn(float u) {
    // u runs from 0 at rest to 1 at the top, so 0.5 is a roll of 55 degrees. In Right mode the
    // handle is also turned half round.
    t_Lever1->SetLocalRotation(Euler(0, direction == Direction::Right ? 180.0f : 0.0f, u * 110));
}

void Scoffolding::Update() {
    keyPress_.Keep(world());
    if (ready_) Travel();
}

void Scoffolding::Travel() {
    const float x = t_Ground->localPosition().x;
    const float s = world().time().deltaTime() * Speed;
    const bool along = direction == Direction::Right;
    // Toward the left stop: along the parent's -x, or the scaffold's own forward in the world; to
    // the right the opposite.
    const float sign = groundL && x > leftPos ? -1.0f : !groundL && groundR && x < rightPos ? 1.0f : 0.0f;
    // sign is picked from three constants, so the comparison with zero is exact. With the default
    // stops, a scaffold at x = -3 gets -1 when groundL is set and 1 when groundR is set; at a
    // stop, or before the first swing, it gets 0.
    const bool moving = sign != 0;
    if (moving && along)
        t_Ground->SetLocalPosition(t_Ground->localPosition() + sign * s * vec3(1, 0, 0));
    else if (moving)
        t_Ground->SetPosition(t_Ground->position() - sign * s * t_Ground->forward());
    // Called every frame in Right mode so that the sound follows the motion; in Forward mode this
    // method leaves the sound alone.
    if (along) KeepPlaying(audioSource.Get(), moving);
}

}  // namespace kw
