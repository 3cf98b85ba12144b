// Doors and the vanishing object as level designers write them in scene files.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/hazards/Door.h"
#include "game/hazards/DoorControl.h"
#include "game/hazards/yokOl.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

std::string Scene(const std::string& objects) {
    return R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}";
}

struct SceneWorld {
    test::TempContent files;
    World world;
    Content content{files.root()};
    SceneManager scenes{world, content};
    SceneWorld() { RegisterHazardTypes(); }
    bool Load(const std::string& text, ContentErrors* errors = nullptr) {
        files.Write("scenes/level.json", text);
        return scenes.LoadScenePath("scenes/level.json", 2, errors);
    }
};

TEST(HazardScenes, ExitDoorLeavesTurningDoorAndVanishingObjectLoadWithTheirFields) {
    SceneWorld w;
    w.files.Write("templates/burst.json", Scene(R"({"id": "burst", "name": "Burst"})"));
    ASSERT_TRUE(w.Load(Scene(R"(
        {"id": "gate", "name": "Gate", "components": [
            {"type": "OnlyFrontOpenDoor", "door": "#gate/Leaf", "Pivot": 2},
            {"type": "Door", "doorEfect": "#effect"}],
         "children": [{"name": "Leaf", "rotation": [0, 30, 0]}]},
        {"id": "effect", "name": "Effect", "active": false, "children": [{"name": "A"}, {"name": "B"}]},
        {"id": "pair", "name": "Pair", "components": [
            {"type": "OnlyFrontOpenDoubleDoor", "doorLeft": "#pair/L", "doorRight": "#pair/R", "Pivot": 0.5, "isOpen": true}],
         "children": [{"name": "L"}, {"name": "R"}]},
        {"id": "turn", "name": "Turn", "components": [{"type": "DoorControl", "eksimi": -1}]},
        {"id": "crystal", "name": "Crystal", "components": [
            {"type": "yokOl", "particle": "templates/burst.json"}]})")));

    Object* gate = w.world.FindPath("/Gate");
    ASSERT_NE(gate, nullptr);
    auto* leaf = gate->GetComponent<OnlyFrontOpenDoor>();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(leaf->door.Get(), gate->transform().Find("Leaf"));
    EXPECT_FLOAT_EQ(leaf->Pivot, 2);
    EXPECT_EQ(leaf->type, OnlyFrontOpenDoor::Type::Rot);
    auto* door = gate->GetComponent<Door>();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->doorEfect.Get(), w.world.FindPath("/Effect"));

    auto* pair = w.world.FindPath("/Pair")->GetComponent<OnlyFrontOpenDoubleDoor>();
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->isOpen);
    EXPECT_FLOAT_EQ(pair->Pivot, 0.5f);
    EXPECT_EQ(w.world.FindPath("/Turn")->GetComponent<DoorControl>()->eksimi, -1);
    auto* vanish = w.world.FindPath("/Crystal")->GetComponent<yokOl>();
    ASSERT_NE(vanish, nullptr);
    EXPECT_EQ(vanish->particle.path(), "templates/burst.json");
}

TEST(HazardScenes, AWrongFieldIsALoadErrorNamingTheObjectAndKey) {
    SceneWorld w;
    ContentErrors errors;
    EXPECT_FALSE(w.Load(Scene(R"({"id": "gate", "name": "Gate", "components": [
        {"type": "OnlyFrontOpenDoor", "Pivot": "far"}]})"),
                        &errors));
    std::string all = Describe(errors);
    EXPECT_NE(all.find("scenes/level.json"), std::string::npos) << all;
    EXPECT_NE(all.find("Pivot"), std::string::npos) << all;
}

}  // namespace
}  // namespace kw
