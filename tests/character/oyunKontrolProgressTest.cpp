// Level start and in-place set-up, keys and the exit door, and the goal: progress, the victory
// pose and the level-complete menu.
#include <gtest/gtest.h>

#include <ostream>

#include "engine/render/ParticleSystem.h"
#include "tests/character/oyunKontrolTestSupport.h"

namespace kw {
namespace {

using test::LevelRig;

// Follows a level from its start through keys and exit door to the goal, and then into the next
// level without a new scene. The first frame places the anchor and fills the HUD from the active
// Level, so tests change that level's fields before running a frame. Entering a Key or hedef
// volume then updates the logic, whose kapisesi flag stays true until the door has been dealt with
// and whose hedef flag marks the goal as reached. Setup() puts this state back for the next level,
// and the last test dirties it first to prove that.
float Yaw(const Transform& t) { return DeltaAngle(0, t.eulerAngles().y); }

TEST(oyunKontrolStart, CreatesTheAnchorAtTheSpawnPointAndFillsTheHud) {
    LevelRig r;
    r.logic->toplananKalp = 1;  // whatever the template said, a level starts with 3
    r.Frames(1);
    ASSERT_TRUE(r.logic->karakterBasiT);
    Transform& anchor = *r.logic->karakterBasiT;
    // The anchor must be an object of its own. If it were the character's own transform, a respawn
    // would move the character to where it already is.
    EXPECT_NE(&anchor, &r.character->transform());
    EXPECT_EQ(anchor.parent(), nullptr);
    EXPECT_NEAR(glm::distance(anchor.position(), r.spawn->transform().position()), 0, 1e-5f);
    EXPECT_EQ(r.logic->toplananKalp, 3);
    EXPECT_EQ(r.logic->toplananAnahtar, 0);
    EXPECT_EQ(r.logic->toplamAnahtar, 2);
    EXPECT_EQ(r.hearts->text, "3");
    EXPECT_EQ(r.keys->text, "0/2");
    EXPECT_EQ(r.logic->charSound.Get(), r.sounds);
    EXPECT_TRUE(r.logic->kapisesi);
    EXPECT_FALSE(r.logic->hedef);
}

TEST(oyunKontrolStart, KeepsAnAnchorTheTemplateAlreadyHasAndOnlyMovesIt) {
    LevelRig r;
    Object& given = r.world.CreateObject("Anchor");
    given.transform().SetEulerAngles(vec3(0, 33, 0));
    // Assigned before the first frame, because that is when a missing anchor is created.
    r.logic->karakterBasiT = given.transform();
    r.Frames(1);
    EXPECT_EQ(r.logic->karakterBasiT.Get(), &given.transform());
    EXPECT_NEAR(glm::distance(given.transform().position(), r.spawn->transform().position()), 0, 1e-5f);
    EXPECT_NEAR(Yaw(given.transform()), 33, 1e-3f);  // orientation unchanged
}

TEST(oyunKontrolKeys, TheLastKeyOpensTheExitDoorOnceAndLaterKeysStillCount) {
    LevelRig r;
    r.Frames(2);
    r.Enter("Key");
    EXPECT_EQ(r.keys->text, "1/2");
    EXPECT_TRUE(LevelRig::Playing(r.sounds->keySound));
    // One of two keys is not enough, so the door stays shut and kapisesi stays set.
    EXPECT_FALSE(r.leaf->open);
    EXPECT_TRUE(r.logic->kapisesi);

    r.PutCharacter(vec3(6, 0, 0));
    r.Enter("Key");
    EXPECT_EQ(r.keys->text, "2/2");
    EXPECT_TRUE(r.leaf->open);
    EXPECT_TRUE(r.doorEffect->activeSelf());
    EXPECT_FALSE(r.logic->kapisesi);
    ASSERT_TRUE(r.door->audioSource);
    EXPECT_TRUE(r.door->audioSource->isPlaying());

    // Silenced by hand so that a second opening would be heard as the sound starting again.
    r.door->audioSource->Stop();
    r.PutCharacter(vec3(-6, 0, 0));
    r.Enter("Key");
    r.Frames(2);
    // The count isn't capped at the total, so the third key of two reads 3/2.
    EXPECT_EQ(r.keys->text, "3/2");
    EXPECT_FALSE(r.door->audioSource->isPlaying());  // not opened again
}

TEST(oyunKontrolKeys, ALevelWithoutKeysOpensItsDoorOnTheFirstFrame) {
    LevelRig r;
    // Zero collected already equals zero needed, so the door condition holds in the first frame
    // without a key.
    r.level->keyCount = 0;
    r.Frames(1);
    EXPECT_TRUE(r.leaf->open);
    EXPECT_FALSE(r.logic->kapisesi);
    EXPECT_EQ(r.keys->text, "0/0");
}

TEST(oyunKontrolKeys, ALevelWithoutADoorReportsItOnceInsteadOfFailingEveryFrame) {
    LevelRig r;
    r.level->keyCount = 0;
    r.level->door = nullptr;
    r.Frames(5);
    // The flag is cleared even though there is no door to open. That is what keeps the same error
    // from being logged in each of the five frames.
    EXPECT_FALSE(r.logic->kapisesi);
    int reports = 0;
    // The comparison yields 0 or 1, so the sum counts the matching messages.
    for (const std::string& e : r.log.errors()) reports += e.find("door is not set") != std::string::npos;
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(r.log.HasError({"Level", "/Level", "door is not set"}));
}

// Saved progress before and after a goal. OpenedLevel rises by one only when it equals the
// selected level: 4 and 4 give 5, while 2 and 4 or 6 and 4 leave 4.
struct ProgressCase {
    const char* name;
    int selected, opened, openedAfter;
};
std::ostream& operator<<(std::ostream& os, const ProgressCase& c) { return os << c.name; }

class oyunKontrolGoalProgress : public ::testing::TestWithParam<ProgressCase> {};

TEST_P(oyunKontrolGoalProgress, OnlyTheNewestUnlockedLevelRaisesOpenedLevel) {
    const ProgressCase& c = GetParam();
    LevelRig r;
    // Both values are saved before the goal is entered, since the comparison uses what is stored
    // at that moment.
    r.settings.SetInt(SavedKeys::SelectedLevel, c.selected);
    r.settings.SetInt(SavedKeys::OpenedLevel, c.opened);
    r.Frames(2);
    r.Enter("hedef");
    EXPECT_EQ(r.settings.GetInt(SavedKeys::OpenedLevel), c.openedAfter);
    EXPECT_EQ(r.settings.GetInt(SavedKeys::SelectedLevel), c.selected);
}

INSTANTIATE_TEST_SUITE_P(Cases, oyunKontrolGoalProgress,
                         ::testing::Values(ProgressCase{"NewestLevel", 4, 4, 5},
                                           ProgressCase{"FirstLevelOfAFreshGame", 0, 0, 1},
                                           ProgressCase{"ReplayingAnOlderLevel", 2, 4, 4},
                                           ProgressCase{"SelectedBeyondOpened", 6, 4, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(oyunKontrolGoal, TurnsTheCharacterToEndAnglePlus180AndOpensTheMenuAfterOneAndAHalfSeconds) {
    LevelRig r;
    // With an end angle of 30 the character turns to 210, which reads as -150, and the camera
    // target to 30, so the two face each other.
    r.level->endAngle = 30;
    r.Frames(2);
    // Volume() is used instead of Enter() so that the sparkle can be attached and started before
    // the next frame detects the contact.
    Object& goal = r.Volume("hedef");
    ParticleSystem& sparkle = r.world.CreateObject("Sparkle", &goal.transform()).AddComponent<ParticleSystem>();
    sparkle.Play();
    r.Frames(1);

    EXPECT_TRUE(r.logic->hedef);
    EXPECT_FALSE(sparkle.isEmitting());
    // With its collider off, the goal can't be triggered a second time while the character stands
    // in it.
    EXPECT_FALSE(goal.GetComponent<BoxCollider>()->enabled());
    EXPECT_NEAR(Yaw(r.character->transform()), -150, 1e-2f);  // 30 + 180
    EXPECT_EQ(r.character->transform().parent(), nullptr);
    ASSERT_TRUE(r.logic->ct);
    // ct is a handle to the camera target, which is detached so that it can hold a heading of its
    // own.
    EXPECT_EQ(r.logic->ct.Get(), &r.cameraTarget->transform());
    EXPECT_EQ(r.logic->ct->parent(), nullptr);
    EXPECT_NEAR(Yaw(*r.logic->ct), 30, 1e-2f);  // looking along endAngle, at the character's face
    EXPECT_TRUE(r.controller->IsMenu);
    EXPECT_NEAR(r.controller->eulerAngleY, 40, 1e-3f);  // the main camera's yaw of that moment
    EXPECT_FLOAT_EQ(r.rig->cameraDistance, 5);
    EXPECT_TRUE(LevelRig::Playing(r.sounds->yeaSound));
    EXPECT_TRUE(LevelRig::Playing(r.sounds->levelcomp));
    EXPECT_FALSE(r.miniMap->activeSelf());
    EXPECT_FALSE(r.hudWidget->activeSelf());
    EXPECT_FALSE(r.moveControl->activeSelf());

    // Together with the frame of entry this is still short of 1.5 s; the further 0.15 s takes it
    // past.
    r.Seconds(1.4f);
    EXPECT_FALSE(r.completeMenu->activeSelf());
    r.Seconds(0.15f);
    EXPECT_TRUE(r.completeMenu->activeSelf());
    EXPECT_TRUE(r.completeMenu->GetComponent<LevelCompUI>()->open);
    EXPECT_FALSE(r.failedMenu->activeSelf());
}

TEST(oyunKontrolGoal, TheDefaultEndAngleLeavesTheCharacterFacing270) {
    LevelRig r;
    r.Frames(2);
    r.Enter("hedef");
    // Repeat keeps the angle between 0 and 360, so it reads 270; the signed form would be -90.
    EXPECT_NEAR(Repeat(r.character->transform().eulerAngles().y, 360), 270, 1e-2f);
}

TEST(oyunKontrolGoal, TheMenuWaitsOnTheScaledClock) {
    LevelRig r;
    r.Frames(2);
    r.Enter("hedef");
    r.world.time().SetTimeScale(0);
    // Twice the menu's delay passes with the clock stopped. A wait on real time would have opened
    // the menu by now.
    r.Seconds(3);
    EXPECT_FALSE(r.completeMenu->activeSelf());
    r.world.time().SetTimeScale(1);
    // The full delay has to run after the clock is released, as none of it was used up during the
    // stop.
    r.Seconds(1.55f);
    EXPECT_TRUE(r.completeMenu->activeSelf());
}

struct GoalSetCase {
    const char* name;
    int buildIndex;
};
std::ostream& operator<<(std::ostream& os, const GoalSetCase& c) { return os << c.name; }

class oyunKontrolGoalMoveInput : public ::testing::TestWithParam<GoalSetCase> {};

// In both level sets the goal ends the walk: the walk input is cleared even though the joystick
// was still pushed, and the footstep loop stops.
TEST_P(oyunKontrolGoalMoveInput, TheGoalClearsTheWalkInputAndTheFootstepsStop) {
    LevelRig r(GetParam().buildIndex);
    r.Frames(2);
    r.inputs->move = vec2(0.25f, 1);
    r.Frames(2);
    // Makes sure the footsteps really play first; without them the silence checked at the end
    // would prove nothing.
    ASSERT_TRUE(LevelRig::Playing(r.sounds->adimSesi)) << "walking";
    r.Enter("hedef");
    EXPECT_EQ(r.inputs->move, vec2(0));
    // The input is cleared on contact, while the footstep loop gets one more frame to stop.
    r.Frames(1);
    EXPECT_FALSE(LevelRig::Playing(r.sounds->adimSesi));
}

INSTANTIATE_TEST_SUITE_P(Cases, oyunKontrolGoalMoveInput,
                         ::testing::Values(GoalSetCase{"FirstLevelSet", 2}, GoalSetCase{"SecondLevelSet", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(oyunKontrolSetup, ResetsTheLevelStateForTheNextLevelInPlace) {
    LevelRig r;
    r.Frames(2);
    r.Enter("Key");
    r.PutCharacter(vec3(5, 0, 5));
    r.Enter("Bot");
    r.Frames(2);
    r.PutCharacter(vec3(-5, 0, 5));
    r.Enter("hedef");
    r.Seconds(1.6f);
    // The bot has cost a heart, so the later check for 3 shows a real reset and not a value that
    // had stayed untouched.
    ASSERT_EQ(r.logic->toplananKalp, 2);

    // The next level of the scene: its own spawn point and keys; the level manager has switched it.
    Object& next = r.world.CreateObject("Level2");
    Object& nextSpawn = r.world.CreateObject("Spawn2", &next.transform());
    nextSpawn.transform().SetPosition(vec3(-20, 0, 40));
    nextSpawn.transform().SetEulerAngles(vec3(0, 90, 0));
    Level& level2 = next.AddComponent<Level>();
    level2.spawnPoint = nextSpawn.transform();
    level2.keyCount = 3;
    level2.door = r.door;
    // Has to come before Setup(), which takes the spawn point and the key total from the active
    // level: three keys here instead of two.
    r.manager->activeLevel = level2;
    // From here to the pitch, state is set by hand to the opposite of what Setup() must leave, so
    // a reset that is dropped fails its own check.
    r.cameraTarget->transform().SetParent(&r.character->transform(), true);
    r.cameraTarget->anim = true;
    r.cameraTarget->fanim = true;
    r.controller->SetEnabled(false);
    r.capsule->SetEnabled(false);
    r.rig->cameraDistance = 5;
    r.controller->_gimbalTargetPitch = 12;  // where the player last looked

    // The checks that follow run without a frame in between, so Setup() must do this work itself
    // and leave none of it to a later update. Only the animator state is read a frame later.
    r.logic->Setup();
    EXPECT_FALSE(r.logic->hedef);
    EXPECT_TRUE(r.logic->kapisesi);
    EXPECT_EQ(r.logic->toplananKalp, 3);
    EXPECT_EQ(r.logic->toplananAnahtar, 0);
    EXPECT_EQ(r.logic->toplamAnahtar, 3);
    EXPECT_EQ(r.hearts->text, "3");
    EXPECT_EQ(r.keys->text, "0/3");
    EXPECT_NEAR(glm::distance(r.logic->karakterBasiT->position(), nextSpawn.transform().position()), 0, 1e-4f);
    EXPECT_NEAR(glm::distance(r.character->transform().position(), nextSpawn.transform().position()), 0, 1e-4f)
        << "the character starts the new level at its spawn, not where the last one ended";
    EXPECT_NEAR(r.character->transform().eulerAngles().y, 90, 1e-3f);
    // The controller's target yaw is set along with the character's rotation; otherwise the camera
    // would keep the direction of the level before.
    EXPECT_NEAR(r.controller->_gimbalTargetYaw, 90, 1e-3f) << "the camera looks along the new level";
    EXPECT_FLOAT_EQ(r.controller->_gimbalTargetPitch, ThirdPersonController::kStartPitch) << "at the starting pitch";
    EXPECT_TRUE(r.controller->enabled());
    EXPECT_TRUE(r.capsule->enabled());
    EXPECT_FALSE(r.controller->IsMenu);
    EXPECT_FLOAT_EQ(r.rig->cameraDistance, 8);
    EXPECT_TRUE(r.miniMap->activeSelf());
    EXPECT_TRUE(r.hudWidget->activeSelf());
    EXPECT_FALSE(r.cameraTarget->anim);
    EXPECT_FALSE(r.cameraTarget->fanim);
    EXPECT_FALSE(r.animator->applyRootMotion);
    r.Frames(1);
    EXPECT_TRUE(r.InState("SetUp"));

    // The new level plays as a fresh one: a goal after this counts again.
    r.PutCharacter(vec3(0, 0, -8));
    r.Enter("hedef");
    // Had hedef stayed true from the first level, this check would pass by itself; it counts
    // because the flag was seen false right after Setup().
    EXPECT_TRUE(r.logic->hedef);
}

}  // namespace
}  // namespace kw
