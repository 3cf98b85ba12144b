#pragma once
// A small example behaviour: counts ticks on the scaled clock and on the real clock with two
// timed routines, so a trace shows how each clock behaves while the game is paused.
#include "engine/core/Reflect.h"

namespace kw {

class Metronome : public Behaviour {
public:
    KW_COMPONENT(Metronome, Behaviour)

    float interval = 0.5f;  // seconds between ticks, on both clocks
    int ticks = 0;          // ticks of the scaled clock: stand still at time scale 0
    int realTicks = 0;      // ticks of the real clock: go on at time scale 0

    void Start() override;
    void SetTimeScale(float scale);

    static void Reflect(TypeBuilder<Metronome>& t);

private:
    Routine CountScaled();
    Routine CountReal();
};

}  // namespace kw
