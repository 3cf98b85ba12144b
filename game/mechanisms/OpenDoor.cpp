/*
 * Turns the state of three block slots into the position of a door leaf. Update compares the slots
 * with `opened` every frame and, on a change, stores the new state and fires the effects. Slide,
 * started once by Start, reads `opened` on each pass and picks its target from it, so that flag is
 * the only link between the two. Without the required references the routine is never started and
 * Update returns at once.
 */
#include "game/mechanisms/OpenDoor.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

void OpenDoor::Reflect(TypeBuilder<OpenDoor>& t) {
    t.RequiredField("trigger1", &OpenDoor::trigger1)
        .RequiredField("trigger2", &OpenDoor::trigger2)
        .RequiredField("trigger3", &OpenDoor::trigger3)
        .RequiredField("door", &OpenDoor::door)
        .RequiredField("doorClosed", &OpenDoor::doorClosed)
        .RequiredField("doorOpened", &OpenDoor::doorOpened)
        .Field("audioSource", &OpenDoor::audioSource)
        .Field("animSpeed", &OpenDoor::animSpeed)
        .Field("opened", &OpenDoor::opened)
        .Field("particle", &OpenDoor::particle);
}

void OpenDoor::Start() {
    ready_ = RequireReferences(*this, {{"trigger1", bool(trigger1)},
                                       {"trigger2", bool(trigger2)},
                                       {"trigger3", bool(trigger3)},
                                       {"door", bool(door)},
                                       {"doorClosed", bool(doorClosed)},
                                       {"doorOpened", bool(doorOpened)}});
    if (!ready_) return;
    if (!audioSource) ReportMissing(*this, "audioSource", "the door moves without a sound");
    StartRoutine(Slide());
}

Routine OpenDoor::Slide() {
    while (true) {
        const Transform* marker = (opened ? doorOpened : doorClosed).Get();
        const float dt = world().time().deltaTime();
        // One step covers at most animSpeed * dt: 0.04 units at the default speed of 2 and a frame
        // of 0.02 s. A change of state midway reverses the leaf from where it is.
        if (door && marker) door->SetPosition(MoveTowards(door->position(), marker->position(), animSpeed * dt));
        co_await Seconds(dt);
    }
}

void OpenDoor::Update() {
    if (!ready_) return;
    const BlockTrigger* slots[] = {trigger1.Get(), trigger2.Get(), trigger3.Get()};
    bool all = true;
    // An empty slot reference counts as an unfilled slot, so it keeps the door closed.
    for (const BlockTrigger* slot : slots) all = all && slot && slot->trigger;
    // Only a change gets past this line; otherwise the sound would be restarted every frame.
    if (all == opened) return;
    opened = all;
    if (opened)
        if (ParticleSystem* effect = particle.Get()) effect->Play();
    Replay();
}

void OpenDoor::Replay() {
    AudioSource* sound = audioSource.Get();
    if (!sound) return;
    sound->Stop();
    sound->Play();
}

}  // namespace kw
