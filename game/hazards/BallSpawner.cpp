/*
 * Fires copies of a template ball on a game-time timer. Start checks the template and starts the
 * Launch routine, which builds the sound, waits a second and then calls Fire until a shot fails. A
 * failed shot ends the firing for good, since only Start launches the routine.
 */
#include "game/hazards/BallSpawner.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "game/hazards/HazardResources.h"

namespace kw {

void BallSpawner::Reflect(TypeBuilder<BallSpawner>& t) {
    t.Field("ballTemplate", &BallSpawner::ballTemplate)
        .Field("waitTime", &BallSpawner::waitTime)
        .Field("force", &BallSpawner::force)
        .Field("audioSource", &BallSpawner::audioSource)
        .Field("particle", &BallSpawner::particle);
}

void BallSpawner::Start() {
    if (!ballTemplate) {
        ReportMissing(*this, "ballTemplate", "no balls are fired");
        return;
    }
    StartRoutine(Launch());
}

Routine BallSpawner::Launch() {
    if (const GameManager* manager = LevelManager(*this, "balls are fired without the launch sound"))
        audioSource = AddHazardSound(object(), *manager, manager->ballSpawnClip, 1);

    co_await Seconds(1);
    while (Fire()) co_await Seconds(waitTime);
}

bool BallSpawner::Fire() {
    Object* ball = world().Instantiate(ballTemplate, transform().position(), transform().rotation());
    if (!ball) return false;
    Rigidbody* body = ball->GetComponent<Rigidbody>();
    if (!body) {
        ReportMissing(*this, "ballTemplate's Rigidbody", "no balls are fired");
        // The copy is already in the world by now, so it is removed before the shot is given up.
        world().Destroy(*ball);
        return false;
    }
    // The direction comes from the new ball, which was created with the launcher's rotation.
    body->AddForce(force * ball->transform().forward(), ForceMode::VelocityChange);
    world().Instantiate(particle, &transform());
    if (audioSource) audioSource->Play();
    return true;
}

}  // namespace kw
