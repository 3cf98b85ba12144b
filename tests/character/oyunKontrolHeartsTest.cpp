// Losing hearts on hidden floors and bots, returning to the respawn anchor, checkpoints and
// moving platforms that carry the anchor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "tests/character/oyunKontrolTestSupport.h"
#include "tests/mechanisms/CarryTestSupport.h"

namespace kw {
namespace {

using test::LevelRig;

// Puts the character into volumes tagged as hidden floor, bot, checkpoint or moving platform and
// follows what happens to its hearts and its respawn anchor. A hidden floor or a bot changes
// toplananKalp at once, and after a delay the character is either back at the anchor karakterBasiT
// or the failed menu opens. Checkpoints and platforms move that anchor, which decides where a
// later death leads. Tests run two frames before changing the heart count, because the level start
// sets it to 3.
float Yaw(const Transform& t) { return DeltaAngle(0, t.eulerAngles().y); }

enum class Outcome { Returned, Failed };

// One way of losing a heart. The two tags fail at different points: a hidden floor fails when the
// loss leaves zero, so 1 to 0 ends the level, while a bot still returns the character at 1 to 0
// and fails only when the count was 0 already.
struct HeartCase {
    const char* name;
    const char* tag;
    int heartsBefore;
    int heartsAfter;
    float delay;  // until the character is back or the failed menu opens
    Outcome outcome;
};
// Lets the test framework print a failing case by its name instead of dumping the bytes of the
// struct.
std::ostream& operator<<(std::ostream& os, const HeartCase& c) { return os << c.name; }

class oyunKontrolHeartLoss : public ::testing::TestWithParam<HeartCase> {};

TEST_P(oyunKontrolHeartLoss, CostsAHeartThenReturnsOrFailsAfterTheDelay) {
    const HeartCase& c = GetParam();
    LevelRig r;
    r.Frames(2);
    r.logic->toplananKalp = c.heartsBefore;
    // A copy of the position, taken before the character moves, so the comparison at the end
    // doesn't depend on the live anchor.
    vec3 anchor = r.logic->karakterBasiT->position();
    // Away from the anchor, so that a return shows as a real change of place.
    r.PutCharacter(vec3(8, 0, -4));
    r.character->transform().SetEulerAngles(vec3(0, 123, 0));

    r.Enter(c.tag);
    EXPECT_EQ(r.logic->toplananKalp, c.heartsAfter);
    EXPECT_FALSE(r.moveControl->activeSelf());  // controls taken away at once
    EXPECT_FALSE(r.lookControl->activeSelf());

    // Until just before the delay ends nothing more happens; a few frames after it, it has.
    int due = int(std::lround(c.delay / LevelRig::kFrame));
    // The clamp serves the bot's 0.01 s delay, where due - 3 would be negative. The wait is then
    // skipped and the checks below look at the moment right after entry.
    int before = std::max(0, due - 3);
    r.Frames(before);
    EXPECT_FALSE(r.moveControl->activeSelf());
    EXPECT_FALSE(r.failedMenu->activeSelf());
    // Brings the total to due + 3 frames, whatever the first wait was.
    r.Frames(due + 3 - before);

    vec3 at = r.character->transform().position();
    if (c.outcome == Outcome::Returned) {
        EXPECT_NEAR(at.x, anchor.x, 0.05f);
        EXPECT_NEAR(at.z, anchor.z, 0.05f);
        EXPECT_TRUE(r.moveControl->activeSelf());
        EXPECT_TRUE(r.lookControl->activeSelf());
        EXPECT_TRUE(r.rig->enabled());
        EXPECT_FALSE(r.failedMenu->activeSelf());
        // The text is compared only now, since it catches up with the count when the character
        // returns.
        EXPECT_EQ(r.hearts->text, std::to_string(c.heartsAfter));
        EXPECT_FALSE(r.logic->gzlzmn);
        EXPECT_FALSE(r.animator->GetBool("Die"));
    } else {
        EXPECT_TRUE(r.failedMenu->activeSelf());
        EXPECT_TRUE(r.failedMenu->GetComponent<LevelCompUI>()->open);
        EXPECT_FALSE(r.moveControl->activeSelf());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, oyunKontrolHeartLoss,
    ::testing::Values(HeartCase{"HiddenFloorWithThreeHearts", "gizlizemin", 3, 2, 2.0f, Outcome::Returned},
                      HeartCase{"HiddenFloorWithTwoHearts", "gizlizemin", 2, 1, 2.0f, Outcome::Returned},
                      HeartCase{"HiddenFloorTakesTheLastHeart", "gizlizemin", 1, 0, 2.0f, Outcome::Failed},
                      HeartCase{"BotWithOneHeart", "Bot", 1, 0, 0.01f, Outcome::Returned},
                      HeartCase{"BotWithThreeHearts", "Bot", 3, 2, 0.01f, Outcome::Returned},
                      HeartCase{"BotWithNoHeartLeft", "Bot", 0, 0, 0.01f, Outcome::Failed}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(oyunKontrolHiddenFloor, DiesWithCameraOffSoundAndAnimationThenComesBackFacingTheAnchor) {
    LevelRig r;
    r.Frames(2);
    // The anchor faces 70 and the character 200, so ending at 70 shows that the rotation was taken
    // from the anchor and not kept.
    r.logic->karakterBasiT->SetEulerAngles(vec3(0, 70, 0));
    r.PutCharacter(vec3(-5, 0, 6));
    r.character->transform().SetEulerAngles(vec3(0, 200, 0));
    r.Enter("gizlizemin");
    EXPECT_TRUE(r.logic->gzlzmn);
    EXPECT_EQ(r.hearts->text, "2");
    EXPECT_FALSE(r.rig->enabled());
    EXPECT_TRUE(r.Playing(r.sounds->dieSound));
    EXPECT_TRUE(r.animator->GetBool("Die"));
    // The Die parameter is set on entry, but the animator reaches the Dying state in its next
    // update.
    r.Frames(1);
    EXPECT_TRUE(r.InState("Dying"));

    // Just past the two-second delay of a hidden floor.
    r.Seconds(2.05f);
    EXPECT_TRUE(r.rig->enabled());
    EXPECT_FALSE(r.animator->GetBool("Die"));
    EXPECT_NEAR(Yaw(r.character->transform()), 70, 1.0f);
}

TEST(oyunKontrolHiddenFloor, IgnoredDuringADeathAndAfterTheGoal) {
    LevelRig r;
    r.Frames(2);
    r.Enter("gizlizemin");
    EXPECT_EQ(r.logic->toplananKalp, 2);
    r.Seconds(0.5f);
    r.Enter("gizlizemin");  // a second floor while dying
    EXPECT_EQ(r.logic->toplananKalp, 2);
    // This is about 2.1 s after the first floor. A death started by the second floor at 0.5 s
    // would last until about 2.5 s, so gzlzmn would still be set here.
    r.Seconds(1.6f);  // back at the anchor, exactly one return
    EXPECT_FALSE(r.logic->gzlzmn);
    EXPECT_EQ(r.hearts->text, "2");

    // From here the goal has been reached, and the count must stay at 2 although no death is
    // running.
    r.Enter("hedef");
    r.PutCharacter(vec3(9, 0, 9));
    r.Enter("gizlizemin");
    EXPECT_EQ(r.logic->toplananKalp, 2);
    EXPECT_FALSE(r.logic->gzlzmn);
}

TEST(oyunKontrolHiddenFloor, LetsGoOfACarriedBlockButNotOfACarriedBox) {
    using namespace carrytest;
    CarryRig r;
    const vec3 before = kCharacterAt + vec3(0, 0, 1);
    MovableBox& box = r.Box("Box", before, vec3(30, 0, 30));  // checked first: both are picked up
    // Placed 0.8 beside the box, near enough for the same tap to pick up both loads.
    blockType& block = r.Block("Block", 1, before + vec3(0.8f, 0, 0));
    r.SetUp();
    r.Tap();
    r.Frames(2);
    ASSERT_TRUE(box.playerConnect);
    ASSERT_TRUE(block.playerConnect);
    // Sound, run state and position are recorded before the death, because letting go must leave
    // them as they were.
    const bool sounding = block.audioSource->isPlaying();
    const bool running = block.run;
    const vec3 heldAt = block.transform().position();

    r.Enter("gizlizemin");
    EXPECT_EQ(block.transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(block.transform().position(), heldAt), 0, 0.05f);
    EXPECT_FALSE(block.playerConnect);
    EXPECT_FALSE(block.mobileButtonOpen);
    EXPECT_FALSE(block.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(r.blocks->isBlockHold);
    // With isBlockHold false, -1 stands for no held block.
    EXPECT_EQ(r.blocks->holdBlockID, -1);
    EXPECT_FALSE(r.holdButton->activeSelf());
    EXPECT_TRUE(r.InState("Carrying"));  // no CarryOut
    EXPECT_EQ(block.audioSource->isPlaying(), sounding);
    EXPECT_TRUE(CarryRig::Emitting(block.particle));
    EXPECT_EQ(block.run, running);

    r.Seconds(1);  // the block falls as a dropped block; the box stays at the hold point
    // Lying on the floor, the block has its centre at half its own size.
    EXPECT_NEAR(block.transform().position().y, kLoadSize / 2, 0.05f);
    EXPECT_TRUE(box.playerConnect);
    EXPECT_EQ(box.transform().parent(), r.holdPoint);
    EXPECT_EQ(box.transform().localPosition(), vec3(0));
    // The box is still held, so it stays kinematic at the hold point, while the block was given
    // back to physics.
    EXPECT_TRUE(box.GetComponent<Rigidbody>()->isKinematic);
}

TEST(oyunKontrolBot, ActsDuringAHiddenFloorDeathAndAfterTheGoal) {
    struct {
        const char* first;
        // Starting from 3, the hidden floor takes one and the bot another, leaving 1. The goal
        // takes none, so the bot leaves 2.
        int heartsAfterBot;
    } cases[] = {{"gizlizemin", 1}, {"hedef", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        LevelRig r;
        r.Frames(2);
        r.Enter(c.first);
        r.PutCharacter(vec3(6, 0, 6));
        r.Enter("Bot");
        EXPECT_EQ(r.logic->toplananKalp, c.heartsAfterBot);
    }
}

TEST(oyunKontrolBot, WithNoHeartLeftPutsTheCharacterAtTheAnchorAndStopsItsAnimator) {
    LevelRig r;
    r.Frames(2);
    r.logic->toplananKalp = 0;
    vec3 anchor = r.logic->karakterBasiT->position();
    r.PutCharacter(vec3(7, 0, -7));
    r.Enter("Bot");
    // With no heart left the character is moved and its animator stopped on contact; just the menu
    // waits for the delay.
    EXPECT_FALSE(r.animator->enabled());
    EXPECT_NEAR(r.character->transform().position().x, anchor.x, 1e-3f);
    EXPECT_NEAR(r.character->transform().position().z, anchor.z, 1e-3f);
    EXPECT_FALSE(r.failedMenu->activeSelf());  // only after the short delay
    r.Frames(1);
    EXPECT_TRUE(r.failedMenu->activeSelf());
}

TEST(oyunKontrolBot, TheHudShowsTheNewCountOnlyWhenTheCharacterIsBack) {
    LevelRig r;
    r.Frames(2);
    r.Enter("Bot");
    EXPECT_EQ(r.logic->toplananKalp, 2);
    // The count is already 2 while the text still says 3, so code that needs the current hearts
    // must read toplananKalp and not the HUD.
    EXPECT_EQ(r.hearts->text, "3");
    r.Frames(1);
    EXPECT_EQ(r.hearts->text, "2");
}

TEST(oyunKontrolCheckpoint, MovesTheAnchorToTheVolumeWithItsRotation) {
    LevelRig r;
    r.Frames(2);
    r.PutCharacter(vec3(10, 0, 10));
    Object& checkpoint = r.Volume("engel");
    // The rotation is set before the frame that detects the contact; set later, the anchor would
    // have copied the unturned volume.
    checkpoint.transform().SetEulerAngles(vec3(0, 135, 0));
    r.Frames(1);
    Transform& anchor = *r.logic->karakterBasiT;
    EXPECT_EQ(anchor.parent(), nullptr);
    EXPECT_NEAR(glm::distance(anchor.position(), checkpoint.transform().position()), 0, 1e-4f);
    EXPECT_NEAR(Yaw(anchor), 135, 1e-3f);

    // Dying somewhere else proves that the return uses the moved anchor, 10 and 10, and not the
    // spawn point or the place of death.
    r.PutCharacter(vec3(-10, 0, -10));
    r.Enter("gizlizemin");
    r.Seconds(2.1f);
    EXPECT_NEAR(r.character->transform().position().x, 10, 0.05f);
    EXPECT_NEAR(r.character->transform().position().z, 10, 0.05f);
    EXPECT_NEAR(Yaw(r.character->transform()), 135, 1.0f);
}

TEST(oyunKontrolMovingPlatform, CarriesCharacterAndAnchorAndLeavesTheAnchorAboard) {
    LevelRig r;
    r.Frames(2);
    r.PutCharacter(vec3(12, 0, 0));
    Object& platform = r.Volume("MovingPlatform", vec3(3, 2, 3));
    // A turned and scaled platform tells local values from world ones: an anchor that kept its
    // world pose would not have a zero local position and an identity local rotation.
    platform.transform().SetEulerAngles(vec3(0, 30, 0));
    platform.transform().SetLocalScale(vec3(2, 1, 2));
    r.Frames(1);
    Transform& anchor = *r.logic->karakterBasiT;
    EXPECT_EQ(r.character->transform().parent(), &platform.transform());
    EXPECT_EQ(anchor.parent(), &platform.transform());
    EXPECT_NEAR(glm::length(anchor.localPosition()), 0, 1e-5f);
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_NEAR(std::abs(glm::dot(anchor.localRotation(), kIdentity)), 1, 1e-6f);

    // The platform moves: the anchor rides at its origin.
    platform.transform().SetPosition(platform.transform().position() + vec3(0, 0, 1));
    EXPECT_NEAR(glm::distance(anchor.position(), platform.transform().position()), 0, 1e-4f);

    r.Leave(platform);
    EXPECT_EQ(r.character->transform().parent(), nullptr);
    // The platform is scaled by 2 in x and z, and none of that may stay on the character once it
    // is detached.
    EXPECT_EQ(r.character->transform().localScale(), vec3(1));
    EXPECT_EQ(anchor.parent(), &platform.transform());
}

TEST(oyunKontrolMovingPlatform, ACheckpointTakesTheAnchorOffThePlatform) {
    LevelRig r;
    r.Frames(2);
    r.PutCharacter(vec3(12, 0, 0));
    Object& platform = r.Volume("MovingPlatform", vec3(3, 2, 3));
    r.Frames(1);
    // The character has to leave first. The anchor stays aboard, which is the state the checkpoint
    // must undo.
    r.Leave(platform);
    r.PutCharacter(vec3(-12, 0, 0));
    r.Enter("engel");
    // Still parented, the anchor would ride on with the platform and carry the checkpoint away.
    EXPECT_EQ(r.logic->karakterBasiT->parent(), nullptr);
    EXPECT_NEAR(r.logic->karakterBasiT->position().x, -12, 1e-3f);
}

}  // namespace
}  // namespace kw
