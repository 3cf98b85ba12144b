// The desktop path: keys, the mouse and a gamepad stick raise the same events and flags as the
// fingers, only while the control is shown and not held by a finger, and only on changes.
#include "game/controls/DesktopControls.h"
#include "tests/controls/ControlsTestSupport.h"

namespace kw::controlstest {
namespace {

class Desktop : public ControlsWorld {
protected:
    Desktop() {
        jump = &Picture(canvas, "Jump", {800, -200}, {120, 120});
        auto& jumpButton = jump->AddComponent<UIVirtualButton>();
        jumpButton.buttonStateOutputEvent.AddListener([this](bool b) { jumps.push_back(b); });
        jumpButton.buttonClickOutputEvent.AddListener([this] { ++jumpClicks; });
        sprint = &Picture(canvas, "Sprint", {800, 0}, {120, 120});
        sprint->AddComponent<UIVirtualButton>().buttonStateOutputEvent.AddListener([this](bool b) { sprints.push_back(b); });
        craneButton->onClick.AddListener([this] { ++craneClicks; });

        desktop = &canvas.AddComponent<DesktopControls>();
        desktop->joystick = joystick;
        desktop->lookZone = zone;
        desktop->jumpButton = jump;
        desktop->sprintButton = sprint;
        Frame();  // Start everything
        TakeWalk();
        TakeLook();
    }
    ~Desktop() override {
        for (Object* o : {jump, sprint})
            if (auto* b = o->GetComponent<UIVirtualButton>()) b->buttonStateOutputEvent.RemoveAllListeners();
        craneButton->onClick.RemoveAllListeners();
    }

    static Events Axis(const char* name, float value) {
        return [=](InputState& in) { in.SetAxis(name, value); };
    }
    static Events MouseMotion(vec2 pixels) {
        return [=](InputState& in) { in.AddMouseMotion(pixels); };
    }

    Object *jump = nullptr, *sprint = nullptr;
    DesktopControls* desktop = nullptr;
    std::vector<bool> jumps, sprints;
    int jumpClicks = 0, craneClicks = 0;
};

TEST_F(Desktop, KeysWalkThroughTheJoystickOutputOnlyWhenTheReadingChanges) {
    Frame(Key("W", true));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0, 1)}));
    Frame();
    Frame();
    EXPECT_TRUE(TakeWalk().empty());
    Frame(Key("D", true));
    std::vector<vec2> out = TakeWalk();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 0.70710678f, 1e-5f);  // diagonals are no faster
    EXPECT_NEAR(out[0].y, 0.70710678f, 1e-5f);
    Frame(All({Key("W", false), Key("D", false)}));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));  // at once: no smoothing tail
}

TEST_F(Desktop, AStickKeepsItsAnalogDeflectionAndTheJoystickMultiplier) {
    joystick->magnitudeMultiplier = 2;
    Frame(All({Axis("Horizontal", 0.25f), Axis("Vertical", -0.5f)}));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0.5f, -1.0f)}));
}

TEST_F(Desktop, AHiddenJoystickDoesNotWalkAndResumesWithTheHeldKeyWhenShown) {
    board->DisableControls();
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
    Frame(Key("W", true));
    Frame();
    EXPECT_TRUE(TakeWalk().empty());
    board->ActiveControls();
    Frame();
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0, 1)}));
}

TEST_F(Desktop, AFingerOnTheJoystickWinsOverTheKeys) {
    const vec2 press = kAreaCentre + vec2(100, 50);
    Frame(Finger(0, TouchPhase::Began, Screen(press)));
    Frame(Key("W", true));
    EXPECT_TRUE(TakeWalk().empty());
    Frame(Finger(0, TouchPhase::Moved, Screen(press + vec2(40, 0))));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0.5f, 0)}));
    Frame(Finger(0, TouchPhase::Ended, Screen(press + vec2(40, 0))));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0), vec2(0, 1)}));  // the finger's release, then the keys again
}

