// The minimap follows the active character's camera target, also when the character is created
// after the minimap started.
#include "game/character/CameraTarget.h"
#include "game/common/GameManager.h"
#include "game/presentation/MiniMapTarget.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

class MiniMapTargetTest : public FlowWorld {
protected:
    // A character with an inactive camera target child, as the level manager leaves it.
    Object& Character() {
        Object& character = world.CreateObject("Hero");
        Object& root = world.CreateObject("PlayerCameraRoot", &character.transform());
        root.AddComponent<CameraTarget>();
        character.SetActive(false);
        return character;
    }
    Object& MapWidget() {
        Object& map = world.CreateObject("MiniMap");
        map.AddComponent<Minimap>();
        map.AddComponent<MiniMapTarget>();
        return map;
    }
};

TEST_F(MiniMapTargetTest, TargetsTheCameraTargetOfACharacterThatAlreadyExists) {
    GameManager& manager = world.CreateObject("GameManager").AddComponent<GameManager>();
    Object& hero = Character();
    manager.activeChar = &hero;
    Minimap& map = *MapWidget().GetComponent<Minimap>();
    Frame();
    EXPECT_EQ(map.target.Get(), hero.transform().Find("PlayerCameraRoot"));
}

TEST_F(MiniMapTargetTest, WaitsFrameByFrameForACharacterCreatedLater) {
    GameManager& manager = world.CreateObject("GameManager").AddComponent<GameManager>();
    Minimap& map = *MapWidget().GetComponent<Minimap>();
    Frames(5);
    EXPECT_FALSE(map.target) << "no character yet";
    Object& hero = Character();
    manager.activeChar = &hero;
    Frame();
    EXPECT_EQ(map.target.Get(), hero.transform().Find("PlayerCameraRoot"))
        << "set on the first frame the character exists";
}

}  // namespace
}  // namespace kw::flowtest
