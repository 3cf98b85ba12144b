/*
 * Gathers the particle systems once at start and replays that same list on every tagged entry, so
 * systems added below the object later are not played.
 */
#include "game/hazards/TriggerPlayParticles.h"

#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"

namespace kw {

void TriggerPlayParticles::Reflect(TypeBuilder<TriggerPlayParticles>& t) {
    t.Field("particleSystems", &TriggerPlayParticles::particleSystems);
}

void TriggerPlayParticles::Start() {
    std::vector<ParticleSystem*> found;
    object().GetComponentsInChildren<ParticleSystem>(found, true);
    // Replaces whatever list the scene stored in the field.
    particleSystems.assign(found.begin(), found.end());
    for (ParticleSystem* p : found) p->Stop();
}

void TriggerPlayParticles::OnTriggerEnter(Collider& other) {
    if (!other.object().CompareTag("Player")) return;
    // The list holds references, so a system destroyed since the start is skipped.
    for (const Ref<ParticleSystem>& p : particleSystems)
        if (ParticleSystem* system = p.Get()) system->Play();
}

}  // namespace kw
