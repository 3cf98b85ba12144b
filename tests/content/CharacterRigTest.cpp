// The playable characters and their menu display models, built from their templates and played
// through the real frame loop: the movement controller walks the capsule and its animator flags
// move the limbs (idle, running, jumping, dying, cheering, carrying), and the display models act
// out their menu triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/app/EngineModules.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"
#include "engine/ui/Camera.h"
#include "game/GameTypes.h"
#include "game/character/GroundworkInputs.h"
#include "game/flow/GameManager.h"
#include "game/flow/Level.h"
#include "game/flow/MenuCharControl.h"
#include "platform/SettingsStore.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

const char* const kCharacters[] = {"knight", "fox", "robot"};

// Where a limb hanging from its joint points, in its parent's space: (0, -1, 0) at rest.
vec3 LimbDirection(Object& root, const std::string& path) {
    Transform* t = root.transform().Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t ? t->localRotation() * vec3(0, -1, 0) : vec3(0);
}

struct CharacterScene : test::PhysicsScene {
    AnimationSystem animation{world};
    Content content{fs::path(KEYWAY_SOURCE_DIR) / "content"};
    Object* character = nullptr;
    Animator* animator = nullptr;
    // The character's touch controls keep the look sensitivity in the settings store.
    test::TempContent settingsDir;
    SettingsStore settings{settingsDir.root() / "settings.json", [](const std::string&) {}};

    explicit CharacterScene(const std::string& templatePath) {
        RegisterEngineTypes();
        RegisterGameTypes();
        world.SetService<SettingsStore>(&settings);
        loop.animatorHooks.push_back([this] { animation.Advance(); });
        Floor();
        // The level manager's records that the character's level logic reads: an active level
        // whose spawn point is the origin (one key, so no door is opened).
        Object& records = world.CreateObject("GameManager");
        records.SetActive(false);
        GameManager& manager = records.AddComponent<GameManager>();
        Level& level = world.CreateObject("Level").AddComponent<Level>();
        level.spawnPoint = &level.transform();
        level.keyCount = 1;
        manager.activeLevel = &level;
        GameManager::manager = &manager;
        Object& camera = world.CreateObject("Main Camera");
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>();
        camera.transform().SetPosition(vec3(0, 3, -6));
        ContentErrors errors;
        auto t = content.LoadTemplate(templatePath, errors);
        EXPECT_TRUE(errors.empty()) << Describe(errors);
        if (!t) return;
        character = world.Instantiate(Template(t), vec3(0, 0, 0), kIdentity);
        if (character) animator = character->GetComponent<Animator>();
        EXPECT_NE(animator, nullptr) << templatePath;
    }

    ~CharacterScene() { world.SetService<SettingsStore>(nullptr); }

    bool Ready() const { return character && animator; }
    bool InState(const char* state) const { return animator->GetCurrentStateInfo(0).IsName(state); }
    std::string State() const { return std::string(animator->GetCurrentStateInfo(0).name); }

    // The widest swing of a limb's forward reach (z of its direction) over the coming frames.
    float Swing(const std::string& path, int frames) {
        float lo = 1, hi = -1;
        for (int i = 0; i < frames; ++i) {
            Steps(1);
            float z = LimbDirection(*character, path).z;
            lo = std::min(lo, z);
            hi = std::max(hi, z);
        }
        return hi - lo;
    }

    void ExpectQuietLog() {
        for (const auto& line : log.lines())
            EXPECT_EQ(line.level, LogLevel::Info) << line.text;
    }
};

class PlayableCharacter : public ::testing::TestWithParam<const char*> {
protected:
    CharacterScene s{std::string("templates/characters/") + GetParam() + ".json"};
};

TEST_P(PlayableCharacter, StandsStillAtRestAndSwingsItsLimbsWhenRunning) {
    ASSERT_TRUE(s.Ready());
    s.Steps(30);
    EXPECT_TRUE(s.InState("Locomotion")) << s.State();
    EXPECT_LT(s.Swing("Model/LegL", 50), 0.1f) << "idle legs stay put";

    auto* inputs = s.character->GetComponent<GroundworkInputs>();
    inputs->MoveInput(vec2(0, 1));
    inputs->SprintInput(true);
    s.Steps(25);
    EXPECT_GT(s.Swing("Model/LegL", 50), 1.0f) << "running legs swing far forward and back";
    EXPECT_GT(s.Swing("Model/Hips/ArmR", 50), 0.8f);
    EXPECT_GT(s.character->transform().position().z, 5.0f) << "the capsule ran forward";
    EXPECT_NEAR(s.character->transform().position().y, 0.0f, 0.15f) << "on the floor";
    s.ExpectQuietLog();
}

TEST_P(PlayableCharacter, JumpsFallsAndLandsThroughTheAirStates) {
    ASSERT_TRUE(s.Ready());
    s.Steps(40);  // past the jump timeout
    auto* inputs = s.character->GetComponent<GroundworkInputs>();
    inputs->JumpInput(true);
    bool jumped = false, inAir = false;
    float top = 0;
    for (int i = 0; i < 30; ++i) {
        s.Steps(1);
        jumped = jumped || s.InState("JumpStart");
        inAir = inAir || s.InState("InAir");
        top = std::max(top, s.character->transform().position().y);
    }
    EXPECT_TRUE(jumped);
    EXPECT_TRUE(inAir);
    EXPECT_GT(top, 0.8f);
    EXPECT_GT(LimbDirection(*s.character, "Model/Hips/ArmL").y, -0.9f) << "arms leave their rest";
    inputs->JumpInput(false);
    s.Steps(60);
    EXPECT_TRUE(s.InState("Locomotion")) << s.State();
}

