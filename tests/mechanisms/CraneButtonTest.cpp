// The crane's control posts: when they start checking, how the one shared crane button is wired to
// the last post whose reach the player entered, and the door post's single opening per press.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"
#include "game/mechanisms/CraneButton.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;
using Direction = CraneAnimation::Direction;

constexpr float kFrame = 0.02f;  // one physics step per frame

// A player, the switchboard with its interaction and crane buttons (hidden), and posts added by
// the tests along the world x axis.
struct PostWorld {
    LogCapture log;
    World world;
    Object& holder = world.CreateObject("GameManager");
    Object& board = world.CreateObject("Switchboard");
    Object& interaction = world.CreateObject("Interaction");
    Object& crane = world.CreateObject("Crane");
    Button& craneButton = crane.AddComponent<Button>();
    Object& player = world.CreateObject("Player");
    ControlSetup* setup = nullptr;

    PostWorld() {
        holder.SetActive(false);  // records only
        board.SetActive(false);
        GameManager& manager = holder.AddComponent<GameManager>();
        manager.activeChar = player;
        GameManager::manager = manager;
        setup = &board.AddComponent<ControlSetup>();
        setup->InteractionButton = interaction;
        setup->InteractionCraneButton = crane;
        ControlSetup::setup = *setup;
        interaction.SetActive(false);
        crane.SetActive(false);
        MoveTo(100);
    }
    ~PostWorld() {
        GameManager::manager = nullptr;
        ControlSetup::setup = nullptr;
    }

    CraneButton& Post(const char* name, float x) {
        Object& o = world.CreateObject(name);
        o.transform().SetPosition(vec3(x, 0, 0));
        return o.AddComponent<CraneButton>();
    }
    // A container post at x steering a container of its own.
    CraneButton& ContainerPost(const char* name, float x) {
        CraneButton& post = Post(name, x);
        post.isBlueContainer = true;
        Object& box = world.CreateObject(std::string(name) + "Container");
        post.blueContainer = box.AddComponent<CraneAnimation>();
        return post;
    }
    // A door post at x with its door leaf and its sound.
    CraneButton& DoorPost(const char* name, float x) {
        CraneButton& post = Post(name, x);
        Object& frame = world.CreateObject(std::string(name) + "Door");
        OnlyFrontOpenDoor& leaf = frame.AddComponent<OnlyFrontOpenDoor>();
        leaf.door = world.CreateObject("Leaf", &frame.transform()).transform();
        post.door = leaf;
        AudioSource& sound = post.object().AddComponent<AudioSource>();
        sound.playOnAwake = false;
        sound.clip = Asset<AudioClip>(AudioClip::Create("open", std::vector<float>(800, 0.1f), 1, 8000), "open");
        post.audioSource = sound;
        return post;
    }
    void MoveTo(float x) { player.transform().SetPosition(vec3(x, 0, 0)); }
};

TEST(CraneButton, ChecksOnlyAfterTheEndOfTheFirstFrame) {
    PostWorld w;
    CraneButton& post = w.ContainerPost("Post", 0);
    w.MoveTo(0.5f);
    RunFrame(w.world, kFrame);  // its physics step came before the end of the frame
    EXPECT_TRUE(post.start);
    EXPECT_EQ(post.player.Get(), &w.player.transform());
    EXPECT_FALSE(w.crane.activeSelf());
    RunFrame(w.world, kFrame);
    EXPECT_TRUE(w.crane.activeSelf());
    EXPECT_TRUE(post.mobileButtonOpen);
}

struct ReachCase {
    const char* name;
    float distance;
    bool shown;
};
std::ostream& operator<<(std::ostream& os, const ReachCase& c) { return os << c.name; }

class CraneButtonReach : public ::testing::TestWithParam<ReachCase> {};

