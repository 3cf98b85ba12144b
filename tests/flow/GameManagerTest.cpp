// The level manager: which level and character a scene starts with, the timed start sequence behind
// the loading screen, the multi-touch switch per scene kind, a scene with a preset character, and
// the next level in place.
#include "game/common/GameManager.h"

#include <optional>
#include <vector>

#include "game/character/CameraManager.h"
#include "game/character/CameraTarget.h"
#include "game/common/GameUI.h"
#include "game/common/MiniMapObj.h"
#include "game/common/SavedKeys.h"
#include "game/controls/ControlSetup.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

// Counts how often its object was switched on and off.
class EnableCounter : public Behaviour {
public:
    KW_COMPONENT(FlowEnableCounter, Behaviour)
    int enables = 0, disables = 0;
    // Counting the switches shows an off-and-on within one call, which the active state before and
    // after it cannot.
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

// No component that could pass for an untouched default: the offset from the character lets a test
// tell the recorded pose from a reset to zero.
constexpr vec3 kTargetLocal{0, 1.5f, -0.25f};

class GameManagerTest : public FlowWorld {
protected:
    // The pieces of one level, kept by the fixture because the manager empties its own `Levels`
    // list in the second set.
    struct LevelParts {
        Object* object;
        // Valid only while the component lives. In the second set the levels that were not chosen
        // lose their descriptor at the start, so there it may be compared for the chosen level
        // only; ask `object` for the others.
        Level* level;
        Transform* spawn;
        EnableCounter* counter;
    };

    // A level scene: the gameplay rig and its manager, the hand-over rig, the first camera, the
    // camera sound, the touch switchboard, the HUD hub with two HUD objects, the minimap, `count`
    // levels and two characters. Everything is awake; the manager starts on the first frame.
    void Build(int count, bool mayan, bool withHud = true) {
        Object& rig = Dormant("GameplayRig");
        gameplayRig = &rig.AddComponent<VirtualCamera>();
        // Off from the beginning, so that finding it enabled later marks the moment the start
        // sequence switched it on.
        gameplayRig->SetEnabled(false);
        rig.AddComponent<CameraManager>();
        rig.SetActive(true);
        followRig = &world.CreateObject("FollowRig").AddComponent<VirtualCamera>();
        firstCam = &world.CreateObject("FirstCam").transform();
        cameraSound = &world.CreateObject("CameraSound").AddComponent<AudioSource>();
        // The source must not start by itself: the sequence test takes a playing sound as a sign
        // that the manager started it.
        cameraSound->playOnAwake = false;
        std::string error;
        cameraSound->clip = Asset<AudioClip>(AudioClip::LoadAsset("builtin:beep", error), "builtin:beep");

        // Without the HUD the five object pointers below stay null, so `HudShown` and `HudHidden`
        // must not be called in such a test.
        if (withHud) {
            moveObject = &Dormant("Joystick");
            lookObject = &Dormant("LookZone");
            Object& controls = Dormant("Controls");
            auto& setup = controls.AddComponent<ControlSetup>();
            setup.MoveObject = moveObject;
            setup.LookObject = lookObject;
            // Activated only after its fields are set. By the end of `Build` the controls, HUD
            // objects and minimap are hidden, before any frame has run.
            controls.SetActive(true);

            Object& canvas = Dormant("Canvas");
            hudA = &world.CreateObject("Hearts", &canvas.transform());
            hudB = &world.CreateObject("Keys", &canvas.transform());
            auto& ui = canvas.AddComponent<GameUI>();
            ui.ClosedObjs = {hudA, hudB};
            canvas.SetActive(true);

            miniMap = &world.CreateObject("MiniMap");
            miniMap->AddComponent<MiniMapObj>();
        }

        Object& gmObject = Dormant("GameManager");
        gm = &gmObject.AddComponent<GameManager>();
        for (int i = 0; i < count; ++i) {
            Object& o = Dormant("Level" + std::to_string(i));
            Object& spawn = world.CreateObject("Spawn", &o.transform());
            // Each level gets a pose of its own so that a wrong index shows: level 2 spawns at (2,
            // 0.5, 4), turned by 20 degrees.
            spawn.transform().SetPosition(vec3(float(i), 0.5f, 2.0f * float(i)));
            spawn.transform().SetEulerAngles(vec3(0, 10.0f * float(i), 0));
            Level& level = o.AddComponent<Level>();
            level.spawnPoint = &spawn.transform();
            levels.push_back({&o, &level, &spawn.transform(), &o.AddComponent<EnableCounter>()});
            // `Levels`, `camPos` and `camRot` run in parallel: one index picks the level and the
            // pose of its first camera, so the three must grow together.
            gm->Levels.push_back(&level);
            gm->camPos.push_back(vec3(float(i), 10, -5));
            gm->camRot.push_back(vec3(20, 5.0f * float(i), 0));
        }
        for (int c = 0; c < 2; ++c)
            gm->Chars.push_back(MakeTemplate("Char" + std::to_string(c), [](Object& o) {
                // The camera target is a child of the character, as both rigs follow this child
                // and not the character itself.
                Object& t = o.world().CreateObject("CameraTarget", &o.transform());
                t.transform().SetLocalPosition(kTargetLocal);
                t.AddComponent<CameraTarget>();
            }));
        // One entry is enough to see the difference between the sets: the second empties this list
        // at its start, the first keeps it.
        gm->PrototypeLevels = {&world.CreateObject("Prototype")};
        gm->firstCam = firstCam;
        gm->isMayanLevel = mayan;
        // Not the gameplay rig: this one gets its `follow` only at the end of the sequence, which
        // is how the tests recognise the hand-over.
        gm->firtGameCamera = followRig;
        gm->startParticle = MakeTemplate("StartSpark");
        gm->cameraSound = cameraSound;
        // Comes last, when every reference is in place. The manager registers here but starts on
        // the first frame, so a test can still preset a character between `Build` and `Frame`.
        gmObject.SetActive(true);
    }

