/*
 * Drives a pole trap from two clocks. The Shots routine sets the open flag on real time, while
 * Update moves the pole on game time, clears the flag at the top and then lowers the pole again.
 */
#include "game/hazards/ObstacleOpenCloseAuto.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/hazards/HazardResources.h"

namespace kw {

void ObstacleOpenCloseAuto::Reflect(TypeBuilder<ObstacleOpenCloseAuto>& t) {
    t.RequiredField("pole", &ObstacleOpenCloseAuto::pole)
        .Field("open", &ObstacleOpenCloseAuto::open)
        .Field("audioSource", &ObstacleOpenCloseAuto::audioSource);
}

void ObstacleOpenCloseAuto::Start() {
    if (!pole) return ReportMissing(*this, "pole", "the trap does nothing");
    const GameManager* manager = LevelManager(*this, "the trap does nothing");
    if (!manager) return;
    ready_ = true;
    StartRoutine(Shots());
    // Shots waits three seconds before it first plays the sound, so the source can be assigned
    // after the routine starts.
    audioSource = AddHazardSound(object(), *manager, manager->trapClip, 1);
}

Routine ObstacleOpenCloseAuto::Shots() {
    while (true) {
        co_await RealSeconds(waitTime);
        open = true;
        co_await Seconds(world().time().deltaTime());
        if (audioSource) audioSource->Play();
    }
}

void ObstacleOpenCloseAuto::Update() {
    Transform* p = pole.Get();
    if (!ready_ || !p) return;
    const vec3 step = kSpeed * world().time().deltaTime() * p->up();
    if (open) {
        p->SetLocalPosition(p->localPosition() + step);
        // The test follows the move, so the pole may pass the top by up to one step, 0.2 units at
        // a frame time of 0.02 s.
        if (p->localPosition().y >= kRaisedY) open = false;
    } else if (p->localPosition().y > kRestY) {
        p->SetLocalPosition(p->localPosition() - step);
    }
}

}  // namespace kw
