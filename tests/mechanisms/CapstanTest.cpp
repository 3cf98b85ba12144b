// The capstan: taking and letting go of its bars, the character drawn to the bar it holds, the
// motor rules on the rotor's hinge and the door sliding with the turn, on a real character and a
// real hinge.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/physics/Joints.h"
#include "engine/render/DebugLines.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"
#include "game/mechanisms/CapstartDoor.h"
#include "game/mechanisms/PlayerCapstar.h"
#include "game/mechanisms/ReachGizmos.h"
#include "tests/character/ThirdPersonControllerScene.h"

namespace kw {
namespace {

constexpr float kRadius = 1.5f;  // of the bars' circle; a power-of-two fraction, so ties are exact
constexpr float kRotorHeight = 1;

// The player character on a floor, a capstan at the origin (its PlayerCapstar on the root, the
// rotor above it on a hinge to the world with limits 0 to 350, four bars around it, each facing
// the way the rotor turns them), and its door leaf under a frame at x = 6. The switchboard and
// the manager hold records only; frames are one fixed step each.
struct CapstanScene : test::PlayerScene {
    Object& holder = world.CreateObject("GameManager");
    Object& board = world.CreateObject("Switchboard");
    Object& interaction = world.CreateObject("Interaction");
    Object& capstanRoot = world.CreateObject("Capstan");
    Object& rotor = world.CreateObject("Rotor", &capstanRoot.transform());
    Object& frame = world.CreateObject("DoorFrame");
    Object& leaf = world.CreateObject("Leaf", &frame.transform());
    Rigidbody& body = rotor.AddComponent<Rigidbody>();
    HingeJoint& hinge = rotor.AddComponent<HingeJoint>();
    PlayerCapstar& capstar = capstanRoot.AddComponent<PlayerCapstar>();
    CapstartDoor& capstan = rotor.AddComponent<CapstartDoor>();
    ControlSetup* setup = nullptr;
    const char* key = nullptr;   // a key going down in the next frame (and up in the one after)
    const char* down = nullptr;  // the key held down this frame

    explicit CapstanScene(vec3 feet = vec3(0, 0, 2.2f), float yaw = 90) : PlayerScene(feet, yaw) {
        world.SetService<InputState>(&input);
        loop.inputHooks.push_back([this] {
            if (down) input.SetKey(down, false);
            down = std::exchange(key, nullptr);
            if (down) input.SetKey(down, true);
        });
        // The camera rig: the main camera turns with the follow target at once.
        loop.renderHooks.push_back(
            [this] { cameraObject.transform().SetRotation(Euler(0, cameraRoot.transform().eulerAngles().y, 0)); });
        holder.SetActive(false);
        GameManager& manager = holder.AddComponent<GameManager>();
        manager.activeChar = player;
        GameManager::manager = manager;
        board.SetActive(false);
        setup = &board.AddComponent<ControlSetup>();
        setup->InteractionButton = interaction;
        ControlSetup::setup = *setup;
        interaction.SetActive(false);

        rotor.transform().SetLocalPosition(vec3(0, kRotorHeight, 0));
        rotor.AddComponent<BoxCollider>().size = vec3(0.4f);
        body.mass = 10;
        body.useGravity = false;
        hinge.axis = kUp;
        hinge.useLimits = true;
        hinge.limits = {0, 350, 0};
        hinge.useMotor = true;
        const vec3 around[] = {{0, 0, kRadius}, {kRadius, 0, 0}, {0, 0, -kRadius}, {-kRadius, 0, 0}};
        for (int i = 0; i < PlayerCapstar::kBars; ++i) {
            Object& bar = world.CreateObject("Bar" + std::to_string(i), &rotor.transform());
            bar.transform().SetLocalPosition(around[i]);
            bar.transform().SetLocalRotation(Euler(0, 90.0f * float(i) + 90, 0));  // along the turn
            capstar.f.push_back(bar.transform());
        }
        capstar.UserDistance = 2.5f;
        frame.transform().SetPosition(vec3(6, 0, 0));
        leaf.transform().SetLocalPosition(vec3(0, 1, 0.5f));
        capstan.Door = leaf.transform();
    }
    ~CapstanScene() {
        GameManager::manager = nullptr;
        ControlSetup::setup = nullptr;
    }

