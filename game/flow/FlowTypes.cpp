#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/flow/GameManager.h"
#include "game/flow/Level.h"
#include "game/flow/Level0.h"
#include "game/flow/LevelCompUI.h"
#include "game/flow/LevelLoadScene.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/MiniMapObj.h"
#include "game/flow/DigerKodlar.h"
#include "game/flow/GameCompMenu.h"
#include "game/flow/GameUI.h"
#include "game/flow/MenuCharControl.h"
#include "game/flow/MenuManager.h"
#include "game/flow/PausePanel.h"
#include "game/flow/ScreenFader.h"
#include "game/flow/SettingsMenu.h"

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
    r.Of<GameUI>();
    r.Of<PausePanel>();
    r.Of<SettingsMenu>();
    r.Of<GameCompMenu>();
    r.Of<ScreenFader>();
    r.Of<DigerKodlar>();
    r.Of<MenuManager>();
    r.Of<MenuCharControl>();
}

}  // namespace kw
