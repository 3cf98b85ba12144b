#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "game/common/GameCompMenu.h"
#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/common/Level.h"
#include "game/common/LevelCompUI.h"
#include "game/common/MiniMapObj.h"
#include "game/flow/DigerKodlar.h"
#include "game/flow/Level0.h"
#include "game/flow/LevelLoadScene.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/MenuCharControl.h"
#include "game/flow/MenuManager.h"
#include "game/flow/PausePanel.h"
#include "game/flow/ScreenFader.h"
#include "game/flow/SettingsMenu.h"
#include "game/hazards/Door.h"

namespace kw {

// The level descriptor is a shared record, but its fields name the hazards' exit door, so they are
// registered here, above both.
void Level::Reflect(TypeBuilder<Level>& t) {
    t.RequiredField("spawnPoint", &Level::spawnPoint)
        .RequiredField("door", &Level::door)
        .Field("heartCount", &Level::heartCount)
        .Field("keyCount", &Level::keyCount)
        .Field("endAngle", &Level::endAngle);
}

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
