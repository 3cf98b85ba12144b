/*
 * Sweeps a wind between local x 0 and EndPos without switching it off at the ends. Update moves
 * it, turns `dir` at an end and clears `play`; Pause only waits and sets `play` again.
 */
#include "game/mechanisms/Tornado2.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/mechanisms/Wind.h"

namespace kw {

void Tornado2::Reflect(TypeBuilder<Tornado2>& t) {
    t.RequiredField("wind", &Tornado2::wind)
        .Field("EndPos", &Tornado2::EndPos)
        .Field("Speed", &Tornado2::Speed)
        .Field("WaitTime", &Tornado2::WaitTime)
        .Field("dir", &Tornado2::dir)
        .Field("windP", &Tornado2::windP)
        .Field("windT", &Tornado2::windT)
        .Field("play", &Tornado2::play);
}

void Tornado2::Start() {
    Object* w = wind.Get();
    if (!w) return ReportMissing(*this, "wind", "the tornado does nothing");
    WindParts parts = SetUpWind(*this, *w);
    windT = parts.windT;
    windP = parts.windP;
    play = true;
    // Needs no null test, since SetUpWind adds a source in every case.
    parts.audioSource->Play();
}

void Tornado2::Update() {
    Transform* t = windT.Get();
    if (!t) return;
    float x = t->localPosition().x;
    // `dir` is part of the test so that an end counts only when the wind is heading for it. After
    // the pause x is still at or past EndPos, but `dir` is -1 by then and the wind can leave.
    if (x <= EndPos && dir == 1 && play) {
        dir = -1;
        play = false;
        StartRoutine(Pause());
    }
    if (x >= 0 && dir == -1 && play) {
        dir = 1;
        play = false;
        StartRoutine(Pause());
    }
    if (play) t->SetLocalPosition(t->localPosition() - dir * vec3(1, 0, 0) * world().time().deltaTime() * Speed);
}

Routine Tornado2::Pause() {
    co_await Seconds(WaitTime);
    play = true;
}

}  // namespace kw
