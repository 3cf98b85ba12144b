#include "game/flow/LevelLoadScene.h"

namespace kw {

void LevelLoadScene::Reflect(TypeBuilder<LevelLoadScene>& t) {
    t.Field("slider", &LevelLoadScene::slider).Field("presKeyAny", &LevelLoadScene::presKeyAny);
}

}  // namespace kw
