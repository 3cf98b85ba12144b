/*
 * Fades in a full-screen image and then loads the boot scene. OnTriggerEnter only arms the fade;
 * Update holds it until EndTrigger's flag is set as well, so the two volumes may be entered in
 * either order.
 */
#include "game/hazards/EndZone.h"

#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/scene/SceneManager.h"

namespace kw {

void EndZone::Reflect(TypeBuilder<EndZone>& t) {
    t.RequiredField("endTrigger", &EndZone::endTrigger)
        .RequiredField("fader", &EndZone::fader)
        .Field("fadeSpeed", &EndZone::fadeSpeed)
        .Field("initiatedLoad", &EndZone::initiatedLoad)
        .Field("startFade", &EndZone::startFade);
}

void EndZone::OnTriggerEnter(Collider& other) {
    if (other.object().layer() == Layers::NameToLayer("Player")) startFade = true;
}

void EndZone::Update() {
    if (!startFade) return;
    if (!endTrigger) return ReportMissing(*this, "endTrigger", "the course never fades out");
    if (!fader) return ReportMissing(*this, "fader", "the course never fades out");
    if (!endTrigger->reachedTheEnd) return;

    Color& c = fader->color;
    // With fadeSpeed 0.1 and alpha starting at 0, the values run 0.1, 0.19, 0.271 and pass 0.95 on
    // the 29th frame.
    if (c.a != 1) c.a += (1 - c.a) * fadeSpeed;  // per frame, not per second
    if (c.a > kLoadAlpha && !initiatedLoad) {
        // Both flags matter: a new entry sets startFade again, and initiatedLoad then prevents a
        // second load.
        initiatedLoad = true;
        startFade = false;
        if (SceneManager* scenes = world().service<SceneManager>())
            scenes->LoadSceneAsync(kBootScene);
        else
            LogError(DisplayName() + ": no scene manager; the boot scene cannot be loaded");
    }
}

}  // namespace kw