    Object* Char() const { return gm->activeChar.Get(); }
    // Passes null through, so it can be called before a character exists. Inactive children are
    // searched too, because the character stays inactive for the first part of the sequence.
    Transform* TargetOf(Object* c) const {
        CameraTarget* t = c ? c->GetComponentInChildren<CameraTarget>(true) : nullptr;
        return t ? &t->transform() : nullptr;
    }
    // Counts every object with exactly this name, so a character or spark created twice gives 2
    // instead of passing unnoticed.
    int CountNamed(const std::string& name) const {
        int n = 0;
        world.ForEachObject([&](Object& o) { n += o.name() == name; }, true);
        return n;
    }
    bool HudShown() const {
        return moveObject->activeSelf() && lookObject->activeSelf() && hudA->activeSelf() && hudB->activeSelf() &&
               miniMap->activeSelf();
    }
    // Not the opposite of `HudShown`: with only some of the five objects on, both are false, so a
    // half-switched HUD fails either check.
    bool HudHidden() const {
        return !moveObject->activeSelf() && !lookObject->activeSelf() && !hudA->activeSelf() && !hudB->activeSelf() &&
               !miniMap->activeSelf();
    }
    // Keeps only the errors that name the manager, so messages from other components do not decide
    // these tests.
    std::vector<std::string> ManagerErrors() const {
        std::vector<std::string> out;
        for (const std::string& e : log.errors())
            if (e.find("GameManager") != std::string::npos) out.push_back(e);
        return out;
    }

