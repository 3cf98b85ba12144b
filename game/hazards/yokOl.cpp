/*
 * Swaps the touched object for its effect: the copy is placed at this object's position, without
 * its rotation, before the object is destroyed.
 */
#include "game/hazards/yokOl.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"

namespace kw {

void yokOl::Reflect(TypeBuilder<yokOl>& t) { t.Field("particle", &yokOl::particle); }

void yokOl::OnTriggerEnter(Collider& other) {
    if (!other.object().CompareTag("Player")) return;
    world().Instantiate(particle, transform().position(), kIdentity);
    world().Destroy(object());
}

}  // namespace kw
