// The look zone: after every frame's updates it emits the first finger's movement since the last
// emission times the sensitivity; a still finger emits (0, 0); lifting, losing every touch or
// disabling resets it.
#include "tests/controls/ControlsTestSupport.h"

namespace kw::controlstest {
namespace {

class LookZone : public ControlsWorld {
protected:
    static constexpr vec2 kPress = kZoneCentre + vec2(-100, 50);

    void Press(int finger = 0) {
        Frame();  // Start
        TakeLook();
        Frame(Finger(finger, TouchPhase::Began, Screen(kPress)));
    }
};

TEST_F(LookZone, EmitsEachFramesMovementTimesTheSensitivity) {
    Press();
    ASSERT_TRUE(zone->Pressed);
    EXPECT_EQ(zone->PointerId, 0);
    EXPECT_EQ(MarkerPosition(), vec2(-100, 50));          // the marker jumps to the press point
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));  // the press frame: no movement yet

    board->SetLookTouchSensitivity(5);
    Frame(Finger(0, TouchPhase::Moved, Screen(kPress + vec2(10, -4))));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(50, -20)}));
    EXPECT_EQ(zone->TouchDist, vec2(10, -4));
    EXPECT_EQ(MarkerPosition(), vec2(-90, 46));

    // Two drags within one frame count as one movement, from where the last emission measured.
    Frame(All({Finger(0, TouchPhase::Moved, Screen(kPress + vec2(13, -4))),
               Finger(0, TouchPhase::Moved, Screen(kPress + vec2(16, 0)))}));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(30, 20)}));

    Frame();  // the finger rests: the camera stops at once
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));
}

TEST_F(LookZone, InversionNegatesTheChosenAxes) {
    zone->invertYOutputValue = true;
    Press();
    TakeLook();
    zone->magnitudeMultiplier = 2;
    Frame(Finger(0, TouchPhase::Moved, Screen(kPress + vec2(3, 7))));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(6, -14)}));
    EXPECT_EQ(zone->TouchDist, vec2(3, -7));
}

TEST_F(LookZone, ReleaseEmitsZeroAndStops) {
    Press();
    Frame(Finger(0, TouchPhase::Moved, Screen(kPress + vec2(10, 0))));
    TakeLook();
    Frame(Finger(0, TouchPhase::Ended, Screen(kPress + vec2(10, 0))));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));
    EXPECT_FALSE(zone->Pressed);
    EXPECT_EQ(zone->PointerId, -1);
    EXPECT_EQ(zone->pointerDownPosition, vec2(0));
    EXPECT_EQ(zone->currentPointerPosition, vec2(0));
    EXPECT_EQ(MarkerPosition(), vec2(124, -260));
    Frame();
    EXPECT_TRUE(TakeLook().empty());
}

TEST_F(LookZone, OnlyTheFirstFingerCounts) {
    Press(0);
    TakeLook();
    Frame(Finger(1, TouchPhase::Began, Screen(kZoneCentre + vec2(200, 200))));
    EXPECT_EQ(zone->PointerId, 0);
    Frame(Finger(1, TouchPhase::Moved, Screen(kZoneCentre + vec2(250, 250))));
    Frame(Finger(1, TouchPhase::Ended, Screen(kZoneCentre + vec2(250, 250))));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0), vec2(0), vec2(0)}));  // finger 0 rests
    EXPECT_TRUE(zone->Pressed);
    EXPECT_EQ(zone->PointerId, 0);
}

TEST_F(LookZone, DisablingWhileTrackingEmitsZeroAndResets) {
    Press();
    Frame(Finger(0, TouchPhase::Moved, Screen(kPress + vec2(10, 0))));
    TakeLook();
    board->LookObject->SetActive(false);
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));
    EXPECT_FALSE(zone->Pressed);
    EXPECT_EQ(zone->PointerId, -1);
    EXPECT_EQ(MarkerPosition(), vec2(124, -260));
    Frame(Finger(0, TouchPhase::Moved, Screen(kPress + vec2(40, 0))));
    EXPECT_TRUE(TakeLook().empty());
}

TEST_F(LookZone, APressWithNoTouchesReportedResetsAfterTheFrame) {
    Frame();
    TakeLook();
    zone->OnPointerDown(MousePress(Screen(kPress)));
    ASSERT_TRUE(zone->Pressed);
    Frame();
    EXPECT_FALSE(zone->Pressed);
    EXPECT_EQ(zone->PointerId, -1);
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));
    EXPECT_EQ(MarkerPosition(), vec2(124, -260));
}

}  // namespace
}  // namespace kw::controlstest
