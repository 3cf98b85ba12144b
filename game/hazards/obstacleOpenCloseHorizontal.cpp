/*
 * A routine started once alternates two waits and sends the same pulse after each. Nothing here
 * records whether the poles are open or closed; only the length of the following wait tells the
 * two pulses apart.
 */
#include "game/hazards/obstacleOpenCloseHorizontal.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"

namespace kw {

void obstacleOpenCloseHorizontal::Reflect(TypeBuilder<obstacleOpenCloseHorizontal>& t) {
    t.Field("poles", &obstacleOpenCloseHorizontal::poles)
        .Field("OpenTime", &obstacleOpenCloseHorizontal::OpenTime)
        .Field("CloseTime", &obstacleOpenCloseHorizontal::CloseTime);
}

void obstacleOpenCloseHorizontal::Start() {
    for (size_t i = 0; i < poles.size(); ++i)
        if (!poles[i]) ReportMissing(*this, "poles[" + std::to_string(i) + "]", "that pole is not pulsed");
    StartRoutine(Pulses());
}

Routine obstacleOpenCloseHorizontal::Pulses() {
    while (true) {
        // With CloseTime 3 and OpenTime 1, pulses come about 3, 4, 7 and 8 seconds after the
        // start.
        co_await RealSeconds(CloseTime);
        Pulse();
        co_await RealSeconds(OpenTime);
        Pulse();
    }
}

// Only ever sets the bool; clearing it again between pulses is left to the animator's side.
void obstacleOpenCloseHorizontal::Pulse() {
    for (const Ref<Animator>& pole : poles)
        if (Animator* a = pole.Get()) a->SetBool("play", true);
}

}  // namespace kw