    GameManager* gm = nullptr;
    VirtualCamera* gameplayRig = nullptr;
    VirtualCamera* followRig = nullptr;
    Transform* firstCam = nullptr;
    AudioSource* cameraSound = nullptr;
    Object *moveObject = nullptr, *lookObject = nullptr, *hudA = nullptr, *hudB = nullptr, *miniMap = nullptr;
    std::vector<LevelParts> levels;
};

TEST_F(GameManagerTest, RegistersAtCreationAndTheHudStartsHidden) {
    Build(2, false);
    EXPECT_EQ(GameManager::manager.Get(), gm);
    EXPECT_EQ(MiniMapObj::miniMap->object().name(), "MiniMap");
    EXPECT_TRUE(HudHidden());
    EXPECT_FALSE(Char()) << "nothing happens before the first frame";
}

TEST_F(GameManagerTest, StartSequenceWaitsForTimeThenRunsHalfASecondThreeAndThree) {
    store.SetInt(SavedKeys::SelectedLevel, 2);
    Build(4, false);
    // Turned off by hand first, so that finding it on later proves the manager did it.
    input.SetMultiTouchEnabled(false);
    world.time().SetTimeScale(0);  // the loading screen is up
    // 3 s of real time, well past the first delay of 0.5 s, but no game time at all. Creating the
    // character does not wait for the clock; the sequence does.
    Frames(150);

    // The character exists at the level's spawn point, detached and inactive; the rig follows it.
    Object* c = Char();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "Char0");
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(c->transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(c->transform().position(), levels[2].spawn->position()), 0, 1e-5f);
    // A rotation and its negated quaternion are the same turn, so the absolute dot product is
    // compared with 1.
    EXPECT_NEAR(glm::abs(glm::dot(c->transform().rotation(), levels[2].spawn->rotation())), 1, 1e-5f);
    // The rig already has its target while still disabled, so it has something to follow when it
    // is switched on.
    EXPECT_EQ(gameplayRig->follow.Get(), TargetOf(c));
    // Nothing of the sequence while time stands still.
    EXPECT_FALSE(gameplayRig->enabled());
    EXPECT_FALSE(cameraSound->isPlaying());
    EXPECT_TRUE(HudHidden());
    EXPECT_EQ(CountNamed("StartSpark"), 0);
    EXPECT_FALSE(followRig->follow);
    EXPECT_FALSE(input.multiTouchEnabled());

    world.time().SetTimeScale(1);  // the loading screen closes
    // Game time, taken after the scale is back at 1, so the frames spent behind the loading screen
    // do not count.
    const double t0 = ScaledNow();
    // The game time at which each step was first seen; empty means not yet, which also makes each
    // block below run once.
    std::optional<double> cameraOn, shown, handedOver;
    // The whole sequence takes about 0.5 + 3 + 3 = 6.5 s and 500 frames are 10 s, so a step that
    // never comes ends the loop and fails the assertion after it.
    for (int i = 0; i < 500 && !handedOver; ++i) {
        Frame();
        const double now = ScaledNow() - t0;
        if (!cameraOn && gameplayRig->enabled()) {
            cameraOn = now;
            EXPECT_TRUE(cameraSound->isPlaying()) << "the camera sound plays with the camera";
            EXPECT_FALSE(c->activeSelf());
        }
        if (!shown && c->activeSelf()) {
            shown = now;
            EXPECT_TRUE(HudShown()) << "controls, HUD and minimap come with the character";
            ASSERT_EQ(CountNamed("StartSpark"), 1);
            Object* spark = nullptr;
            world.ForEachObject([&](Object& o) {
                if (o.name() == "StartSpark") spark = &o;
            });
            ASSERT_NE(spark, nullptr);
            EXPECT_NEAR(glm::distance(spark->transform().position(), c->transform().position()), 0, 1e-5f);
            EXPECT_FALSE(followRig->follow);
            EXPECT_FALSE(input.multiTouchEnabled()) << "the first set turns multi-touch on only at the hand-over";
        }
        if (!handedOver && followRig->follow) {
            handedOver = now;
            EXPECT_EQ(followRig->follow.Get(), TargetOf(c));
            EXPECT_TRUE(input.multiTouchEnabled());
        }
    }
    ASSERT_TRUE(cameraOn && shown && handedOver);
    // A wait ends on the first frame at or past its time, so the camera may come up to one frame
    // late, between 0.5 and 0.52 s. The small margin absorbs rounding in the summed frame times.
    EXPECT_GE(*cameraOn, 0.5 - 1e-4);
    EXPECT_LE(*cameraOn, 0.5 + kDt + 1e-4);
    // Measured from the step before and not from the start, so that a frame lost in one wait does
    // not add to the error of the next.
    EXPECT_NEAR(*shown - *cameraOn, 3.0, kDt + 1e-4);
    EXPECT_NEAR(*handedOver - *shown, 3.0, kDt + 1e-4);
    EXPECT_EQ(CountNamed("Char0") + CountNamed("Char1"), 1);
    // The message is evaluated only when the check fails, so `front()` is never called on an empty
    // list.
    EXPECT_TRUE(ManagerErrors().empty()) << ManagerErrors().front();
}

