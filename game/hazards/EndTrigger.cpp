/*
 * Latches a flag when the player enters, which EndZone polls each frame while its fade is armed.
 */
#include "game/hazards/EndTrigger.h"

#include "engine/core/Layers.h"
#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"

namespace kw {

void EndTrigger::Reflect(TypeBuilder<EndTrigger>& t) { t.Field("reachedTheEnd", &EndTrigger::reachedTheEnd); }

void EndTrigger::OnTriggerEnter(Collider& other) {
    if (other.object().layer() == Layers::NameToLayer("Player")) reachedTheEnd = true;
}

}  // namespace kw