TEST_F(Desktop, JumpAndSprintTapTheirOnScreenButtons) {
    Frame(Key("Space", true));
    Frame();
    Frame(Key("Space", false));
    EXPECT_EQ(jumps, (std::vector<bool>{true, false}));
    EXPECT_EQ(jumpClicks, 1);

    Frame(Key("Gamepad A", true));
    Frame(Key("Gamepad A", false));
    Frame(Key("LeftShift", true));
    Frame(Key("LeftShift", false));
    EXPECT_EQ(jumps, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(sprints, (std::vector<bool>{true, false}));
}

TEST_F(Desktop, InteractionKeyHoldsTheFlagLikeAFingerWhileTheButtonIsShown) {
    WireVirtualButtons();
    Frame(Key("E", true));
    EXPECT_TRUE(board->InteractionButtonDown);
    Frame();
    EXPECT_TRUE(board->InteractionButtonDown);
    board->InteractionButtonDown = false;  // consumed by a mechanism
    Frame();
    EXPECT_FALSE(board->InteractionButtonDown);
    Frame(Key("E", false));
    EXPECT_FALSE(board->InteractionButtonDown);

    interaction->SetActive(false);  // no mechanism in reach
    Frame(Key("E", true));
    EXPECT_FALSE(board->InteractionButtonDown);
    interaction->SetActive(true);  // shown while the key is held: a held key does not press it
    Frame();
    EXPECT_FALSE(board->InteractionButtonDown);
    Frame(Key("E", false));
    Frame(Key("E", true));
    EXPECT_TRUE(board->InteractionButtonDown);
    board->DisableControls();  // hiding the button releases it
    EXPECT_FALSE(board->InteractionButtonDown);
    interaction->SetActive(true);
    Frame(Key("E", false));
    EXPECT_FALSE(board->InteractionButtonDown);
}

TEST_F(Desktop, HoldKeySetsTheFlagDirectlyWhenItsButtonHasNoButtonComponent) {
    Frame(Key("F", true));
    EXPECT_TRUE(board->HoldObjectButtonDown);
    Frame(Key("F", false));
    EXPECT_FALSE(board->HoldObjectButtonDown);
    hold->SetActive(false);
    Frame(Key("F", true));
    EXPECT_FALSE(board->HoldObjectButtonDown);
}

TEST_F(Desktop, CraneKeyClicksTheCraneButtonOncePerPressWhileItIsShown) {
    Frame(Key("Q", true));
    EXPECT_EQ(craneClicks, 0);  // a tap clicks on release
    Frame();
    Frame(Key("Q", false));
    EXPECT_EQ(craneClicks, 1);
    Frame(Key("Q", true));
    Frame(Key("Q", false));
    EXPECT_EQ(craneClicks, 2);
    crane->SetActive(false);
    Frame(Key("Q", true));
    Frame(Key("Q", false));
    EXPECT_EQ(craneClicks, 2);
}

TEST_F(Desktop, MouseLooksWhileTheLookButtonIsHeldScaledByTheSensitivity) {
    Frame(MouseMotion({10, 5}));
    EXPECT_TRUE(TakeLook().empty());  // a free cursor without the button only points

    Frame(All({Key("Mouse1", true), MouseMotion({10, 5})}));
    // 0.2 degrees per pixel per frame at sensitivity 5, sent as a rate over the 0.02 s frame;
    // moving the mouse up looks up (the pitch falls).
    std::vector<vec2> out = TakeLook();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 100.0f, 1e-3f);
    EXPECT_NEAR(out[0].y, -50.0f, 1e-3f);
    Frame();
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));  // the mouse rests: the camera stops

    board->SetLookTouchSensitivity(10);
    Frame(MouseMotion({10, 0}));
    out = TakeLook();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 200.0f, 1e-3f);
}

TEST_F(Desktop, ALockedCursorLooksWithoutTheButtonAndTheRightStickTurnsAtARate) {
    input.SetCursorLockState(CursorLockMode::Locked);
    Frame(MouseMotion({-5, 0}));
    std::vector<vec2> out = TakeLook();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, -50.0f, 1e-3f);
    input.SetCursorLockState(CursorLockMode::None);

    Frame(Axis("Mouse X", 0.5f));  // the right stick's held value
    out = TakeLook();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 60.0f, 1e-3f);  // 120 degrees per second at full deflection
    EXPECT_EQ(out[0].y, 0.0f);
    Frame();
    EXPECT_TRUE(TakeLook().empty());  // held: nothing new to send
}

TEST_F(Desktop, AFingerOnTheLookZoneAndAHiddenZoneTakeNoMouseLook) {
    Frame(Finger(0, TouchPhase::Began, Screen(kZoneCentre)));
    TakeLook();
    Frame(All({Key("Mouse1", true), MouseMotion({30, 0})}));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));  // only the zone's own still finger
    Frame(Finger(0, TouchPhase::Ended, Screen(kZoneCentre)));
    TakeLook();
    board->LookObject->SetActive(false);
    TakeLook();
    Frame(MouseMotion({30, 0}));
    EXPECT_TRUE(TakeLook().empty());
}

TEST_F(Desktop, DisablingLetsGoOfHeldButtonsWithoutAClick) {
    Frame(Key("Space", true));
    desktop->SetEnabled(false);
    EXPECT_EQ(jumps, (std::vector<bool>{true, false}));
    EXPECT_EQ(jumpClicks, 0);
}

}  // namespace
}  // namespace kw::controlstest
