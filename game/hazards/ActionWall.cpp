/*
 * Slides a door between two stops, driven by a flag that the trigger callbacks set and FixedUpdate
 * reads. Start checks every reference and sets ready_ last; until then the callbacks and the
 * physics step do nothing.
 */
#include "game/hazards/ActionWall.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/hazards/HazardResources.h"

namespace kw {

namespace {
constexpr std::string_view kNothing = "the wall does nothing";
}

void ActionWall::Reflect(TypeBuilder<ActionWall>& t) {
    t.RequiredField("door", &ActionWall::door)
        .Field("speed", &ActionWall::speed)
        .Field("isTriger", &ActionWall::isTriger)
        .Field("OpenPos", &ActionWall::OpenPos)
        .Field("ClosePos", &ActionWall::ClosePos)
        .Field("_closePos", &ActionWall::_closePos)
        .Field("_openPos", &ActionWall::_openPos)
        .Field("particle", &ActionWall::particle)
        .RequiredField("doorParticle", &ActionWall::doorParticle);
}

void ActionWall::Start() {
    if (!door) return ReportMissing(*this, "door", kNothing);
    if (!doorParticle) return ReportMissing(*this, "doorParticle", kNothing);
    const GameManager* manager = LevelManager(*this, kNothing);
    if (!manager) return;
    if (!manager->kupParticle) return ReportMissing(*this, "GameManager.manager.kupParticle", kNothing);

    // Only x comes from the fields; y and z are the door's own at start, and each physics step
    // eases it back to them.
    const vec3 at = door->localPosition();
    _closePos = vec3(ClosePos, at.y, at.z);
    _openPos = vec3(OpenPos, at.y, at.z);
    // The marker is parented to this object, not to the door, so it does not travel with the
    // sliding wall.
    Object* marker = world().Instantiate(manager->kupParticle, &transform());
    ParticleSystem* effect = marker ? marker->GetComponentInChildren<ParticleSystem>(true) : nullptr;
    if (!effect)
        return ReportMisconfigured(*this,
                                   manager->kupParticle.path() + " holds no particle system; " + std::string(kNothing));
    particle = effect;
    effect->Play();
    ready_ = true;
}

void ActionWall::FixedUpdate() {
    Transform* wall = door.Get();
    if (!ready_ || !wall) return;
    const vec3 target = isTriger ? _openPos : _closePos;
    // At speed 10 and a step of 0.02 s, t is 0.2: a door opening from -51 to -48 moves to -50.4,
    // then to -49.92. The clamp keeps a large step from overshooting the stop.
    const float t = Clamp01(speed * world().time().deltaTime());
    const vec3 at = wall->localPosition();
    wall->SetLocalPosition(at + (target - at) * t);
}

void ActionWall::OnTriggerEnter(Collider& other) {
    if (!ready_ || !other.object().CompareTag("Key")) return;
    // The door itself moves in FixedUpdate, so a change in mid-slide simply reverses it from its
    // current place.
    isTriger = true;
    if (particle) particle->Stop();
    if (doorParticle) doorParticle->Play();
}

void ActionWall::OnTriggerExit(Collider& other) {
    if (!ready_ || !other.object().CompareTag("Key")) return;
    isTriger = false;
    if (particle) particle->Play();
    if (doorParticle) doorParticle->Play();
}

}  // namespace kw
