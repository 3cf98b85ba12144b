// Numbered blocks and their slots: one block carried at a time through the character's register,
// set into the slot of its number for good or dropped, the hold flag taken by a pick-up and left
// by a put-down, the shared hold button, and slot volumes that count blocks of their number.
#include <gtest/gtest.h>

#include "tests/mechanisms/CarryTestSupport.h"

namespace kw::carrytest {
namespace {

constexpr vec3 kNear = kCharacterAt + vec3(0, 0, 1);  // a floor point in reach, before the character
constexpr vec3 kHold = kCharacterAt + kHoldOffset;    // the hold point's world position
constexpr vec3 kFar{30, 0, 30};

TEST(NumberedBlocks, SetUpFindsTheSlotOfItsNumberAndTheRegister) {
    CarryRig r;
    BlockTrigger& other = r.Slot("Slot2", 2, vec3(-10, 0.5f, 0));
    BlockTrigger& first = r.Slot("Slot1", 1, vec3(-5, 0.5f, 0));
    BlockTrigger& last = r.Slot("Slot1Again", 1, vec3(-5, 0.5f, 5));
    blockType& block = r.Block("Block", 1, kNear);
    blockType& lone = r.Block("Lone", 7, kFar);
    r.SetUp();
    EXPECT_TRUE(block.start);
    EXPECT_EQ(block.playerBlock.Get(), r.blocks);
    EXPECT_EQ(block.player.Get(), &r.character->transform());
    EXPECT_EQ(block.trigger.Get(), &last.transform());  // the last match wins
    EXPECT_NE(block.trigger.Get(), &first.transform());
    EXPECT_NE(block.trigger.Get(), &other.transform());
    EXPECT_FALSE(lone.trigger);
    EXPECT_EQ(block.GetComponent<Rigidbody>()->mass, 50.0f);
    ASSERT_TRUE(block.particle);
    EXPECT_FALSE(CarryRig::Emitting(block.particle));  // not started at setup
    EXPECT_FALSE(block.audioSource->loop);
    EXPECT_EQ(block.audioSource->volume, 0.75f);
    EXPECT_EQ(r.blocks->nearBlockID, 1);
    EXPECT_TRUE(r.holdButton->activeSelf());
}

TEST(NumberedBlocks, SetUpWaitsForTheCharactersRegister) {
    CarryRig r;
    r.world.Destroy(*r.blocks);
    PlayerBlockSystem::player = nullptr;  // the character has none yet
    blockType& block = r.Block("Block", 1, kNear);
    r.Frames(10);
    EXPECT_FALSE(block.start);
    EXPECT_FALSE(r.holdButton->activeSelf());
    PlayerBlockSystem& late = r.character->AddComponent<PlayerBlockSystem>();
    r.Frames(2);
    EXPECT_TRUE(block.start);
    EXPECT_EQ(block.playerBlock.Get(), &late);
    EXPECT_TRUE(r.holdButton->activeSelf());
}

TEST(NumberedBlocks, APickUpTakesThePressAndAPutDownLeavesItForTheNextStep) {
    CarryRig r;
    blockType& block = r.Block("Block", 3, kNear);
    r.SetUp();
    r.controls->HoldObjectButtonDown = true;
    r.Frames(1);
    EXPECT_TRUE(block.playerConnect);
    EXPECT_TRUE(r.blocks->isBlockHold);
    EXPECT_EQ(r.blocks->holdBlockID, 3);
    EXPECT_EQ(block.transform().parent(), r.holdPoint);
    EXPECT_TRUE(block.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(block.audioSource->isPlaying());
    EXPECT_TRUE(CarryRig::Emitting(block.particle));
    EXPECT_FALSE(r.controls->HoldObjectButtonDown);  // one pick-up per press
    r.Frames(30);                                    // the finger stays down: nothing more
    EXPECT_TRUE(block.playerConnect);

    r.controls->HoldObjectButtonDown = true;  // a new press: dropped (no slot)
    r.Frames(1);
    EXPECT_FALSE(block.playerConnect);
    EXPECT_TRUE(r.controls->HoldObjectButtonDown);
}

struct RepickCase {
    const char* name;
    float frame;    // seconds per frame
    bool repicked;  // the step after the drop picks the block up again
};

// The step after a drop sees the flag still set: it picks the block up again only when a whole
// frame has passed since the drop (the one-frame lockout), and takes the flag either way.
TEST(NumberedBlocks, TheStepAfterADropPicksUpAgainOnlyAfterAFrame) {
    const RepickCase cases[] = {
        {"one step per frame", 0.02f, false},
        {"two steps per frame", 0.04f, false},
        {"frames shorter than a step", 1.0f / 120, true},
    };
    for (const RepickCase& c : cases) {
        SCOPED_TRACE(c.name);
        CarryRig r;
        blockType& block = r.Block("Block", 3, kNear);
        r.SetUp();
        r.Tap();
        r.Frames(3);
        ASSERT_TRUE(block.playerConnect);
        r.controls->HoldObjectButtonDown = true;  // pressed and kept down
        bool dropped = false;
        for (int frame = 0; frame < 20 && r.controls->HoldObjectButtonDown; ++frame) {
            r.loop.RunFrame(c.frame);
            dropped = dropped || !block.playerConnect;
        }
        EXPECT_TRUE(dropped);
        EXPECT_FALSE(r.controls->HoldObjectButtonDown);
        EXPECT_EQ(block.playerConnect, c.repicked);
        EXPECT_EQ(r.blocks->isBlockHold, c.repicked);
    }
}

TEST(NumberedBlocks, SetIntoItsSlotItLocksThereForGood) {
    CarryRig r;
    blockType& block = r.Block("Block", 4, kNear);
    // Within 2 of the hold point, with a volume tall enough to hold the set block 1.5 above it.
    BlockTrigger& slot = r.Slot("Slot", 4, kHold + vec3(1.5f, -0.5f, 0), vec3(1.2f, 4, 1.2f));
    r.SetUp();
    r.Tap();
    r.Frames(2);
    EXPECT_FALSE(slot.trigger);
    r.Tap();
    EXPECT_EQ(block.transform().parent(), &slot.transform());
    EXPECT_NEAR(glm::distance(block.transform().localPosition(), vec3(0, 1.5f, 0)), 0, 1e-4f);
    EXPECT_TRUE(block.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(block.enabled());
    EXPECT_FALSE(block.playerConnect);
    EXPECT_FALSE(r.blocks->isBlockHold);
    EXPECT_EQ(r.blocks->holdBlockID, -1);
    EXPECT_TRUE(r.InState("PutDown"));
    EXPECT_TRUE(block.audioSource->isPlaying());
    EXPECT_TRUE(CarryRig::Emitting(block.particle));
    EXPECT_FALSE(r.holdButton->activeSelf());
    r.Frames(2);
    EXPECT_TRUE(slot.trigger);
    EXPECT_TRUE(r.world.enabled<ReachDevice>().items().empty());  // gone from the reach overlay
    for (int press = 0; press < 3; ++press) {                     // presses in reach do nothing more
        r.Tap();
        r.Frames(2);
    }
    EXPECT_EQ(block.transform().parent(), &slot.transform());
    EXPECT_FALSE(r.blocks->isBlockHold);
}

TEST(NumberedBlocks, ASetBlockHidesTheButtonAndAnotherInReachShowsItOnTheNextStep) {
    CarryRig r;
    blockType& other = r.Block("Other", 5, kFar);  // checked before the set block in each step
    blockType& block = r.Block("Block", 4, kNear);
    r.Slot("Slot", 4, kHold + vec3(1.5f, -0.5f, 0), vec3(1.2f, 4, 1.2f));
    r.SetUp();
    r.Tap();
    other.transform().SetPosition(kNear + vec3(-0.8f, kLoadSize / 2, 0));
    r.Frames(2);
    ASSERT_TRUE(block.playerConnect);
    EXPECT_FALSE(other.mobileButtonOpen);  // a block is carried: the others do nothing
    r.Tap();
    ASSERT_FALSE(block.enabled());
    EXPECT_FALSE(r.holdButton->activeSelf());
    r.Frames(1);
    EXPECT_TRUE(r.holdButton->activeSelf());
    EXPECT_TRUE(other.mobileButtonOpen);
    EXPECT_EQ(r.blocks->nearBlockID, 5);
}

struct WhileCarriedCase {
    const char* name;
    bool carrying;
    bool hideButton;  // something else hides the button while the other block is in reach
    bool leaveReach;  // the character steps back so the other block is just beyond reach
    bool shownAfter;
};

TEST(NumberedBlocks, WhileABlockIsCarriedTheOthersNeitherShowNorHideTheButton) {
    const WhileCarriedCase cases[] = {
        {"carrying, the button hidden: stays hidden", true, true, false, false},
        {"not carrying, the button hidden: shown again", false, true, false, true},
        {"carrying, stepping back: stays shown", true, false, true, true},
        {"not carrying, stepping back: hidden", false, false, true, false},
    };
    for (const WhileCarriedCase& c : cases) {
        SCOPED_TRACE(c.name);
        CarryRig r;
        blockType& carried = r.Block("Carried", 1, kNear);  // checked first: a press picks it up
        blockType& other = r.Block("Other", 2, kNear + vec3(0.8f, 0, 0));
        r.SetUp();
        ASSERT_TRUE(other.mobileButtonOpen);
        ASSERT_EQ(r.blocks->nearBlockID, 2);
        if (c.carrying) r.Tap();
        ASSERT_EQ(carried.playerConnect, c.carrying);
        if (c.hideButton) r.holdButton->SetActive(false);
        if (c.leaveReach) r.MoveCharacter(kCharacterAt + vec3(-1.5f, 0, 0));  // 2.5 from the other
        r.Frames(3);
        EXPECT_EQ(r.holdButton->activeSelf(), c.shownAfter);
    }
}

TEST(NumberedBlocks, APressWhileCarryingMovesOnlyTheCarriedBlockOfThatNumber) {
    CarryRig r;
    blockType& twin = r.Block("Twin", 6, kFar);  // the same number, far away, checked first
    blockType& carried = r.Block("Carried", 6, kNear);
    r.SetUp();
    r.Tap();
    ASSERT_TRUE(carried.playerConnect);
    ASSERT_FALSE(twin.playerConnect);
    r.Frames(2);
    r.Tap();
    EXPECT_FALSE(carried.playerConnect);
    EXPECT_FALSE(twin.playerConnect);
    EXPECT_EQ(twin.transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(twin.transform().position(), kFar + vec3(0, kLoadSize / 2, 0)), 0, 0.01f);
}

TEST(NumberedBlocks, TwoBlocksOfOneNumberCompeteForTheSlotTheLastToEnterOrLeaveDecides) {
    CarryRig r;
    blockType& first = r.Block("First", 1, kNear);
    r.Block("Second", 1, kNear + vec3(2.5f, 0, 0));  // out of reach: a press moves only the first
    // A low volume around both, beyond placing reach of the hold point.
    BlockTrigger& slot = r.Slot("Slot", 1, kNear + vec3(3.4f, 0.3f, 0), vec3(8, 0.6f, 1.2f));
    r.SetUp();
    EXPECT_TRUE(slot.trigger);
    r.Tap();  // the first is lifted out of the volume; the second is still in it
    r.Frames(1);
    EXPECT_TRUE(first.playerConnect);
    EXPECT_FALSE(slot.trigger);
    r.Tap();  // dropped back into it
    r.Seconds(1);
    EXPECT_FALSE(first.playerConnect);
    EXPECT_TRUE(slot.trigger);
}

TEST(NumberedBlocks, ADroppedBlockComingToRestInsideItsSlotCounts) {
    CarryRig r;
    blockType& block = r.Block("Block", 2, kCharacterAt + vec3(0, 0, -1));
    // Low and long: the carried block passes above it; its centre is 2.6 from the hold point.
    BlockTrigger& slot = r.Slot("Slot", 2, kHold + vec3(2.5f, -0.7f, 0), vec3(6, 0.6f, 1.2f));
    BlockTrigger& otherNumber = r.Slot("OtherNumber", 9, kHold + vec3(2.5f, -0.7f, 0), vec3(6, 0.6f, 1.2f));
    r.SetUp();
    r.Tap();
    r.Frames(3);
    ASSERT_TRUE(block.playerConnect);
    EXPECT_FALSE(slot.trigger);
    r.Tap();
    EXPECT_EQ(block.transform().parent(), nullptr);  // dropped, not set
    r.Seconds(1);
    EXPECT_NEAR(block.transform().position().y, kLoadSize / 2, 0.05f);
    EXPECT_TRUE(slot.trigger);
    EXPECT_FALSE(otherNumber.trigger);
    r.Tap();  // picked up again: it leaves the volume
    r.Frames(2);
    EXPECT_TRUE(block.playerConnect);
    EXPECT_FALSE(slot.trigger);
}

TEST(NumberedBlocks, ABlockWithoutASlotIsDroppedLikeABox) {
    CarryRig r;
    blockType& block = r.Block("Block", 7, kNear);
    r.Slot("Slot", 8, kHold + vec3(0.5f, -0.5f, 0));  // right there, but of another number
    r.SetUp();
    r.Tap();
    r.Frames(3);
    ASSERT_TRUE(block.playerConnect);
    EXPECT_TRUE(r.InState("Carrying"));
    r.Tap();
    r.Frames(1);
    EXPECT_FALSE(block.playerConnect);
    EXPECT_EQ(block.transform().parent(), nullptr);
    EXPECT_FALSE(block.GetComponent<Rigidbody>()->isKinematic);
    EXPECT_TRUE(block.enabled());
    EXPECT_FALSE(r.blocks->isBlockHold);
    EXPECT_EQ(r.blocks->holdBlockID, -1);
    EXPECT_TRUE(r.InState("PutDown"));
    EXPECT_TRUE(block.audioSource->isPlaying());  // a dropped block sounds
    EXPECT_FALSE(CarryRig::Emitting(block.particle));
}

}  // namespace
}  // namespace kw::carrytest
