// The playable characters and their menu display models, built from their templates and played
// through the real frame loop: the movement controller walks the capsule and its animator flags
// move the limbs (idle, running, jumping, dying, cheering, carrying), and the display models act
// out their menu triggers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <tuple>

#include "app/EngineModules.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"
#include "engine/ui/Camera.h"
#include "game/GameTypes.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/ThirdPersonController.h"
#include "game/common/GameManager.h"
#include "game/common/Level.h"
#include "game/flow/MenuCharControl.h"
#include "game/mechanisms/HoldBoxPosition.h"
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
        for (const auto& line : log.lines()) EXPECT_EQ(line.level, LogLevel::Info) << line.text;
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

// On a desktop the pointer works the touch controls, the HUD and the menus: switching windows
// must not lock and hide it.
TEST_P(PlayableCharacter, LeavesTheCursorFreeWhenTheWindowGainsOrLosesFocus) {
    ASSERT_TRUE(s.Ready());
    s.world.SetService<InputState>(&s.input);
    s.Steps(2);
    for (bool focused : {false, true}) {
        s.world.SendApplicationFocus(focused);
        EXPECT_EQ(s.input.cursorLockState(), CursorLockMode::None) << (focused ? "gained" : "lost");
    }
    s.world.SetService<InputState>(nullptr);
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

// The hold point (where a carried load's centre is held) against the hands: the arms swing up
// over the load and close on it, hold it between the hands for as long as it is carried, and open
// out as they let it go.
TEST_P(PlayableCharacter, TakesALoadBetweenItsHandsAtTheHoldPointAndLetsItGo) {
    ASSERT_TRUE(s.Ready());
    auto* marker = s.character->GetComponentInChildren<HoldBoxPosition>();
    ASSERT_NE(marker, nullptr) << "the hold point is marked";
    Transform* hold = &marker->transform();
    Transform* left = s.character->transform().Find("Model/Hips/ArmL/Hand");
    Transform* right = s.character->transform().Find("Model/Hips/ArmR/Hand");
    ASSERT_TRUE(hold && left && right);
    auto highest = [&](int frames, float& gap) {
        float top = -1;
        for (int i = 0; i < frames; ++i) {
            s.Steps(1);
            top = std::max(top, std::max(left->position().y, right->position().y));
            gap = std::max(gap, right->position().x - left->position().x);
        }
        return top;
    };
    s.Steps(10);
    s.animator->SetTrigger("CarryIn");
    float unused = 0;
    const float takeTop = highest(15, unused);
    s.Steps(35);
    for (int held = 0; held < 3; ++held) {
        SCOPED_TRACE("held for " + std::to_string(held) + " s");
        const vec3 l = left->position(), r = right->position(), at = hold->position(), mid = (l + r) * 0.5f;
        EXPECT_LT(l.x, at.x) << "the left hand on the load's left";
        EXPECT_GT(r.x, at.x);
        EXPECT_NEAR(at.y, mid.y, 0.1f) << "held at the hands' height";
        EXPECT_GE(at.z - mid.z, 0.0f) << "the load's centre just beyond the hands";
        EXPECT_LE(glm::distance(at, mid), 0.3f) << "within a block's half size of the hands";
        EXPECT_GT(takeTop, mid.y + 0.1f) << "taking hold, the hands swung up over the load first";
        s.Steps(50);
    }
    const float heldGap = right->position().x - left->position().x;
    s.animator->SetTrigger("CarryOut");
    float gap = heldGap;
    highest(15, gap);
    EXPECT_GT(gap, heldGap + 0.1f) << "letting go, the hands open out";
    s.Steps(20);
    EXPECT_LT(LimbDirection(*s.character, "Model/Hips/ArmL").y, -0.9f) << "then hang at the sides";
    s.ExpectQuietLog();
}

INSTANTIATE_TEST_SUITE_P(Characters, PlayableCharacter, ::testing::ValuesIn(kCharacters));

struct SlopeCase {
    const char* name;
    float degrees;
    bool walkable;  // the capsule's slope limit is 45 degrees
};
void PrintTo(const SlopeCase& c, std::ostream* os) { *os << c.name; }

using SlopeRate = std::tuple<SlopeCase, int>;  // and the frames per second

// A playable character walking up a ramp stands on it all the way up to its slope limit: its ground
// check holds, gravity does not pile up, and it can jump from the slope.
class PlayableCharacterSlope : public ::testing::TestWithParam<SlopeRate> {
protected:
    CharacterScene s{"templates/characters/knight.json"};
};

TEST_P(PlayableCharacterSlope, IsGroundedWalkingUpToTheSlopeLimit) {
    const auto& [slope, fps] = GetParam();
    ASSERT_TRUE(s.Ready());
    // A ramp rising toward +Z from z = 1, 20 m along its surface.
    const float a = Radians(slope.degrees), z0 = 1, length = 20;
    const vec3 along(0, std::sin(a), std::cos(a)), normal(0, std::cos(a), -std::sin(a));
    Object& ramp = s.Box("Ramp", vec3(0, 0, z0) + along * (length * 0.5f) - normal * 0.5f, vec3(20, 1, length));
    ramp.transform().SetRotation(glm::angleAxis(a, vec3(-1, 0, 0)));
    auto* controller = s.character->GetComponent<ThirdPersonController>();
    auto* inputs = s.character->GetComponent<GroundworkInputs>();
    s.RunFor(1, float(fps));
    ASSERT_TRUE(controller->Grounded);

    inputs->MoveInput(vec2(0, 1));  // the camera looks along +Z
    const float dt = 1.0f / float(fps);
    int onSlope = 0, groundedOnSlope = 0;
    float slowest = 0;
    for (int frame = 0; frame < 3 * fps; ++frame) {
        s.loop.RunFrame(dt);
        const vec3 p = s.character->transform().position();
        if (p.z < z0 + 0.6f || p.y < 0.2f) continue;  // not on the ramp's surface yet
        ++onSlope;
        groundedOnSlope += controller->Grounded ? 1 : 0;
        slowest = std::min(slowest, controller->_verticalVelocity);
    }
    const vec3 end = s.character->transform().position();
    if (!slope.walkable) {
        EXPECT_EQ(onSlope, 0) << "it must not walk up a slope steeper than its limit";
        EXPECT_LT(end.z, z0 + 0.6f);
        return;
    }
    EXPECT_GT(end.z, z0 + 3) << "it walked up the ramp";
    ASSERT_GT(onSlope, fps);
    EXPECT_EQ(groundedOnSlope, onSlope) << "grounded on every frame on the slope";
    EXPECT_GT(slowest, -2.0f + controller->Gravity * dt - 1e-3f) << "held at the ground's -2 m/s, not falling faster";

    inputs->JumpInput(true);
    s.loop.RunFrame(dt);
    EXPECT_GT(controller->_verticalVelocity, 0.0f) << "it can jump from the slope";
}

INSTANTIATE_TEST_SUITE_P(
    Slopes, PlayableCharacterSlope,
    ::testing::Combine(::testing::Values(SlopeCase{"Slope10", 10, true}, SlopeCase{"Slope30", 30, true},
                                         SlopeCase{"Slope36", 36, true}, SlopeCase{"Slope40", 40, true},
                                         SlopeCase{"Slope44", 44, true}, SlopeCase{"Slope50", 50, false}),
                       ::testing::Values(30, 60, 120)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + "At" + std::to_string(std::get<1>(info.param)) + "fps";
    });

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