// Which level, camera pose and character a scene starts with, from the stored choice.
struct Choice {
    // Becomes the suffix of the test's name, so it must be unique within the table and consist of
    // letters and digits.
    const char* name;
    bool mayan;
    int levelCount;
    // Left empty, the key is not written at all, which tests the manager's default and not a
    // stored 0.
    std::optional<int> storedLevel;
    std::optional<int> storedChar;
    // Index in the scene's own list, not the stored number: a stored 20 in the second set is
    // expected as 20 - 18 = 2.
    int expectedIndex;
    const char* expectedChar;
};

class GameManagerChoice : public GameManagerTest, public ::testing::WithParamInterface<Choice> {};

TEST_P(GameManagerChoice, PicksTheLevelCameraPoseAndCharacter) {
    const Choice& k = GetParam();
    // Written before `Build` and the first frame, as the manager reads both keys when it starts.
    if (k.storedLevel) store.SetInt(SavedKeys::SelectedLevel, *k.storedLevel);
    if (k.storedChar) store.SetInt(SavedKeys::SelectedChar, *k.storedChar);
    Build(k.levelCount, k.mayan);
    const vec3 firstCamBefore = firstCam->position();
    input.SetMultiTouchEnabled(false);
    Frame();

    EXPECT_EQ(gm->sl, k.expectedIndex);
    const LevelParts& chosen = levels[k.expectedIndex];
    EXPECT_EQ(gm->activeLevel.Get(), chosen.level);
    // Exactly one level may be on: the chosen one is activated and every other stays off.
    for (int i = 0; i < k.levelCount; ++i) EXPECT_EQ(levels[i].object->activeSelf(), i == k.expectedIndex) << i;
    ASSERT_NE(Char(), nullptr);
    EXPECT_EQ(Char()->name(), k.expectedChar);
    EXPECT_NEAR(glm::distance(Char()->transform().position(), chosen.spawn->position()), 0, 1e-5f);

    // The sets differ after the start: the second drops what it no longer needs and turns
    // multi-touch on at once, the first keeps its lists for later changes in place and places the
    // first camera.
    if (k.mayan) {
        EXPECT_EQ(firstCam->position(), firstCamBefore) << "the second set does not place the first camera";
        EXPECT_TRUE(gm->Levels.empty());
        EXPECT_TRUE(gm->PrototypeLevels.empty());
        for (int i = 0; i < k.levelCount; ++i)
            EXPECT_EQ(levels[i].object->GetComponent<Level>() != nullptr, i == k.expectedIndex)
                << "only the chosen level keeps its descriptor: " << i;
        EXPECT_TRUE(input.multiTouchEnabled()) << "the second set turns multi-touch on at once";
    } else {
        EXPECT_NEAR(glm::distance(firstCam->position(), gm->camPos[k.expectedIndex]), 0, 1e-4f);
        // Angles read back from a rotation may come out a full turn apart, such as 355 for -5, so
        // the difference is taken around the circle.
        const vec3 e = firstCam->eulerAngles();
        EXPECT_NEAR(std::abs(DeltaAngle(e.x, gm->camRot[k.expectedIndex].x)), 0, 1e-3f);
        EXPECT_NEAR(std::abs(DeltaAngle(e.y, gm->camRot[k.expectedIndex].y)), 0, 1e-3f);
        EXPECT_EQ(gm->Levels.size(), size_t(k.levelCount));
        EXPECT_EQ(gm->PrototypeLevels.size(), 1u);
        EXPECT_FALSE(input.multiTouchEnabled());
    }
    EXPECT_TRUE(ManagerErrors().empty()) << ManagerErrors().front();
}

