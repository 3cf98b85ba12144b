#pragma once
// Effects that stay still until the player walks in: every particle system on this object and
// below it is stopped before the first frame and played on each entry of an object tagged
// "Player" into this object's trigger volume.
#include <vector>

#include "engine/core/Reflect.h"

namespace kw {

class ParticleSystem;

class TriggerPlayParticles : public Behaviour {
public:
    KW_COMPONENT(TriggerPlayParticles, Behaviour)

    std::vector<Ref<ParticleSystem>> particleSystems;  // filled at start

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<TriggerPlayParticles>& t);
};

}  // namespace kw