TEST_P(CraneButtonReach, ShowsItsButtonWithinUserDistanceInclusive) {
    const ReachCase& c = GetParam();
    for (bool container : {true, false}) {
        PostWorld w;
        CraneButton& post = container ? w.ContainerPost("Post", 0) : w.DoorPost("Post", 0);
        post.UserDistance = 1.5f;
        w.MoveTo(c.distance);
        RunFrames(w.world, 2, kFrame);
        Object& shown = container ? w.crane : w.interaction;
        EXPECT_EQ(shown.activeSelf(), c.shown) << (container ? "container" : "door");
        EXPECT_EQ(post.mobileButtonOpen, c.shown);
        EXPECT_FALSE((container ? w.interaction : w.crane).activeSelf());
        const auto& listed = w.world.enabled<ReachDevice>().items();  // the reach overlay's
        ASSERT_EQ(listed.size(), 1u);
        vec3 centre(1);
        float radius = 0;
        ASSERT_TRUE(listed[0]->ReachSphere(centre, radius));
        EXPECT_EQ(centre, vec3(0));
        EXPECT_EQ(radius, 1.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, CraneButtonReach,
                         ::testing::Values(ReachCase{"Inside", 0.4f, true}, ReachCase{"ExactlyAtReach", 1.5f, true},
                                           ReachCase{"JustBeyond", 1.5001f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CraneButton, EachClickReversesTheContainerAndTwoResumeItsDirection) {
    PostWorld w;
    CraneButton& post = w.ContainerPost("Post", 0);
    w.MoveTo(0);
    RunFrames(w.world, 2, kFrame);
    CraneAnimation& box = *post.blueContainer;
    w.craneButton.Press();
    EXPECT_EQ(box.direction, Direction::Backward);
    RunFrames(w.world, 10, kFrame);
    w.craneButton.Press();
    w.craneButton.Press();
    EXPECT_EQ(box.direction, Direction::Backward);
    RunFrames(w.world, 10, kFrame);
    EXPECT_NEAR(box.transform().localPosition().x, -20 * 4 * kFrame, 1e-4f);
    EXPECT_EQ(w.craneButton.onClick.listenerCount(), 1);
}

// Posts A at 0 and B at 1.5, reach 1 each. The player comes to A, then into B's reach while still in
// A's, then leaves both. The button goes to B, and stays B's once hidden; the scene's own call on
// the button survives every rewiring.
TEST(CraneButton, SharedButtonStaysWiredToTheLastPostEnteredEvenHidden) {
    PostWorld w;
    CraneButton& a = w.ContainerPost("A", 0);
    CraneButton& b = w.ContainerPost("B", 1.5f);
    Object& sceneBox = w.world.CreateObject("SceneWired");
    CraneAnimation& wired = sceneBox.AddComponent<CraneAnimation>();
    WiredCall call;
    call.target = sceneBox;
    call.component = &Registry::Get().Of<CraneAnimation>();
    call.method = call.component->FindMethod("Play");
    ASSERT_NE(call.method, nullptr);
    w.craneButton.onClick.wiredCalls().push_back(call);

    w.MoveTo(0);
    RunFrames(w.world, 2, kFrame);
    w.craneButton.onClick.Invoke();
    EXPECT_EQ(a.blueContainer->direction, Direction::Backward);
    EXPECT_EQ(b.blueContainer->direction, Direction::Forward);
    EXPECT_EQ(wired.direction, Direction::Backward);

    w.MoveTo(0.9f);  // in both reaches: B sees the player come in
    RunFrame(w.world, kFrame);
    EXPECT_TRUE(a.mobileButtonOpen);
    EXPECT_TRUE(b.mobileButtonOpen);
    w.craneButton.onClick.Invoke();
    EXPECT_EQ(a.blueContainer->direction, Direction::Backward);
    EXPECT_EQ(b.blueContainer->direction, Direction::Backward);
    EXPECT_EQ(wired.direction, Direction::Forward);

    w.MoveTo(5);  // out of both: hidden
    RunFrame(w.world, kFrame);
    EXPECT_FALSE(w.crane.activeSelf());
    w.craneButton.onClick.Invoke();
    EXPECT_EQ(a.blueContainer->direction, Direction::Backward);
    EXPECT_EQ(b.blueContainer->direction, Direction::Forward);
    EXPECT_EQ(w.craneButton.onClick.listenerCount(), 1);
    EXPECT_EQ(w.craneButton.onClick.wiredCalls().size(), 1u);
}

TEST(CraneButton, LeavingAPostHidesTheSharedButtonForEveryPost) {
    PostWorld w;
    CraneButton& a = w.ContainerPost("A", 0);
    CraneButton& b = w.ContainerPost("B", 1.5f);
    w.MoveTo(0.6f);  // A's reach only
    RunFrames(w.world, 2, kFrame);
    w.MoveTo(0.9f);  // both
    RunFrame(w.world, kFrame);
    w.MoveTo(1.8f);  // B's only: A hides the button although B still has the player
    RunFrame(w.world, kFrame);
    EXPECT_FALSE(a.mobileButtonOpen);
    EXPECT_TRUE(b.mobileButtonOpen);
    EXPECT_FALSE(w.crane.activeSelf());
    RunFrames(w.world, 5, kFrame);
    EXPECT_FALSE(w.crane.activeSelf());  // shown only on a transition
}

struct PressCase {
    const char* name;
    bool doorOpen;     // before the press
    float distance;    // of the player
    bool pressed;      // InteractionButtonDown when the post checks
    bool soundPlays;
    bool doorOpenAfter;
    bool flagAfter;
};
std::ostream& operator<<(std::ostream& os, const PressCase& c) { return os << c.name; }

class CraneButtonDoorPress : public ::testing::TestWithParam<PressCase> {};

TEST_P(CraneButtonDoorPress, OpensOnceWithItsSoundAndTakesEveryPressInReach) {
    const PressCase& c = GetParam();
    PostWorld w;
    CraneButton& post = w.DoorPost("Post", 0);
    post.door->open = c.doorOpen;
    w.MoveTo(c.distance);
    RunFrame(w.world, kFrame);
    w.setup->InteractionButtonDown = c.pressed;
    RunFrame(w.world, kFrame);
    EXPECT_EQ(post.audioSource->isPlaying(), c.soundPlays);
    EXPECT_EQ(post.door->open, c.doorOpenAfter);
    EXPECT_EQ(w.setup->InteractionButtonDown, c.flagAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CraneButtonDoorPress,
    ::testing::Values(PressCase{"FirstPressOpensWithSound", false, 0.5f, true, true, true, false},
                      PressCase{"PressWithDoorOpenPlaysNothing", true, 0.5f, true, false, true, false},
                      PressCase{"NoPressNothing", false, 0.5f, false, false, false, false},
                      PressCase{"PressOutOfReachIsLeft", false, 1.5f, true, false, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CraneButton, DoorPostPlaysItsSoundForTheFirstPressOnly) {
    PostWorld w;
    CraneButton& post = w.DoorPost("Post", 0);
    w.MoveTo(0);
    RunFrame(w.world, kFrame);
    for (int press = 0; press < 3; ++press) {
        w.setup->InteractionButtonDown = true;  // a finger held down from here on
        RunFrames(w.world, 3, kFrame);
        EXPECT_FALSE(w.setup->InteractionButtonDown);
        EXPECT_EQ(post.audioSource->isPlaying(), press == 0) << "press " << press;
        post.audioSource->Stop();
    }
    EXPECT_TRUE(post.door->open);
}

struct LeaveCase {
    const char* name;
    float to;  // where the player is at the next physics step
    bool stillShown;
};
std::ostream& operator<<(std::ostream& os, const LeaveCase& c) { return os << c.name; }

class CraneButtonDoorLeave : public ::testing::TestWithParam<LeaveCase> {};

// Reach 1: the door post hides its button only when it sees the player between 1 and 3 away.
TEST_P(CraneButtonDoorLeave, HidesOnlyWithinTwoBeyondReach) {
    const LeaveCase& c = GetParam();
    PostWorld w;
    CraneButton& post = w.DoorPost("Post", 0);
    w.MoveTo(0.5f);
    RunFrames(w.world, 2, kFrame);
    ASSERT_TRUE(w.interaction.activeSelf());
    w.MoveTo(c.to);
    RunFrame(w.world, kFrame);
    EXPECT_EQ(w.interaction.activeSelf(), c.stillShown);
    EXPECT_EQ(post.mobileButtonOpen, c.stillShown);
}

INSTANTIATE_TEST_SUITE_P(Cases, CraneButtonDoorLeave,
                         ::testing::Values(LeaveCase{"JustOut", 1.2f, false}, LeaveCase{"ExactlyTwoBeyond", 3, false},
                                           LeaveCase{"FartherInOneStep", 3.2f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CraneButton, MissingReferencesAreReportedOnceEach) {
    PostWorld w;
    CraneButton& container = w.Post("Container", 0);
    container.isBlueContainer = true;
    CraneButton& doorPost = w.Post("DoorPost", 0.2f);
    w.MoveTo(0);
    RunFrames(w.world, 3, kFrame);
    w.craneButton.onClick.Invoke();
    w.craneButton.onClick.Invoke();
    w.setup->InteractionButtonDown = true;
    RunFrames(w.world, 3, kFrame);
    EXPECT_TRUE(w.log.HasError({"CraneButton", "/Container", "blueContainer is not set"}));
    EXPECT_TRUE(w.log.HasError({"CraneButton", "/DoorPost", "door is not set"}));
    EXPECT_EQ(w.log.errors().size(), 2u);
    EXPECT_FALSE(w.setup->InteractionButtonDown);  // the press is still taken
    EXPECT_TRUE(doorPost.mobileButtonOpen);
}

TEST(CraneButton, ACharacterThatComesLaterIsTakenWhenItIs) {
    PostWorld w;
    GameManager::manager->activeChar = nullptr;
    CraneButton& post = w.ContainerPost("Post", 0);
    w.MoveTo(0);
    RunFrames(w.world, 5, kFrame);
    EXPECT_TRUE(post.start);
    EXPECT_FALSE(w.crane.activeSelf());
    GameManager::manager->activeChar = w.player;
    RunFrame(w.world, kFrame);
    EXPECT_TRUE(w.crane.activeSelf());
    EXPECT_TRUE(w.log.errors().empty());
}

}  // namespace
}  // namespace kw