// The number is first mapped to the scene, then held inside the list. With three levels in the
// second set, 30 gives 12 and ends at 2, while 19 gives 1. In the first set 17 is the last index
// and 18 wraps to 0. With two characters, 5 becomes 1 and -1 becomes 0.
INSTANTIATE_TEST_SUITE_P(SavedChoice, GameManagerChoice,
                         ::testing::Values(Choice{"Absent", false, 18, std::nullopt, std::nullopt, 0, "Char0"},
                                           Choice{"Level17InTheFirstSet", false, 18, 17, 1, 17, "Char1"},
                                           Choice{"Level18InTheSecondSet", true, 3, 18, 0, 0, "Char0"},
                                           Choice{"Level20InTheSecondSet", true, 3, 20, 1, 2, "Char1"},
                                           Choice{"Level18InTheFirstSetAfterAnInPlaceChange", false, 18, 18,
                                                  std::nullopt, 0, "Char0"},
                                           // Stored indices beyond a list play its last entry; negative ones its first.
                                           Choice{"LevelBeyondTheFirstSet", false, 18, 40, std::nullopt, 17, "Char0"},
                                           Choice{"LevelBeyondTheSecondSet", true, 3, 30, std::nullopt, 2, "Char0"},
                                           Choice{"NegativeLevel", false, 4, -3, std::nullopt, 0, "Char0"},
                                           Choice{"CharacterBeyondTheList", false, 4, 1, 5, 1, "Char1"},
                                           Choice{"NegativeCharacter", true, 3, 19, -1, 1, "Char0"}),
                         [](const ::testing::TestParamInfo<Choice>& info) { return std::string(info.param.name); });

TEST_F(GameManagerTest, OutOfRangeStoredIndicesAreNamedInAWarning) {
    // Three levels and two characters make 2 and 1 the last usable indices, the numbers the
    // warnings have to name.
    store.SetInt(SavedKeys::SelectedLevel, 9);
    store.SetInt(SavedKeys::SelectedChar, 7);
    Build(3, false);
    Frame();
    bool levelWarned = false, charWarned = false;
    for (const auto& line : log.lines()) {
        if (line.level != LogLevel::Warning || line.text.find("GameManager") == std::string::npos) continue;
        // Collected over all lines, since the two warnings may come in either order among others.
        // Each must hold both the key and the index used instead.
        levelWarned |=
            line.text.find("SelectedLevel") != std::string::npos && line.text.find("using 2") != std::string::npos;
        charWarned |=
            line.text.find("SelectedChar") != std::string::npos && line.text.find("using 1") != std::string::npos;
    }
    EXPECT_TRUE(levelWarned);
    EXPECT_TRUE(charWarned);
}

