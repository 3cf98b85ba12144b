// The timed hazards and ambient effects as level designers write them in scene and controller
// files: every field by its name, the flame records, and the trap state behaviour by its name.
#include <gtest/gtest.h>

#include "engine/animation/Animator.h"
#include "engine/app/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/common/GameManager.h"
#include "game/hazards/ActionWall.h"
#include "game/hazards/AnimatorWarden.h"
#include "game/hazards/AutoFlareControl.h"
#include "game/hazards/Cloud.h"
#include "game/hazards/Confeti.h"
#include "game/hazards/ObstacleOpenCloseAuto.h"
#include "game/hazards/TriggerPlayParticles.h"
#include "game/hazards/donenObje.h"
#include "game/hazards/obstacleOpenCloseHorizontal.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// The member order matters: the content reads from the temporary folder, and the scene manager is
// built on the world and the content, so each must be declared after what it uses.
struct SceneWorld {
    test::LogCapture log;
    test::TempContent files;
    World world;
    Content content{files.root()};
    SceneManager scenes{world, content};
    SceneWorld() {
        // Scene files name components by their registered type, so both sets of types must be
        // known before anything is loaded.
        RegisterEngineTypes();
        RegisterHazardTypes();
        // The pointer is static and could still hold a manager from another test in the same
        // program.
        GameManager::manager = nullptr;
    }
    // Takes only the object entries and adds the format header and the enclosing array. A caller
    // that passes errors expects a failure and judges it from the result; without errors, a failed
    // load fails the test and prints what was wrong.
    bool Load(const std::string& objects, ContentErrors* errors = nullptr) {
        files.Write("scenes/level.json", R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}");
        ContentErrors own;
        bool ok = scenes.LoadScenePath("scenes/level.json", 2, errors ? errors : &own);
        EXPECT_TRUE(errors || ok) << Describe(own);
        return ok;
    }
    // The type cannot be deduced from the path, so callers name it, as in Get<Cloud>("/Cloud"). A
    // failed lookup reports the path.
    template <class T>
    T& Get(const char* path) {
        Object* o = world.FindPath(path);
        EXPECT_NE(o, nullptr) << path;
        T* c = o ? o->GetComponent<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path;
        return *c;
    }
};

