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
        sprint->AddComponent<UIVirtualButton>().buttonStateOutputEvent.AddListener(
            [this](bool b) { sprints.push_back(b); });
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
    // The travel in canvas units (one per pixel here) times the sensitivity, 5 on a fresh install.
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(50, 25)}));
    Frame();
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));  // the mouse rests: the camera stops

    board->SetLookTouchSensitivity(10);
    Frame(MouseMotion({10, 0}));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(100, 0)}));
}

TEST_F(Desktop, ALockedCursorLooksWithoutTheButtonAndTheRightStickTurnsAtARate) {
    input.SetCursorLockState(CursorLockMode::Locked);
    Frame(MouseMotion({-5, 0}));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(-25, 0)}));
    input.SetCursorLockState(CursorLockMode::None);

    Frame(Axis("Mouse X", 0.5f));  // the right stick's held value
    std::vector<vec2> out = TakeLook();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, 60.0f, 1e-3f);  // 120 degrees per second at full deflection
    EXPECT_EQ(out[0].y, 0.0f);
    Frame();
    EXPECT_TRUE(TakeLook().empty());  // held: nothing new to send
}

// The same pointer travel dragged over the look zone by a finger and moved with the look button
// held turns the camera alike: the controller adds look x frame time to the yaw and pitch, so equal
// outputs in frames of equal length are equal turns. Screens of two canvas scales, two
// sensitivities, two frame rates.
TEST_F(Desktop, TheMouseTurnsTheCameraAsAFingerOnTheLookZoneDoes) {
    struct Row {
        vec2 screen;
        float sensitivity;
        float dt;
    };
    const Row rows[] = {{{1920, 1080}, 5, 1 / 30.0f},
                        {{1920, 1080}, 5, 1 / 120.0f},
                        {{2560, 1440}, 3, 1 / 30.0f},
                        {{2560, 1440}, 8, 1 / 120.0f},
                        {{1280, 720}, 10, 1 / 60.0f}};
    const vec2 travel{24, -18};  // screen pixels within one frame: right and down
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.screen.x << "x" << r.screen.y << " sensitivity " << r.sensitivity << " dt "
                                        << r.dt);
        input.SetScreenSize(r.screen);
        zone->magnitudeMultiplier = r.sensitivity;
        Frame(nullptr, r.dt);  // the canvas fits the screen
        // A point inside the zone: its centre on this screen.
        auto corners = lookArea->GetComponent<RectTransform>()->GetWorldCorners();
        const vec2 press = (vec2(corners[0]) + vec2(corners[2])) * 0.5f;
        Frame(Finger(0, TouchPhase::Began, press), r.dt);
        TakeLook();
        Frame(Finger(0, TouchPhase::Moved, press + travel), r.dt);
        const std::vector<vec2> finger = TakeLook();
        Frame(Finger(0, TouchPhase::Ended, press + travel), r.dt);
        ASSERT_EQ(finger.size(), 1u);
        const float scale = r.screen.y / 1080;  // these screens have the reference's aspect
        EXPECT_NEAR(finger[0].x, travel.x / scale * r.sensitivity, 1e-3f);

        Frame(Key("Mouse1", true), r.dt);
        TakeLook();
        Frame(MouseMotion(travel), r.dt);
        const std::vector<vec2> mouse = TakeLook();
        Frame(Key("Mouse1", false), r.dt);
        TakeLook();
        ASSERT_EQ(mouse.size(), 1u);
        const vec2 fingerTurn = finger[0] * r.dt, mouseTurn = mouse[0] * r.dt;  // degrees of yaw, pitch
        EXPECT_NEAR(mouseTurn.x, fingerTurn.x, 1e-4f);
        EXPECT_NEAR(mouseTurn.y, fingerTurn.y, 1e-4f);
        EXPECT_LT(mouseTurn.y, 0) << "down is down on both paths";
    }
}

// The right button locks and hides the cursor for as long as it is held; letting go, or the look
// zone going away under it, gives back the lock and visibility there were before.
TEST_F(Desktop, TheLookButtonLocksAndHidesTheCursorWhileHeld) {
    for (CursorLockMode before : {CursorLockMode::None, CursorLockMode::Confined}) {
        input.SetCursorLockState(before);
        Frame(Key("Mouse1", true));
        EXPECT_EQ(input.cursorLockState(), CursorLockMode::Locked);
        EXPECT_FALSE(input.cursorVisible());
        Frame();
        EXPECT_EQ(input.cursorLockState(), CursorLockMode::Locked);
        Frame(Key("Mouse1", false));
        EXPECT_EQ(input.cursorLockState(), before);
        EXPECT_TRUE(input.cursorVisible());
    }
    Frame(Key("Mouse1", true));
    board->LookObject->SetActive(false);
    Frame();
    EXPECT_EQ(input.cursorLockState(), CursorLockMode::Confined);
    EXPECT_TRUE(input.cursorVisible());
}

// Paused (time scale 0) the keys belong to the menus: the held walk and the jump are let go, a
// Space pressed on the panel taps nothing, and one still held when play resumes waits for its next
// press, so no jump is left pending for the resume.
TEST_F(Desktop, WhilePausedTheKeysLetGoAndAKeyHeldIntoTheResumeDoesNotTap) {
    Frame(Key("W", true));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0, 1)}));
    world.time().SetTimeScale(0);
    Frame(Key("Space", true));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
    EXPECT_TRUE(jumps.empty());
    world.time().SetTimeScale(1);
    Frame();
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0, 1)})) << "the held walk comes back";
    EXPECT_TRUE(jumps.empty());
    Frame(Key("Space", false));
    Frame(Key("Space", true));
    EXPECT_EQ(jumps, (std::vector<bool>{true}));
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