    // The touch press, held for one frame.
    void Press() {
        setup->InteractionButtonDown = true;
        Frames(1);
    }
    void Push(float forward, int frames) {
        for (int i = 0; i < frames; ++i) {
            inputs.move = vec2(0, forward);
            Frames(1);
        }
    }
    float Yaw() const { return rotor.transform().localEulerAngles().y; }
    float DoorX() const { return leaf.transform().localPosition().x; }
    const Transform& Bar(int i) const { return *capstar.f[i]; }
    // The character's distance to a bar, across the floor.
    float FromBar(int i) const {
        vec3 d = feet() - Bar(i).position();
        return glm::length(vec2(d.x, d.z));
    }
    int Held() const {
        for (int i = 0; i < PlayerCapstar::kBars; ++i)
            if (capstar.lastF.Get() == &Bar(i)) return i;
        return -1;
    }
};

TEST(CapstanBars, TheNearestBarIsTheFirstOfEqualDistances) {
    struct Case {
        const char* name;
        vec3 at;
        int bar;
    };
    const float h = kRadius / 2;  // equally far from two neighbouring bars, exactly
    CapstanScene s;
    for (const Case& c :
         {Case{"NearBar0", {0.1f, 0, 2}, 0}, Case{"NearBar3", {-2, 0, 0.1f}, 3}, Case{"Between0And1", {h, 0, h}, 0},
          Case{"Between1And2", {h, 0, -h}, 1}, Case{"Between2And3", {-h, 0, -h}, 2},
          Case{"Between3And0", {-h, 0, h}, 0}, Case{"AtTheCentre", {0, 0, 0}, 0}})
        EXPECT_EQ(s.capstar.NearestBar(c.at), c.bar) << c.name;
}

TEST(CapstanBars, APressTakesTheNearestBar) {
    for (int bar = 0; bar < PlayerCapstar::kBars; ++bar) {
        const vec3 around[] = {{0.2f, 0, 2}, {2, 0, -0.2f}, {-0.2f, 0, -2}, {-2, 0, 0.2f}};
        CapstanScene s(around[bar]);
        s.Frames(2);
        s.Press();
        EXPECT_TRUE(s.capstar.playerconnect) << bar;
        EXPECT_TRUE(s.controller.CapstartConnect) << bar;
        EXPECT_EQ(s.Held(), bar);
    }
}

TEST(CapstanBars, OnePressTakesAndTheNextLetsGoInEitherMode) {
    for (bool touch : {true, false}) {
        CapstanScene s;
        s.capstar.isMobile = touch;
        s.Frames(2);
        for (bool held : {true, false}) {
            if (touch) {
                s.Press();
            } else {
                s.key = "E";
                s.Frames(1);
            }
            EXPECT_EQ(s.capstar.playerconnect, held) << touch;
            EXPECT_EQ(s.controller.CapstartConnect, held) << touch;
            EXPECT_FALSE(s.capstar.key);
            EXPECT_FALSE(s.setup->InteractionButtonDown) << "one press acts once";
            s.Frames(3);
            EXPECT_EQ(s.capstar.playerconnect, held) << "a press acts once: " << touch;
        }
        EXPECT_EQ(s.interaction.activeSelf(), touch) << "the button is shown in touch mode only";
    }
}

TEST(CapstanBars, OutOfReachAPressDoesNothingAndTheButtonHides) {
    CapstanScene s(vec3(0, 0, 2.2f));
    s.Frames(2);
    EXPECT_TRUE(s.interaction.activeSelf());
    s.player.GetComponent<CharacterCapsule>()->Teleport(vec3(0, 0, 3));
    s.Press();
    EXPECT_FALSE(s.capstar.playerconnect);
    EXPECT_FALSE(s.interaction.activeSelf());
    EXPECT_TRUE(s.setup->InteractionButtonDown) << "a press out of reach is not taken";
}

TEST(CapstanBars, BeforeTheEndOfTheFirstFrameNothingIsTaken) {
    CapstanScene s;
    s.setup->InteractionButtonDown = true;
    s.Frames(1);
    EXPECT_FALSE(s.capstar.playerconnect);
    EXPECT_TRUE(s.capstar.start);
    s.Frames(1);
    EXPECT_TRUE(s.capstar.playerconnect);
}

TEST(CapstanPull, StartsTheFrameAfterThePressAndKeepsTheCharactersHeight) {
    CapstanScene s(vec3(0.4f, 0, 2.2f), 0);
    s.Frames(2);
    const vec3 before = s.feet();
    const quat turnedBefore = s.player.transform().rotation();
    s.Press();
    EXPECT_EQ(s.feet(), before) << "not drawn in the frame of the press";
    EXPECT_EQ(s.player.transform().rotation(), turnedBefore);

    s.Frames(1);
    const float t = test::kFrame * s.capstar.posSpeed;
    const vec3 bar = s.Bar(0).position();
    const vec3 expected = before + (vec3(bar.x, before.y, bar.z) - before) * t;
    EXPECT_NEAR(s.feet().x, expected.x, 1e-4f);
    EXPECT_NEAR(s.feet().z, expected.z, 1e-4f);
    EXPECT_NEAR(s.feet().y, before.y, 1e-3f) << "the character's own height, not the bar's";
    const quat turned = Nlerp(turnedBefore, s.Bar(0).rotation(), t);
    EXPECT_NEAR(glm::abs(glm::dot(s.player.transform().rotation(), turned)), 1.0f, 1e-5f);

    s.Frames(150);
    EXPECT_LT(s.FromBar(0), 0.02f) << "the pull moves the character itself (its capsule)";
    EXPECT_NEAR(s.player.transform().eulerAngles().y, 90, 1) << "facing along the bar";
}

// The character's forward walk carries it no further than its bar, so pushing a capstan that no
// longer turns does not walk the character off it (and out of reach, where it could not let go).
TEST(CapstanPull, TheWalkDoesNotCarryTheCharacterPastAStillBar) {
    CapstanScene s;
    s.body.isKinematic = true;  // a capstan that does not turn
    s.Frames(2);
    s.Press();
    s.Push(1, 150);
    EXPECT_GT(s.controller._speed, 1.5f) << "the character walks";
    EXPECT_LT(s.FromBar(0), 0.05f);
    EXPECT_TRUE(s.capstar.playerconnect);
    s.Press();
    EXPECT_FALSE(s.capstar.playerconnect) << "still in reach to let go";
}

// The motor rules, on a rotor held at a yaw (a kinematic body does not turn).
TEST(CapstanMotor, FollowsTheHoldThePushAndTheTurn) {
    struct Case {
        const char* name;
        bool held;
        float forward, yaw;
        JointMotor before;  // the joint's motor as the frame finds it
        float targetVelocity, force;
    };
    const JointMotor still{0, 0, false};
    const JointMotor pushing{100, 60, false};
    for (const Case& c : {
             Case{"HeldFullPush", true, 1, 100, still, 100, 100},
             Case{"HeldHalfPush", true, 0.5f, 100, still, 100, 50},
             Case{"HeldBackwardPush", true, -1, 100, pushing, 100, 0},
             Case{"HeldNoPush", true, 0, 100, pushing, 100, 0},
             Case{"HeldJustShortOfTheEnd", true, 1, 349.5f, still, 100, 100},
             Case{"HeldAtTheEnd", true, 1, 350, still, 100, 0},
             Case{"ReleasedAtTheEnd", false, 0, 351, pushing, -100, 0},
             Case{"ReleasedWhilePushing", false, 0, 200, pushing, 100, 60},
             Case{"ReleasedPast340", false, 0, 341, still, 0, 0},
             Case{"ReleasedAt340", false, 0, 340, still, -100, 100},
             Case{"ReleasedAtRest", false, 0, 10, still, -100, 100},
             Case{"ReleasedJustShortOfRest", false, 0, 358, still, -100, 100},
         }) {
        CapstanScene s;
        s.body.isKinematic = true;
        s.Frames(2);
        s.capstar.playerconnect = c.held;
        s.rotor.transform().SetLocalRotation(Euler(0, c.yaw, 0));
        s.hinge.motor = c.before;
        s.inputs.move = vec2(0, c.forward);
        s.capstan.Update();
        EXPECT_EQ(s.hinge.motor.targetVelocity, c.targetVelocity) << c.name;
        EXPECT_EQ(s.hinge.motor.force, c.force) << c.name;
    }
}

TEST(CapstanMotor, KeepsTheFreeSpinSettingOfTheJoint) {
    for (bool freeSpin : {true, false}) {
        CapstanScene s;
        s.hinge.motor = {0, 0, freeSpin};
        s.Frames(2);
        EXPECT_EQ(s.capstan.jointMotor.freeSpin, freeSpin);
        s.hinge.motor = {0, 0, !freeSpin};  // the setting copied at setup is what is written
        s.Frames(1);
        EXPECT_EQ(s.hinge.motor.freeSpin, freeSpin);
        EXPECT_EQ(s.hinge.motor.force, s.capstan.playerForce) << "idle: winding back";
    }
}

TEST(CapstanDoor, SlidesWithTheTurnAndDoorOpenPose) {
    struct Case {
        float pose, yaw, x;
    };
    for (const Case& c : {Case{1, 0, 0}, Case{1, 175, -0.5f}, Case{1, 350, -1}, Case{2, 87.5f, -0.5f}, Case{2, 175, -1},
                          Case{2, 300, -1}, Case{1, 358, 0}}) {
        CapstanScene s;
        s.body.isKinematic = true;
        s.capstan.DoorOpenPose = c.pose;
        s.Frames(2);
        s.rotor.transform().SetLocalRotation(Euler(0, c.yaw, 0));
        s.capstan.Update();
        EXPECT_NEAR(s.DoorX(), c.x, 1e-4f) << c.pose << " " << c.yaw;
        EXPECT_EQ(s.leaf.transform().localPosition().y, 1);
        EXPECT_EQ(s.leaf.transform().localPosition().z, 0.5f);
    }
}

TEST(CapstanDoor, ACapstanPlacedAtAnyHeadingStartsClosed) {
    CapstanScene s;
    s.capstanRoot.transform().SetRotation(Euler(0, 90, 0));
    s.Frames(10);
    EXPECT_NEAR(s.DoorX(), 0, 0.01f);
}

TEST(CapstanMap, MapsLinearly) {
    EXPECT_FLOAT_EQ(CapstartDoor::Map(175, 0, 350, 0, 2), 1);
    EXPECT_FLOAT_EQ(CapstartDoor::Map(5, 0, 10, 10, 20), 15);
    EXPECT_FLOAT_EQ(CapstartDoor::Map(-1, 0, 1, 0, 4), -4);
}

// The whole capstan on a real hinge: the motor turns the rotor its yaw's way up, the character
// stays at its bar and is carried around, and the door follows.
TEST(CapstanTurning, PushingTurnsTheRotorCarriesTheCharacterAndOpensTheDoor) {
    CapstanScene s;
    s.Frames(2);
    s.Press();
    ASSERT_EQ(s.Held(), 0);
    s.Push(1, 10);
    EXPECT_GT(s.Yaw(), 5) << "a forward motor turns the yaw up";
    EXPECT_LT(s.DoorX(), -0.01f);
    // Carried around: the character keeps near the bars' circle, a little behind its bar (it is
    // drawn toward it at posSpeed while the bar moves on).
    float widest = 0, furthestBehind = 0;
    s.Push(1, 40);  // drawn in from where it took the bar
    for (int i = 0; i < 200; ++i) {
        s.Push(1, 1);
        const vec3 feet = s.feet(), bar = s.Bar(0).position();
        widest = std::max(widest, std::abs(glm::length(vec2(feet.x, feet.z)) - kRadius));
        furthestBehind =
            std::max(furthestBehind,
                     std::abs(DeltaAngle(Degrees(std::atan2(feet.x, feet.z)), Degrees(std::atan2(bar.x, bar.z)))));
    }
    EXPECT_LT(widest, 0.35f);
    EXPECT_LT(furthestBehind, 35);
    EXPECT_NEAR(s.Yaw(), 350, 2);
    EXPECT_NEAR(s.DoorX(), -1, 0.01f);
    EXPECT_LT(s.FromBar(0), 0.2f) << "at its bar once the capstan stands";
    EXPECT_TRUE(s.capstar.playerconnect) << "in reach all the way round";
}

TEST(CapstanTurning, ReleasedWhilePushingItTurnsToTheEndAndStays) {
    CapstanScene s;
    s.Frames(2);
    s.Press();
    s.Push(1, 80);
    ASSERT_LT(s.Yaw(), 300);
    s.setup->InteractionButtonDown = true;
    s.Push(1, 1);
    ASSERT_FALSE(s.capstar.playerconnect);
    s.Push(0, 200);
    EXPECT_NEAR(s.Yaw(), 350, 2);
    EXPECT_NEAR(s.DoorX(), -1, 0.01f);
    s.Frames(200);
    EXPECT_NEAR(s.Yaw(), 350, 2) << "stays at the end";
    EXPECT_NEAR(s.DoorX(), -1, 0.01f);
}

TEST(CapstanTurning, ReleasedWithTheStickAtRestItWindsBackAtOnce) {
    CapstanScene s;
    s.Frames(2);
    s.Press();
    s.Push(1, 60);
    s.Push(0, 1);  // the stick let go: no force
    const float turned = s.Yaw();
    ASSERT_GT(turned, 30);
    s.Press();
    ASSERT_FALSE(s.capstar.playerconnect);
    EXPECT_EQ(s.hinge.motor.targetVelocity, -100);
    EXPECT_EQ(s.hinge.motor.force, s.capstan.playerForce);
    s.Frames(5);
    EXPECT_LT(s.Yaw(), turned);
    s.Frames(200);
    EXPECT_LT(CapstartDoor::Turn(s.Yaw()), 2);
    EXPECT_NEAR(s.DoorX(), 0, 0.01f);
}

TEST(CapstanBars, ACapstanSwitchedOffLetsGo) {
    CapstanScene s;
    s.Frames(2);
    s.Press();
    ASSERT_TRUE(s.controller.CapstartConnect);
    s.capstanRoot.SetActive(false);
    EXPECT_FALSE(s.capstar.playerconnect);
    EXPECT_FALSE(s.controller.CapstartConnect) << "the character walks freely again";
}

TEST(CapstanBars, ACapstanSwitchedOffAfterItsCharacterIsGoneLetsGoQuietly) {
    CapstanScene s;
    s.Frames(2);
    s.Press();
    ASSERT_TRUE(s.capstar.playerconnect);
    s.world.Destroy(s.player);  // the run ends: the character goes before the level
    s.Frames(1);
    s.capstanRoot.SetActive(false);
    EXPECT_FALSE(s.capstar.playerconnect);
    EXPECT_TRUE(s.log.errors().empty()) << s.log.errors().front();
}

TEST(CapstanBars, ABarDestroyedInPlayIsReportedAndNothingIsTaken) {
    CapstanScene s;
    s.Frames(2);
    s.world.Destroy(s.Bar(1).object());
    s.Frames(1);
    s.Press();
    s.Frames(1);
    s.Press();
    EXPECT_FALSE(s.capstar.playerconnect);
    int reports = 0;
    for (const std::string& e : s.log.errors()) reports += e.find("a bar of f is gone") != std::string::npos;
    EXPECT_EQ(reports, 1);
}

TEST(CapstanBars, TheReachOverlayDrawsTheReachAroundTheCapstan) {
    CapstanScene s;
    s.capstanRoot.transform().SetPosition(vec3(1, 0, 2));
    DebugLines lines(s.world);
    DrawReachSpheres(s.world, lines);
    ASSERT_EQ(lines.vertices().size(), 3 * DebugLines::kCircleSegments * 2);
    for (const auto& v : lines.vertices())
        EXPECT_NEAR(glm::distance(v.position, vec3(1, 0, 2)), s.capstar.UserDistance, 1e-4f);
}

TEST(CapstanReferences, MissingOnesAreReportedOnceAndNothingBreaks) {
    struct Case {
        const char* name;
        void (*spoil)(CapstanScene&);
        bool inPlay;  // spoilt while the bar is held, not before the first frame
        const char* message;
    };
    for (const Case& c : {
             Case{"ThreeBars", [](CapstanScene& s) { s.capstar.f.pop_back(); }, false, "f has 3 entries"},
             Case{"BarUnset", [](CapstanScene& s) { s.capstar.f[2] = nullptr; }, false, "f[2] is not set"},
             Case{"NoDoor", [](CapstanScene& s) { s.capstan.Door = nullptr; }, false, "Door is not set"},
             Case{"NoHinge", [](CapstanScene& s) { s.world.Destroy(s.hinge); }, false, "hingeJoint"},
             Case{"HingeUpsideDown", [](CapstanScene& s) { s.hinge.axis = -kUp; }, false, "hingeJoint.axis"},
             Case{"DoorDestroyed", [](CapstanScene& s) { s.world.Destroy(s.leaf); }, true, "Door is not set"},
             Case{"HingeDestroyed", [](CapstanScene& s) { s.world.Destroy(s.hinge); }, true, "hingeJoint"},
             Case{"CapstarDestroyed", [](CapstanScene& s) { s.world.Destroy(s.capstar); }, true, "capstar"},
         }) {
        CapstanScene s;
        if (!c.inPlay) c.spoil(s);
        s.Frames(2);
        s.Press();
        s.Push(1, 20);
        if (c.inPlay) c.spoil(s);
        s.Push(1, 30);
        s.Press();
        s.Push(1, 5);
        int reports = 0;
        for (const std::string& e : s.log.errors()) reports += e.find(c.message) != std::string::npos;
        EXPECT_EQ(reports, 1) << c.name;
    }
}

}  // namespace
}  // namespace kw