TEST(TimedHazardScenes, LoadWithTheirFields) {
    SceneWorld w;
    // Written before the scene is loaded, because the animators on /Group/A and /Swing refer to
    // this file by its path.
    w.files.Write("animators/trap.json", R"({"format": "keyway-animator/1",
        "parameters": [{"name": "play", "type": "bool"}],
        "states": [{"name": "Down", "behaviours": [{"type": "SetFalseAnimParameters"}],
                    "transitions": [{"to": "Down", "conditions": [{"parameter": "play", "mode": "If"}]}]}]})");
    // A reference starts with the id of a top-level object and continues by child names, as in
    // "#row/Flame/Hot". The field decides what it yields: "#row/Flame" stands for the particle
    // system in one field and the audio source in another. ASSERT stops the test if the load
    // fails, before the lookups below.
    ASSERT_TRUE(w.Load(R"(
        {"id": "trap", "name": "Trap", "components": [{"type": "ObstacleOpenCloseAuto", "pole": "#trap/Pole"}],
         "children": [{"name": "Pole"}]},
        {"id": "group", "name": "Group", "components": [
            {"type": "obstacleOpenCloseHorizontal", "poles": ["#group/A"], "OpenTime": 1, "CloseTime": 4}],
         "children": [{"name": "A", "components": [{"type": "Animator", "controller": "animators/trap.json"}]}]},
        {"id": "wall", "name": "Wall", "components": [
            {"type": "ActionWall", "door": "#wall/Door", "doorParticle": "#wall/Burst", "speed": 5,
             "OpenPos": -10, "ClosePos": -12}],
         "children": [{"name": "Door"}, {"name": "Burst", "components": [{"type": "ParticleSystem"}]}]},
        {"id": "bar", "name": "Bar", "components": [{"type": "donenObje", "donmeHizi": 3, "donmeX": 1, "donmeZ": -1}]},
        {"id": "row", "name": "Row", "components": [
            {"type": "AutoFlareControl", "openedTime": 2, "Order": false,
             "flares": [{"particle": "#row/Flame", "Trigger": "#row/Flame/Hot", "audioSource": "#row/Flame"}]}],
         "children": [{"name": "Flame", "components": [{"type": "ParticleSystem"}, {"type": "AudioSource"}],
                       "children": [{"name": "Hot"}]}]},
        {"id": "swing", "name": "Swing", "components": [
            {"type": "Animator", "controller": "animators/trap.json"}, {"type": "AnimatorWarden", "waitTime": 2}]},
        {"id": "cloud", "name": "Cloud", "components": [{"type": "Cloud", "dir": [0.5, 0, 0]}]},
        {"id": "sparks", "name": "Sparks", "components": [{"type": "TriggerPlayParticles"}, {"type": "Confeti"}]})"));

    // The field holds the child's transform, so it is compared with the one found by name under
    // the trap.
    EXPECT_EQ(w.Get<ObstacleOpenCloseAuto>("/Trap").pole.Get(), w.world.FindPath("/Trap")->transform().Find("Pole"));
    auto& group = w.Get<obstacleOpenCloseHorizontal>("/Group");
    // Checked with ASSERT because the next line reads the first entry.
    ASSERT_EQ(group.poles.size(), 1u);
    EXPECT_EQ(group.poles[0].Get(), &w.Get<Animator>("/Group/A"));
    EXPECT_FLOAT_EQ(group.OpenTime, 1);
    EXPECT_FLOAT_EQ(group.CloseTime, 4);
    auto& wall = w.Get<ActionWall>("/Wall");
    EXPECT_EQ(wall.doorParticle.Get(), &w.Get<ParticleSystem>("/Wall/Burst"));
    EXPECT_FLOAT_EQ(wall.speed, 5);
    EXPECT_FLOAT_EQ(wall.OpenPos, -10);
    EXPECT_FLOAT_EQ(wall.ClosePos, -12);
    auto& bar = w.Get<donenObje>("/Bar");
    // The three numbers are packed into a vector only to compare them at once: donmeX 1, donmeHizi
    // 3 and donmeZ -1 give (1, 3, -1).
    EXPECT_EQ(vec3(bar.donmeX, bar.donmeHizi, bar.donmeZ), vec3(1, 3, -1));
    auto& row = w.Get<AutoFlareControl>("/Row");
    ASSERT_EQ(row.flares.size(), 1u);
    EXPECT_EQ(row.flares[0].particle.Get(), &w.Get<ParticleSystem>("/Row/Flame"));
    // Trigger refers to the object itself, not to a component, so it is compared with the result
    // of FindPath directly.
    EXPECT_EQ(row.flares[0].Trigger.Get(), w.world.FindPath("/Row/Flame/Hot"));
    EXPECT_FALSE(row.Order);
    EXPECT_FLOAT_EQ(row.openedTime, 2);
    EXPECT_FLOAT_EQ(w.Get<AnimatorWarden>("/Swing").waitTime, 2);
    EXPECT_EQ(w.Get<Cloud>("/Cloud").dir, vec3(0.5f, 0, 0));
    // No fields are written for these two, so finding them is the whole check. Both sit on the
    // same object.
    w.Get<TriggerPlayParticles>("/Sparks");
    w.Get<Confeti>("/Sparks");
}

// The same key loads on an AnimatorWarden in the test above. On the pole trap it is not a field,
// and an unknown field must fail the load instead of being ignored.
TEST(TimedHazardScenes, AFixedShotPeriodIsNotASceneSetting) {
    SceneWorld w;
    ContentErrors errors;
    EXPECT_FALSE(w.Load(R"({"id": "trap", "name": "Trap", "components": [
        {"type": "ObstacleOpenCloseAuto", "waitTime": 1}]})",
                        &errors));
    std::string all = Describe(errors);
    // The message has to contain the rejected key, so that a level designer can find it in the
    // scene file.
    EXPECT_NE(all.find("waitTime"), std::string::npos) << all;
}

}  // namespace
}  // namespace kw
