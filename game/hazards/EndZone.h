#pragma once
// The fade-out ending: once the player (layer "Player") is in this volume and the end marker has
// been reached, every frame raises the fader's alpha by fadeSpeed of what remains to 1; above 0.95
// the boot scene (build index 0) is loaded directly, once, without the loading screen.
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "game/hazards/EndTrigger.h"

namespace kw {

class EndZone : public Behaviour {
public:
    KW_COMPONENT(EndZone, Behaviour)

    static constexpr int kBootScene = 0;
    static constexpr float kLoadAlpha = 0.95f;

    Ref<EndTrigger> endTrigger;  // the marker that must have been reached
    Ref<Image> fader;            // full-screen image whose alpha is raised
    float fadeSpeed = 0;         // share of the remaining alpha added per frame
    bool initiatedLoad = false;  // the load was started; stays true
    bool startFade = false;      // from the player's entry until the load starts

    void OnTriggerEnter(Collider& other) override;
    void Update() override;

    static void Reflect(TypeBuilder<EndZone>& t);
};

}  // namespace kw
