/*
 * Registers the loading screen's two references by name for the reflection system.
 */
#include "game/flow/LevelLoadScene.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void LevelLoadScene::Reflect(TypeBuilder<LevelLoadScene>& t) {
    t.Field("slider", &LevelLoadScene::slider).Field("presKeyAny", &LevelLoadScene::presKeyAny);
}

}  // namespace kw
