/*
 * Lets the player lift a box and put it down with the hold button. Start launches SetUp, which
 * opens the gate for FixedUpdate; that measures the distance, shows or hides the button and starts
 * Carry while the button is down. Carry picks PickUp or PutDown by playerConnect and then holds
 * the run lock for a while. The box counts as carried only once PickUp has found a hold point.
 */
#include "game/mechanisms/MovableBox.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"
#include "game/mechanisms/Carry.h"

namespace kw {

void MovableBox::Reflect(TypeBuilder<MovableBox>& t) {
    t.Field("UserDistance", &MovableBox::UserDistance)
        .Field("player", &MovableBox::player)
        .Field("trigger", &MovableBox::trigger)
        .Field("start", &MovableBox::start)
        .Field("audioSource", &MovableBox::audioSource)
        .Field("particle", &MovableBox::particle)
        .Field("distance", &MovableBox::distance)
        .Field("mobileButtonOpen", &MovableBox::mobileButtonOpen)
        .Field("playerConnect", &MovableBox::playerConnect)
        .Field("run", &MovableBox::run);
}

void MovableBox::Start() {
    // When a reference is missing SetUp never runs, start stays false and each physics step
    // returns at once.
    if (!RequireReferences(*this, {{"trigger", bool(trigger)}, {"GameManager.manager", bool(GameManager::manager)}}))
        return;
    StartRoutine(SetUp());
}

Routine MovableBox::SetUp() {
    co_await EndOfFrame();
    player = PlayerCharacter();
    audioSource = &AddCarrySound(object());
    particle = AddCarryEffect(object());
    if (particle) particle->Play();
    audioSource->Stop();
    // Set last, because the steps that follow expect the player lookup, the sound and the effect
    // to be done.
    start = true;
}

bool MovableBox::ReachSphere(vec3& centre, float& radius) const {
    centre = transform().position();
    radius = UserDistance;
    return true;
}

void MovableBox::FixedUpdate() {
    if (!start) return;
    ControlSetup* board = nullptr;
    // The call also fills in board, which is read further down without a test of its own, so a
    // returned button has to come with a board.
    Object* button = HoldButton(*this, board);
    if (!button) return;
    if (!player) player = PlayerCharacter();
    if (!player) return;
    distance = glm::distance(transform().position(), player->position());
    // A carried box goes through the same test, so putting it down also needs the player within
    // UserDistance. The button is switched on at every step in reach, so if another box hides it
    // on leaving, this one brings it back on its next step.
    if (distance <= UserDistance) {
        mobileButtonOpen = true;
        button->SetActive(true);
        // The flag is never cleared here: a button kept pressed acts again once the lockout ends.
        if (board->HoldObjectButtonDown) StartRoutine(Carry());
    } else if (mobileButtonOpen) {
        mobileButtonOpen = false;
        button->SetActive(false);
    }
}

// A held button starts this routine on every physics step, and run turns away all but the first.
// It is set before the wait, so no second call can slip in during the lockout. At 0.02 a step,
// about 50 calls end here before the box acts again.
Routine MovableBox::Carry() {
    if (run) co_return;
    run = true;
    if (playerConnect)
        PutDown();
    else
        PickUp();
    co_await Seconds(kLockout);
    run = false;
}

// The hold point is looked up before anything is changed, so a failure leaves the box as it was,
// still not carried. The lockout in Carry runs all the same.
void MovableBox::PickUp() {
    Transform* hold = HoldPoint(*player);
    if (!hold) return ReportMissing(*this, "player's HoldBoxPosition", "the box cannot be picked up");
    SetKinematic(&Body(), true);
    HoldAt(transform(), *hold);
    FireCarry(player.Get(), "CarryIn");
    playerConnect = true;
    PlayCarry(audioSource.Get(), particle.Get());
}

// Measured while the box is still at the hold point.
void MovableBox::PutDown() {
    // The spot was present at Start but may have been destroyed since; the box is then simply let
    // go.
    Transform* spot = trigger.Get();
    if (spot && WithinPlacing(transform(), *spot)) {
        transform().SetParent(spot, true);
        Rigidbody& body = Body();
        SetKinematic(&body, false);
        FireCarry(player.Get(), "CarryOut");
        playerConnect = false;
        SetOnto(transform(), *spot);
        // Set down on the spot, at rest: not thrown along with the walk that carried it there.
        body.SetVelocity(vec3(0));
        body.SetAngularVelocity(vec3(0));
        PlayCarry(audioSource.Get(), particle.Get());
        return;
    }
    // Away from the spot the velocities are not reset, and the effect and sound are stopped
    // instead of played.
    LetLoose(transform());
    SetKinematic(&Body(), false);
    FireCarry(player.Get(), "CarryOut");
    playerConnect = false;
    StopEffect(particle.Get());
    if (AudioSource* sound = audioSource.Get()) sound->Stop();
}

// A body is added at most once, since later calls find it. A box that already has one keeps its
// own mass.
Rigidbody& MovableBox::Body() {
    if (Rigidbody* body = GetComponent<Rigidbody>()) return *body;
    Rigidbody& added = object().AddComponent<Rigidbody>();
    added.mass = kAddedMass;
    return added;
}

}  // namespace kw
