/*
 * Registers the level descriptor's spawn point, door, heart and key counts and end angle by name.
 */
#include "game/flow/Level.h"

#include "game/hazards/Door.h"

namespace kw {

void Level::Reflect(TypeBuilder<Level>& t) {
    t.Field("spawnPoint", &Level::spawnPoint)
        .Field("door", &Level::door)
        .Field("heartCount", &Level::heartCount)
        .Field("keyCount", &Level::keyCount)
        .Field("endAngle", &Level::endAngle);
}

}  // namespace kw
