/*
 * Plays the course finale in two stages. The player's entry activates the panel's object, sets the
 * character's _gimbalTargetPitch to 0 and turns anim on; Update then eases the flag upward each
 * frame. Without a flag neither stage does anything.
 */
#include "game/character/EndEvent.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameCompMenu.h"

namespace kw {

void EndEvent::Reflect(TypeBuilder<EndEvent>& t) {
    t.Field("flag", &EndEvent::flag)
        .Field("anim", &EndEvent::anim)
        .Field("endCameraTArget", &EndEvent::endCameraTArget)
        .Field("endCharPos", &EndEvent::endCharPos)
        .Field("gameCompMenu", &EndEvent::gameCompMenu);
}

void EndEvent::OnTriggerEnter(Collider& other) {
    Object& entering = other.object();
    if (!entering.CompareTag("Player") || !flag) return;
    if (gameCompMenu) gameCompMenu->object().SetActive(true);
    anim = true;
    if (auto* logic = entering.GetComponent<oyunKontrol>()) logic->_gimbalTargetPitch = 0;
}

void EndEvent::Update() {
    Transform* climbing = flag.Get();
    if (!anim || !climbing) return;
    float t = Clamp01(kClimbRate * world().time().deltaTime());
    vec3 p = climbing->localPosition();
    p += (kFlagTop - p) * t;
    climbing->SetLocalPosition(p);
    // The easing only approaches the top, so the panel opens at a distance instead of on arrival.
    // From local height 0 the flag has 1.8 to climb and comes within 0.25 after about 2.6 seconds.
    if (glm::distance(p, kFlagTop) <= kOpenDistance && gameCompMenu) gameCompMenu->open = true;
}

}  // namespace kw
