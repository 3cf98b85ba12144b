/*
 * Awake publishes this register through the static `player`, replacing an earlier one;
 * blockType::SetUp waits until it is set.
 */
#include "game/mechanisms/PlayerBlockSystem.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void PlayerBlockSystem::Reflect(TypeBuilder<PlayerBlockSystem>& t) {
    t.Field("isBlockHold", &PlayerBlockSystem::isBlockHold)
        .Field("holdBlockID", &PlayerBlockSystem::holdBlockID)
        .Field("nearBlockID", &PlayerBlockSystem::nearBlockID);
}

void PlayerBlockSystem::Awake() { player = this; }

}  // namespace kw