TEST_P(PlayableCharacter, DiesLyingDownAndGetsUpWhenDieClears) {
    ASSERT_TRUE(s.Ready());
    s.Steps(10);
    s.animator->SetBool("Die", true);
    s.Steps(60);
    EXPECT_TRUE(s.InState("Die")) << s.State();
    Transform* model = s.character->transform().Find("Model");
    ASSERT_NE(model, nullptr);
    EXPECT_LT((model->localRotation() * vec3(0, 1, 0)).y, 0.3f) << "the body lies on the ground";
    s.animator->SetBool("Die", false);
    s.Steps(40);
    EXPECT_TRUE(s.InState("Locomotion")) << s.State();
    EXPECT_GT((model->localRotation() * vec3(0, 1, 0)).y, 0.99f) << "upright again";
}

TEST_P(PlayableCharacter, CheersFromVic1UntilSetupAndCarriesBetweenCarryInAndCarryOut) {
    ASSERT_TRUE(s.Ready());
    s.Steps(10);
    s.animator->SetTrigger("vic1");
    s.Steps(30);
    EXPECT_TRUE(s.InState("Victory")) << s.State();
    EXPECT_GT(LimbDirection(*s.character, "Model/Hips/ArmL").y, 0.5f) << "arms up";
    s.Steps(100);
    EXPECT_TRUE(s.InState("Victory")) << "the cheer lasts until the next level is set up";
    s.animator->SetTrigger("setup");
    s.Steps(20);
    EXPECT_TRUE(s.InState("Locomotion")) << s.State();
    EXPECT_LT(LimbDirection(*s.character, "Model/Hips/ArmL").y, -0.9f) << "arms down";

    s.animator->SetTrigger("CarryIn");
    s.Steps(30);
    EXPECT_GT(LimbDirection(*s.character, "Model/Hips/ArmL").z, 0.9f) << "arms held forward";
    EXPECT_GT(LimbDirection(*s.character, "Model/Hips/ArmR").z, 0.9f);
    s.animator->SetTrigger("CarryOut");
    s.Steps(30);
    EXPECT_LT(LimbDirection(*s.character, "Model/Hips/ArmR").y, -0.9f) << "arms down after putting down";
    s.Steps(30);
    EXPECT_LT(LimbDirection(*s.character, "Model/Hips/ArmR").y, -0.9f) << "no trigger was left over";
    s.ExpectQuietLog();
}

INSTANTIATE_TEST_SUITE_P(Characters, PlayableCharacter, ::testing::ValuesIn(kCharacters));

class DisplayModel : public ::testing::TestWithParam<const char*> {
protected:
    CharacterScene s{std::string("templates/menu/") + GetParam() + ".json"};
};

TEST_P(DisplayModel, ActsOutEachMenuTriggerAndReturnsToIdle) {
    ASSERT_TRUE(s.Ready());
    // The triggers are set here one by one; the model's own random acts would come between them.
    auto* acts = s.character->GetComponent<MenuCharControl>();
    ASSERT_NE(acts, nullptr);
    acts->SetEnabled(false);
    s.Steps(10);
    EXPECT_TRUE(s.InState("Idle")) << s.State();
    struct Case {
        const char* trigger;
        float seconds;  // how long the act lasts before the model idles again
    };
    for (Case c : {Case{"HappyIdle", 3}, Case{"Thinking", 5}, Case{"Selected", 1.5f}}) {
        SCOPED_TRACE(c.trigger);
        s.animator->SetTrigger(c.trigger);
        s.Steps(15);  // past the cross-fade, during which the state left still counts as current
        EXPECT_TRUE(s.InState(c.trigger)) << s.State();
        s.Steps(int(c.seconds * 50) - 40);
        EXPECT_TRUE(s.InState(c.trigger)) << "still acting";
        s.Steps(60);
        EXPECT_TRUE(s.InState("Idle")) << s.State();
    }
    s.animator->SetTrigger("Thinking");
    s.Steps(50);
    EXPECT_GT(LimbDirection(*s.character, "Model/Hips/ArmR").y, 0.3f) << "a hand raised to the chin";
    s.ExpectQuietLog();
}

TEST_P(DisplayModel, IdlesWithRandomActsOfItsOwn) {
    ASSERT_TRUE(s.Ready());
    int acts = 0;
    bool wasIdle = true;
    for (int frame = 0; frame < 60 * 50; ++frame) {  // three acts take 42 s at the most
        s.Steps(1);
        bool idle = s.InState("Idle");
        if (wasIdle && !idle) {
            ++acts;
            EXPECT_TRUE(s.InState("HappyIdle") || s.InState("Thinking")) << s.State();
        }
        wasIdle = idle;
    }
    EXPECT_GE(acts, 3) << "an act every 3 to 9 s, and back to idle after each";
    EXPECT_TRUE(s.InState("Idle") || s.InState("HappyIdle") || s.InState("Thinking")) << s.State();
    s.ExpectQuietLog();
}

INSTANTIATE_TEST_SUITE_P(Characters, DisplayModel, ::testing::ValuesIn(kCharacters));

}  // namespace
}  // namespace kw