TEST_F(GameManagerTest, DebugCharKeepsTheScenesCharacter) {
    struct Case {
        int stored, sceneValue;
        bool debugChar;
        // With `debugChar` set the scene's own `sc` decides, otherwise the stored number. Stored
        // and scene value differ in each row, so the name shows which one was used.
        const char* expected;
    } cases[] = {{1, 0, true, "Char0"}, {0, 1, true, "Char1"}, {1, 0, false, "Char1"}, {0, 1, false, "Char0"}};
    // No frame follows, so this first manager only lends its lists and camera to the first case.
    Build(2, false);
    for (const Case& k : cases) {
        // A fresh manager on a fresh object for each case, reading the store at its start.
        store.SetInt(SavedKeys::SelectedChar, k.stored);
        // The character belongs to the previous case; without removing it, old ones would pile up
        // beside the new one. In the first case there is none.
        if (Char()) world.Destroy(*Char());
        gm->activeChar = nullptr;
        Object& o = Dormant("GameManager");
        GameManager& next = o.AddComponent<GameManager>();
        next.Levels = gm->Levels;
        next.Chars = gm->Chars;
        next.camPos = gm->camPos;
        next.camRot = gm->camRot;
        next.firstCam = gm->firstCam;
        next.debugChar = k.debugChar;
        next.sc = k.sceneValue;
        // Only after its lists have been copied and before the next manager wakes, so that the new
        // one registers in its place.
        world.Destroy(gm->object());
        gm = &next;
        o.SetActive(true);
        Frame();
        ASSERT_NE(Char(), nullptr);
        EXPECT_EQ(Char()->name(), k.expected) << k.stored << " " << k.sceneValue << " " << k.debugChar;
    }
}

TEST_F(GameManagerTest, APresetCharacterInTheFirstSetShowsTheLevelOnly) {
    store.SetInt(SavedKeys::SelectedLevel, 1);
    Build(3, false);
    Object& preset = world.CreateObject("Preset");
    // Set before the first frame, in time for the manager's start to find it and leave the
    // character templates alone.
    gm->activeChar = &preset;
    input.SetMultiTouchEnabled(false);
    Frames(500);  // ten seconds of game time
    EXPECT_TRUE(levels[1].object->activeSelf());
    EXPECT_EQ(gm->activeLevel.Get(), levels[1].level);
    EXPECT_EQ(Char(), &preset);
    EXPECT_EQ(CountNamed("Char0") + CountNamed("Char1"), 0) << "no character is created";
    EXPECT_FALSE(gameplayRig->enabled()) << "the start sequence never runs";
    EXPECT_TRUE(HudHidden());
    EXPECT_FALSE(followRig->follow);
    EXPECT_FALSE(input.multiTouchEnabled());
}

TEST_F(GameManagerTest, TheSecondSetCreatesItsCharacterEvenWithAPresetOne) {
    store.SetInt(SavedKeys::SelectedLevel, 19);
    Build(3, true);
    Object& preset = world.CreateObject("Preset");
    gm->activeChar = &preset;
    // 8 s of game time, past the 6.5 s of the whole sequence. The stored 19 is index 1 here, and
    // the preset character is replaced by one made from the template.
    Frames(400);
    ASSERT_NE(Char(), nullptr);
    EXPECT_EQ(Char()->name(), "Char0");
    EXPECT_TRUE(Char()->activeSelf());
    EXPECT_EQ(followRig->follow.Get(), TargetOf(Char()));
}

