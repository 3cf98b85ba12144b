/*
 * Sweeps a wind back and forth using two flags: `reverse` gives the direction and `play` says
 * whether Update moves it. On reaching an end, Update clears `play`, switches the effect, sound
 * and collider off and starts Pause, which switches them on again after the wait. Because `play`
 * stays false meanwhile, the end test cannot start a second pause.
 */
#include "game/mechanisms/Tornado.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/mechanisms/Wind.h"

namespace kw {

void Tornado::Reflect(TypeBuilder<Tornado>& t) {
    t.RequiredField("wind", &Tornado::wind)
        .Field("EndPos", &Tornado::EndPos)
        .Field("Speed", &Tornado::Speed)
        .Field("WaitTime", &Tornado::WaitTime)
        .Field("collider", &Tornado::collider)
        .Field("windP", &Tornado::windP)
        .Field("windT", &Tornado::windT)
        .Field("audioSource", &Tornado::audioSource)
        .Field("play", &Tornado::play)
        .Field("reverse", &Tornado::reverse);
}

void Tornado::Start() {
    Object* w = wind.Get();
    if (!w) return ReportMissing(*this, "wind", "the tornado does nothing");
    WindParts parts = SetUpWind(*this, *w);
    // Update returns while windT is empty, so setting it here is what brings the component to
    // life.
    windT = parts.windT;
    windP = parts.windP;
    play = true;
    collider = w->GetComponent<BoxCollider>();
    if (!collider) ReportMissing(*this, "collider", "the wind has no box collider to switch off");
    audioSource = parts.audioSource;  // not started: the first sweep is silent
}

void Tornado::Update() {
    Transform* t = windT.Get();
    if (!t) return;
    float x = t->localPosition().x;
    if (play && ((!reverse && x <= EndPos) || (reverse && x >= 0))) {
        play = false;
        if (ParticleSystem* p = windP.Get()) p->Stop();
        if (AudioSource* s = audioSource.Get()) s->Stop();
        if (BoxCollider* c = collider.Get()) c->SetEnabled(false);
        StartRoutine(Pause());
    }
    if (play) {
        // The physics step length, held still while the game is paused (time scale 0).
        const Time& time = world().time();
        float step = time.fixedDeltaTime() * time.timeScale();
        float v = reverse ? -Speed : Speed;
        // The step is subtracted, so a positive v moves toward a negative EndPos. With Speed 1 and
        // a step of 0.02, x changes by -0.02 on the way out and by 0.02 on the way back.
        t->SetLocalPosition(t->localPosition() - vec3(1, 0, 0) * step * v);
    }
}

Routine Tornado::Pause() {
    // Turned before `play` comes back: the wind still stands at or past the end it reached, and
    // with the old direction the end test would match again at once.
    reverse = !reverse;
    co_await Seconds(WaitTime);
    if (ParticleSystem* p = windP.Get()) p->Play();
    if (AudioSource* s = audioSource.Get()) s->Play();
    if (BoxCollider* c = collider.Get()) c->SetEnabled(true);
    play = true;
}

}  // namespace kw
