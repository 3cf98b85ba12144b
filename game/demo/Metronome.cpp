/*
 * Start launches two endless routines that wait for the same interval on different clocks, so
 * SetTimeScale alters the pace of one count and not the other.
 */
#include "game/demo/Metronome.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void Metronome::Reflect(TypeBuilder<Metronome>& t) {
    t.Field("interval", &Metronome::interval)
        .Field("ticks", &Metronome::ticks)
        .Field("realTicks", &Metronome::realTicks)
        .Method("SetTimeScale", &Metronome::SetTimeScale);
}

void Metronome::Start() {
    StartRoutine(CountScaled());
    StartRoutine(CountReal());
}

void Metronome::SetTimeScale(float scale) { world().time().SetTimeScale(scale); }

Routine Metronome::CountScaled() {
    while (true) {
        // The interval is read anew for each wait, so a change applies from the next tick's wait.
        co_await Seconds(interval);
        ++ticks;
    }
}

Routine Metronome::CountReal() {
    while (true) {
        co_await RealSeconds(interval);
        ++realTicks;
    }
}

}  // namespace kw
