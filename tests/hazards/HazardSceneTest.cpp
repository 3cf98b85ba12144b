// Doors, the vanishing object and the set pieces as level designers write them in scene files.
#include <gtest/gtest.h>

#include "engine/app/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/hazards/Ball.h"
#include "game/hazards/BallSpawner.h"
#include "game/hazards/Door.h"
#include "game/hazards/DoorControl.h"
#include "game/hazards/DunkTrigger.h"
#include "game/hazards/EndZone.h"
#include "game/hazards/ObjectButton.h"
#include "game/hazards/ParentPlayer.h"
#include "game/hazards/yokOl.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// Writes scene text to temporary files, loads it through the scene manager and checks that the
// components' fields come out as written. Scene wraps a list of objects in the format header, and
// SceneWorld's Load saves that text and loads it; the tests then find objects by path and read
// their components. Templates named by a scene are written before it is loaded. No frames are run,
// so the checks see the components as loading left them.
std::string Scene(const std::string& objects) {
    return R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}";
}

// The members depend on each other in the order written: the content reads from the temporary
// folder, and the scene manager needs both the world and the content. Hazard types are registered
// here, before a scene can name them.
struct SceneWorld {
    test::TempContent files;
    World world;
    Content content{files.root()};
    SceneManager scenes{world, content};
    SceneWorld() { RegisterHazardTypes(); }
    // Each call overwrites the same scene file. The result tells whether the load succeeded; a
    // caller that wants the reasons passes an errors object, the others leave it null.
    bool Load(const std::string& text, ContentErrors* errors = nullptr) {
        files.Write("scenes/level.json", text);
        return scenes.LoadScenePath("scenes/level.json", 2, errors);
    }
};

TEST(HazardScenes, ExitDoorLeavesTurningDoorAndVanishingObjectLoadWithTheirFields) {
    SceneWorld w;
    w.files.Write("templates/burst.json", Scene(R"({"id": "burst", "name": "Burst"})"));
    // A reference starts with # and an object's id, and may go on with a path to a child, as in
    // #gate/Leaf. The gate names #effect, which stands later in the list, so the order of the
    // objects must not matter.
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
    // The file names an object, while the field holds that object's Transform.
    EXPECT_EQ(leaf->door.Get(), gate->transform().Find("Leaf"));
    EXPECT_FLOAT_EQ(leaf->Pivot, 2);
    // The scene gives no type, so this is the component's default, the turning kind.
    EXPECT_EQ(leaf->type, OnlyFrontOpenDoor::Type::Rot);
    auto* door = gate->GetComponent<Door>();
    ASSERT_NE(door, nullptr);
    // The effect is switched off in the scene and must still be found, both by the reference and
    // by its path.
    EXPECT_EQ(door->doorEfect.Get(), w.world.FindPath("/Effect"));

    auto* pair = w.world.FindPath("/Pair")->GetComponent<OnlyFrontOpenDoubleDoor>();
    ASSERT_NE(pair, nullptr);
    EXPECT_TRUE(pair->isOpen);
    EXPECT_FLOAT_EQ(pair->Pivot, 0.5f);
    EXPECT_EQ(w.world.FindPath("/Turn")->GetComponent<DoorControl>()->eksimi, -1);
    auto* vanish = w.world.FindPath("/Crystal")->GetComponent<yokOl>();
    ASSERT_NE(vanish, nullptr);
    // The template is kept as a path here; nothing has been created from it by the check.
    EXPECT_EQ(vanish->particle.path(), "templates/burst.json");
}

