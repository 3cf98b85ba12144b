#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/flow/GameManager.h"
#include "game/flow/Level.h"
#include "game/flow/Level0.h"
#include "game/flow/LevelCompUI.h"
#include "game/flow/LevelLoadScene.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/MiniMapObj.h"

namespace kw {

// Component types of the game flow (level manager, loader, menus, registries).
void RegisterFlowTypes() {
    Registry& r = Registry::Get();
    r.Of<Level>();
    r.Of<GameManager>();
    r.Of<LevelCompUI>();
    r.Of<MiniMapObj>();
    r.Of<LevelLoader>();
    r.Of<LevelLoadScene>();
    r.Of<Level0>();
}

}  // namespace kw