TEST_F(GameManagerTest, SetupSwitchesLevelsInPlaceAndTwiceTogglesTheSameLevel) {
    Build(4, false);
    Frames(400);  // through the whole start sequence
    Object* c = Char();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(followRig->follow);
    // The character has been active since the middle of the sequence, so its target has registered
    // itself and can be reached through the static pointer.
    ASSERT_EQ(CameraTarget::target.Get(), TargetOf(c)->GetComponent<CameraTarget>());
    // The goal hid the HUD and the finale detached the camera target.
    for (Object* o : {moveObject, lookObject, hudA, hudB, miniMap}) o->SetActive(false);
    Transform& target = CameraTarget::target->transform();
    // Detached and then moved and turned, so parent, position and rotation are all wrong and
    // `Setup` has to restore each of them.
    target.SetParent(nullptr, true);
    target.SetPosition(vec3(40, 5, 40));
    target.SetEulerAngles(vec3(0, 123, 0));
    // No spawn point of the four levels (they lie at y = 0.5), so a character that was sent to one
    // would be noticed.
    c->transform().SetPosition(vec3(7, 0, 7));
    input.SetMultiTouchEnabled(false);

    store.SetInt(SavedKeys::SelectedLevel, 1);
    // Runs without a frame after it: the checks that follow hold as soon as the call returns.
    gm->Setup();
    EXPECT_FALSE(levels[0].object->activeSelf());
    EXPECT_TRUE(levels[1].object->activeSelf());
    EXPECT_EQ(gm->activeLevel.Get(), levels[1].level);
    EXPECT_EQ(gm->sl, 1);
    EXPECT_EQ(target.parent(), &c->transform());
    EXPECT_NEAR(glm::distance(target.localPosition(), kTargetLocal), 0, 1e-5f) << "the recorded pose is back";
    EXPECT_NEAR(glm::abs(glm::dot(target.localRotation(), kIdentity)), 1, 1e-5f);
    EXPECT_TRUE(HudShown());
    EXPECT_TRUE(input.multiTouchEnabled());
    EXPECT_EQ(c->transform().position(), vec3(7, 0, 7)) << "the character stays where it stood";
    EXPECT_EQ(CountNamed("Char0"), 1) << "no second character";

    // Called again a second later, as the level-complete menu does: the same level goes off and on.
    Frames(50);
    // Taken just before the call, because the first `Setup` has already switched this level on
    // once.
    const int enables = levels[1].counter->enables, disables = levels[1].counter->disables;
    // The old level must go off before the new one comes on. Here both are the same, and the
    // opposite order would leave it switched off.
    gm->Setup();
    EXPECT_TRUE(levels[1].object->activeSelf());
    EXPECT_EQ(gm->activeLevel.Get(), levels[1].level);
    EXPECT_EQ(levels[1].counter->disables, disables + 1);
    EXPECT_EQ(levels[1].counter->enables, enables + 1);

    // The in-place change from the last level of the first set: 18 is index 0 of this scene.
    store.SetInt(SavedKeys::SelectedLevel, 18);
    // The list was kept at the start, so it can be used again: 18 maps to 0, and 30 below maps
    // past the four levels and ends at index 3.
    gm->Setup();
    EXPECT_EQ(gm->sl, 0);
    EXPECT_TRUE(levels[0].object->activeSelf());
    EXPECT_FALSE(levels[1].object->activeSelf());

    // Beyond the list: its last level.
    store.SetInt(SavedKeys::SelectedLevel, 30);
    gm->Setup();
    EXPECT_EQ(gm->sl, 3);
    EXPECT_TRUE(levels[3].object->activeSelf());
    EXPECT_FALSE(levels[0].object->activeSelf());
    EXPECT_TRUE(ManagerErrors().empty()) << ManagerErrors().front();
}

TEST_F(GameManagerTest, MissingScenePiecesAreNamedAndTheSequenceGoesOn) {
    // No touch controls, HUD hub or minimap exist, so each lookup fails once the sequence comes to
    // show them. Each missing piece must be reported by name without holding up the steps after
    // it.
    Build(2, false, /*withHud=*/false);
    Frames(400);
    ASSERT_NE(Char(), nullptr);
    EXPECT_TRUE(Char()->activeSelf()) << "the character is shown without a HUD";
    EXPECT_EQ(followRig->follow.Get(), TargetOf(Char()));
    EXPECT_TRUE(log.HasError({"GameManager", "ControlSetup"}));
    EXPECT_TRUE(log.HasError({"GameManager", "GameUI"}));
    EXPECT_TRUE(log.HasError({"GameManager", "MiniMapObj"}));
}

TEST_F(GameManagerTest, AnEmptyLevelListIsAnErrorNotACrash) {
    // With no level there is neither an index to choose nor a spawn point, so the start stops
    // before it creates a character.
    Build(0, false);
    Frames(5);
    EXPECT_FALSE(gm->activeLevel);
    EXPECT_FALSE(Char());
    EXPECT_TRUE(log.HasError({"GameManager", "Levels is not set"}));
    // A change in place has no active level to leave here, so it must report that and return.
    gm->Setup();
    EXPECT_TRUE(log.HasError({"GameManager", "cannot change in place"}));
}

}  // namespace
}  // namespace kw::flowtest