TEST(HazardScenes, BallHoopEndRidingAndClickPiecesLoadWithTheirFields) {
    SceneWorld w;
    // This scene also uses engine components such as Rigidbody, Animator and Image, which
    // SceneWorld does not register by itself.
    RegisterEngineTypes();
    w.files.Write("templates/burst.json", Scene(R"({"id": "burst", "name": "Burst"})"));
    // A template may name another one: the ball carries the burst's path in its own particle
    // field.
    w.files.Write("templates/ball.json", Scene(R"({"id": "ball", "name": "Ball", "components": [
        {"type": "SphereCollider"}, {"type": "Rigidbody"}, {"type": "Ball", "particle": "templates/burst.json"}]})"));
    ASSERT_TRUE(w.Load(Scene(R"(
        {"id": "launcher", "name": "Launcher", "components": [
            {"type": "BallSpawner", "ballTemplate": "templates/ball.json", "waitTime": 2.5, "force": 12,
             "particle": "templates/burst.json"}]},
        {"id": "door", "name": "SlideDoor", "components": [{"type": "Animator"}]},
        {"id": "hoop", "name": "Hoop", "components": [{"type": "AudioSource"}, {"type": "DunkTrigger", "slideDoor": "#door", "audioSource": "#hoop"}]},
        {"id": "marker", "name": "Marker", "components": [{"type": "EndTrigger"}]},
        {"id": "canvas", "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
         "children": [{"name": "Fader", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]},
        {"id": "zone", "name": "Zone", "components": [
            {"type": "EndZone", "endTrigger": "#marker", "fader": "#canvas/Fader", "fadeSpeed": 0.05}]},
        {"id": "raft", "name": "Raft", "components": [{"type": "ParentPlayer"}]},
        {"id": "bell", "name": "Bell", "components": [
            {"type": "ObjectButton", "brambleEvent": [{"target": "#door", "component": "Animator", "method": "Play", "arg": "slideOpen"}]},
            {"type": "TrainButton", "audioSource": "#hoop"}, {"type": "CombineMeshes"}]})")));

    auto* spawner = w.world.FindPath("/Launcher")->GetComponent<BallSpawner>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->ballTemplate.path(), "templates/ball.json");
    EXPECT_FLOAT_EQ(spawner->waitTime, 2.5f);
    EXPECT_FLOAT_EQ(spawner->force, 12);
    EXPECT_EQ(spawner->particle.path(), "templates/burst.json");
    auto* dunk = w.world.FindPath("/Hoop")->GetComponent<DunkTrigger>();
    // The reference is written as #door, the object, but the field holds a component on it, so the
    // check goes back through object() to the name.
    EXPECT_EQ(dunk->slideDoor->object().name(), "SlideDoor");
    EXPECT_TRUE(dunk->audioSource);
    auto* zone = w.world.FindPath("/Zone")->GetComponent<EndZone>();
    EXPECT_EQ(zone->endTrigger->object().name(), "Marker");
    // Compared by address, so the fader must be the Image on this very child of the canvas and not
    // just one with the same name.
    EXPECT_EQ(&zone->fader->object(), w.world.FindPath("/Canvas/Fader"));
    EXPECT_FLOAT_EQ(zone->fadeSpeed, 0.05f);
    // The scene leaves the player out, and an omitted reference stays empty.
    EXPECT_FALSE(w.world.FindPath("/Raft")->GetComponent<ParentPlayer>()->player);
    auto* button = w.world.FindPath("/Bell")->GetComponent<ObjectButton>();
    ASSERT_EQ(button->brambleEvent.wiredCalls().size(), 1u);
    // The wired call is checked as data only: its target is resolved to the sliding door, and the
    // event is not fired.
    EXPECT_EQ(button->brambleEvent.wiredCalls()[0].target.Get(), w.world.FindPath("/SlideDoor"));
}

TEST(HazardScenes, AWrongFieldIsALoadErrorNamingTheObjectAndKey) {
    SceneWorld w;
    ContentErrors errors;
    // Pivot is a number, so the text "far" must make the whole load fail instead of leaving the
    // default in place.
    EXPECT_FALSE(w.Load(Scene(R"({"id": "gate", "name": "Gate", "components": [
        {"type": "OnlyFrontOpenDoor", "Pivot": "far"}]})"),
                        &errors));
    std::string all = Describe(errors);
    // Looks for the file and the key anywhere in the joined messages, so the wording around them
    // is free to change; on failure the full text is printed.
    EXPECT_NE(all.find("scenes/level.json"), std::string::npos) << all;
    EXPECT_NE(all.find("Pivot"), std::string::npos) << all;
}

}  // namespace
}  // namespace kw
