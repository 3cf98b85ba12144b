// The floating joystick: the first finger moves the base to its press point and drags the knob
// within range while the emitted vector keeps its full length; other fingers are ignored; lifting,
// losing every touch or disabling parks it and emits (0, 0).
#include "tests/controls/ControlsTestSupport.h"

namespace kw::controlstest {
namespace {

class Joystick : public ControlsWorld {
protected:
    // A press point in the touch area, 100 units right of and 50 above its centre.
    static constexpr vec2 kPress = kAreaCentre + vec2(100, 50);

    void Press(int finger = 0) {
        Frame();  // Start: parked at rest
        TakeWalk();
        Frame(Finger(finger, TouchPhase::Began, Screen(kPress)));
    }
    // Drags a finger to the press point plus an offset in canvas units.
    void DragTo(vec2 offset, int finger = 0) { Frame(Finger(finger, TouchPhase::Moved, Screen(kPress + offset))); }
};

TEST_F(Joystick, RestsAtItsStartPositionBeforeAnyPress) {
    base->GetComponent<RectTransform>()->SetAnchoredPosition({5, 5});
    knob->GetComponent<RectTransform>()->SetAnchoredPosition({9, 9});
    Frame();
    EXPECT_EQ(BasePosition(), vec2(-117, -73));
    EXPECT_EQ(KnobPosition(), vec2(0, 0));
    EXPECT_EQ(joystick->pointerID, -1);
    EXPECT_TRUE(TakeWalk().empty());
}

TEST_F(Joystick, ThePressMovesTheBaseToThePressPointAndEmitsNothing) {
    Press(3);
    EXPECT_EQ(joystick->pointerID, 3);
    EXPECT_EQ(joystick->pointerDownPosition, vec2(100, 50));
    EXPECT_EQ(BasePosition(), vec2(100, 50));
    EXPECT_EQ(KnobPosition(), vec2(0, 0));
    EXPECT_TRUE(TakeWalk().empty());
}

struct DragCase {
    vec2 offset;   // drag point from the press point, canvas units (the base is 200 x 200)
    vec2 emitted;  // offset / 200 x 2.5, unclamped
    vec2 knob;     // direction clamped to length 1, x 50
};

class JoystickDrag : public Joystick, public ::testing::WithParamInterface<DragCase> {};

TEST_P(JoystickDrag, EmitsTheScaledOffsetAndKeepsTheKnobInRange) {
    const DragCase& c = GetParam();
    Press();
    DragTo(c.offset);
    std::vector<vec2> out = TakeWalk();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, c.emitted.x, 1e-4f);
    EXPECT_NEAR(out[0].y, c.emitted.y, 1e-4f);
    EXPECT_NEAR(KnobPosition().x, c.knob.x, 1e-3f);
    EXPECT_NEAR(KnobPosition().y, c.knob.y, 1e-3f);
    EXPECT_LE(glm::length(joystick->clampedPosition), 1.0f + 1e-6f);
    EXPECT_EQ(BasePosition(), vec2(100, 50));  // the base stays where the finger went down
}

INSTANTIATE_TEST_SUITE_P(Offsets, JoystickDrag,
                         ::testing::Values(DragCase{{40, 0}, {0.5f, 0}, {25, 0}},  // 40 % of the size gives 1 ... at 80
                                           DragCase{{80, 0}, {1, 0}, {50, 0}},
                                           DragCase{{0, -20}, {0, -0.25f}, {0, -12.5f}},
                                           DragCase{{48, 64}, {0.6f, 0.8f}, {30, 40}},  // length exactly 1
                                           DragCase{{160, 0}, {2, 0}, {50, 0}},         // beyond range: knob stops
                                           DragCase{{-240, 320}, {-3, 4}, {-30, 40}},
                                           DragCase{{1, 0}, {0.0125f, 0}, {0.625f, 0}}));  // no dead zone

TEST_F(Joystick, InversionAndMultiplierShapeOnlyTheEmittedVector) {
    joystick->invertXOutputValue = true;
    joystick->magnitudeMultiplier = 2;
    Press();
    DragTo({40, 20});
    std::vector<vec2> out = TakeWalk();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].x, -1.0f, 1e-5f);
    EXPECT_NEAR(out[0].y, 0.5f, 1e-5f);
    EXPECT_NEAR(joystick->outputPosition.x, -0.5f, 1e-5f);  // before the multiplier
    EXPECT_NEAR(KnobPosition().x, 25.0f, 1e-3f);            // the knob follows the finger, not the inversion
}

TEST_F(Joystick, ReleaseEmitsZeroOnceAndParks) {
    Press();
    DragTo({40, 0});
    TakeWalk();
    Frame(Finger(0, TouchPhase::Ended, Screen(kPress + vec2(40, 0))));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
    EXPECT_EQ(joystick->pointerID, -1);
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_EQ(BasePosition(), vec2(-117, -73));
    EXPECT_EQ(KnobPosition(), vec2(0, 0));
    Frame();
    EXPECT_TRUE(TakeWalk().empty());
}

TEST_F(Joystick, APressAndReleaseWithoutDragEmitsOnlyTheFinalZero) {
    Press();
    Frame(Finger(0, TouchPhase::Ended, Screen(kPress)));
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
}

TEST_F(Joystick, ASecondFingerIsIgnoredAndItsLiftDoesNotRelease) {
    Press(0);
    Frame(Finger(1, TouchPhase::Began, Screen(kAreaCentre + vec2(-200, -200))));
    EXPECT_EQ(joystick->pointerID, 0);
    EXPECT_EQ(BasePosition(), vec2(100, 50));
    Frame(Finger(1, TouchPhase::Moved, Screen(kAreaCentre + vec2(-100, -200))));
    Frame(Finger(1, TouchPhase::Ended, Screen(kAreaCentre + vec2(-100, -200))));
    EXPECT_TRUE(TakeWalk().empty());
    EXPECT_EQ(joystick->pointerID, 0);
    EXPECT_TRUE(joystick->isHeld());

    DragTo({0, 40});
    std::vector<vec2> out = TakeWalk();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].y, 0.5f, 1e-5f);
}

TEST_F(Joystick, APressOutsideTheTouchAreaDoesNotTakeIt) {
    Frame();
    Frame(Finger(0, TouchPhase::Began, Screen(kAreaCentre + vec2(400, 0))));  // right of the area
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_EQ(BasePosition(), vec2(-117, -73));
}

TEST_F(Joystick, DisablingWhileHeldEmitsZeroAndParks) {
    Press();
    DragTo({40, 0});
    TakeWalk();
    moveArea->SetActive(false);
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_EQ(BasePosition(), vec2(-117, -73));
    EXPECT_EQ(KnobPosition(), vec2(0, 0));
}

TEST_F(Joystick, APressWithNoTouchesReportedIsReleasedAtTheNextFixedStep) {
    Frame();
    TakeWalk();
    // A press that the device does not report as a touch (a mouse pointer, or a finger lost
    // without its up event).
    joystick->OnPointerDown(MousePress(Screen(kPress)));
    ASSERT_TRUE(joystick->isHeld());
    EXPECT_EQ(BasePosition(), vec2(100, 50));
    Frame();  // one 0.02 s frame holds one fixed step
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
    EXPECT_EQ(BasePosition(), vec2(-117, -73));
}

TEST_F(Joystick, AHeldFingerSurvivesFixedStepsWhileTouching) {
    Press();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_TRUE(joystick->isHeld());
    EXPECT_TRUE(TakeWalk().empty());
}

}  // namespace
}  // namespace kw::controlstest
