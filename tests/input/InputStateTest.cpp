// The input state as game code reads it: key edges, smoothed and raw axes, buttons, the mouse and
// fingers, driven frame by frame through the frame loop with the input system's smoothing.
#include <gtest/gtest.h>

#include <functional>

#include "engine/app/FrameLoop.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/input/InputSystem.h"

namespace kw {
namespace {

// A frame loop whose step 1 applies the events queued for the frame, then smooths the axes.
class InputFrames : public ::testing::Test {
protected:
    InputFrames() {
        loop.inputHooks.push_back([this] {
            if (events) events(input);
            events = nullptr;
        });
        loop.inputHooks.push_back([this] { system.Update(world.time().unscaledDeltaTime()); });
    }
    void Frame(std::function<void(InputState&)> e = nullptr) {
        events = std::move(e);
        loop.RunFrame(0.02f);
    }

    World world;
    InputState input;
    InputSystem system{input};
    FrameLoop loop{world, input, nullptr};
    std::function<void(InputState&)> events;
};

TEST_F(InputFrames, KeyboardAxesRiseAtTheSensitivityFallAtTheGravityAndSnapThroughZero) {
    // 0.02 s frames: 3 units per second move the smoothed value 0.06 per frame.
    struct Step {
        const char* what;
        std::function<void(InputState&)> events;
        float raw, smoothed;
    };
    auto key = [](const char* name, bool down) { return [=](InputState& in) { in.SetKey(name, down); }; };
    const Step steps[] = {
        {"D goes down", key("D", true), 1, 0.06f},
        {"held", nullptr, 1, 0.12f},
        {"held", nullptr, 1, 0.18f},
        {"released", key("D", false), 0, 0.12f},
        {"falling", nullptr, 0, 0.06f},
        {"falling", nullptr, 0, 0},
        {"stays at rest", nullptr, 0, 0},
        {"right arrow", key("RightArrow", true), 1, 0.06f},
        {"held", nullptr, 1, 0.12f},
        {"A with the arrow: both ways cancel", key("A", true), 0, 0.06f},
        {"arrow up: A alone reverses through zero", key("RightArrow", false), -1, -0.06f},
        {"held", nullptr, -1, -0.12f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Frame(s.events);
        EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), s.raw);
        EXPECT_NEAR(input.GetAxis("Horizontal"), s.smoothed, 1e-5f);
    }

    // Full deflection takes a third of a second and is held there.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1);
    // A reversal from full deflection does not drag through the old direction.
    Frame([](InputState& in) {
        in.SetKey("A", false);
        in.SetKey("D", true);
    });
    EXPECT_NEAR(input.GetAxis("Horizontal"), 0.06f, 1e-5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);  // untouched axes stay at rest
}

TEST_F(InputFrames, HeldAxisValuesPassUnsmoothedAndTheLargerPartWins) {
    Frame([](InputState& in) { in.SetAxis("Vertical", 0.5f); });  // a stick, or a timeline
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0.5f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.5f);
    Frame([](InputState& in) { in.SetKey("S", true); });
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), -1);    // the key is the larger part
    EXPECT_NEAR(input.GetAxis("Vertical"), 0.5f, 1e-6f);  // its smoothed -0.06 is not yet
    for (int i = 0; i < 9; ++i) Frame();
    EXPECT_NEAR(input.GetAxis("Vertical"), -0.6f, 1e-5f);
    // Axes nobody defined hold what they are given; bad values read 0.
    Frame([](InputState& in) {
        in.SetAxis("Throttle", 0.25f);
        in.SetAxis("Mouse X", NAN);
    });
    EXPECT_FLOAT_EQ(input.GetAxis("Throttle"), 0.25f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Throttle"), 0.25f);
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0);
    EXPECT_FLOAT_EQ(input.GetAxis("No Such Axis"), 0);
}

TEST_F(InputFrames, KeysHaveEdgesForOneFrameAndNamesIgnoreCase) {
    Frame([](InputState& in) { in.SetKey("Escape", true); });
    EXPECT_TRUE(input.GetKeyDown("escape"));
    EXPECT_TRUE(input.GetKey("ESCAPE"));
    EXPECT_FALSE(input.GetKeyUp("Escape"));
    Frame();
    EXPECT_FALSE(input.GetKeyDown("Escape"));
    EXPECT_TRUE(input.GetKey("Escape"));
    EXPECT_TRUE(input.AnyKey());
    Frame([](InputState& in) { in.SetKey("Escape", false); });
    EXPECT_TRUE(input.GetKeyUp("Escape"));
    EXPECT_FALSE(input.GetKey("Escape"));
    // A tap within one frame: held in that frame, released in the next.
    Frame([](InputState& in) {
        in.SetKey("F2", true);
        in.SetKey("F2", false);
    });
    EXPECT_TRUE(input.GetKeyDown("F2"));
    EXPECT_TRUE(input.GetKey("F2"));
    EXPECT_FALSE(input.GetKeyUp("F2"));
    Frame();
    EXPECT_TRUE(input.GetKeyUp("F2"));
    EXPECT_FALSE(input.GetKey("F2"));
    EXPECT_FALSE(input.GetKey("NoSuchKey"));
    EXPECT_FALSE(input.AnyKey());
}

TEST_F(InputFrames, ButtonsFollowTheirKeysMouseButtonsAndHeldValues) {
    struct Step {
        const char* what;
        std::function<void(InputState&)> events;
        bool held, down, up;
        float axis;
    };
    const Step steps[] = {
        {"space", [](InputState& in) { in.SetKey("Space", true); }, true, true, false, 1},
        {"held", nullptr, true, false, false, 1},
        {"gamepad A beside it: no new press", [](InputState& in) { in.SetKey("Gamepad A", true); }, true, false, false,
         1},
        {"space lifts, A holds", [](InputState& in) { in.SetKey("Space", false); }, true, false, false, 1},
        {"A lifts", [](InputState& in) { in.SetKey("Gamepad A", false); }, false, false, true, 0},
        {"a timeline's axis value", [](InputState& in) { in.SetAxis("Jump", 1); }, true, true, false, 1},
        {"back to 0", [](InputState& in) { in.SetAxis("Jump", 0); }, false, false, true, 0},
        {"tapped within a frame: pressed now",
         [](InputState& in) {
             in.SetKey("Space", true);
             in.SetKey("Space", false);
         },
         true, true, false, 1},
        {"and released in the next frame", nullptr, false, false, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Frame(s.events);
        EXPECT_EQ(input.GetButton("Jump"), s.held);
        EXPECT_EQ(input.GetButtonDown("Jump"), s.down);
        EXPECT_EQ(input.GetButtonUp("Jump"), s.up);
        EXPECT_FLOAT_EQ(input.GetAxis("Jump"), s.axis);  // button axes reach their value within the frame
    }

    Frame([](InputState& in) { in.SetMouseButton(0, true); });
    EXPECT_TRUE(input.GetButtonDown("Fire1"));
    EXPECT_TRUE(input.GetMouseButtonDown(0));
    EXPECT_TRUE(input.GetKey("Mouse0"));
    EXPECT_FALSE(input.GetButton("Fire2"));
    Frame([](InputState& in) {
        in.SetMouseButton(0, false);
        in.SetMouseButton(7, true);  // no such button: ignored
    });
    EXPECT_TRUE(input.GetMouseButtonUp(0));
    EXPECT_TRUE(input.GetButtonUp("Fire1"));
    EXPECT_FALSE(input.GetMouseButton(7));
    EXPECT_FALSE(input.GetButton("NoSuchButton"));
}

TEST_F(InputFrames, MouseAxesAreThisFramesMovementScaled) {
    Frame([](InputState& in) {
        in.SetMousePosition(vec2(100, 200));
        in.AddMouseMotion(vec2(30, -10));
        in.AddMouseMotion(vec2(10, 0));
    });
    EXPECT_EQ(input.mousePosition(), vec2(100, 200));
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 4);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Mouse Y"), -1);
    Frame();
    EXPECT_FLOAT_EQ(input.GetAxis("Mouse X"), 0);  // no movement this frame
    EXPECT_EQ(input.mousePosition(), vec2(100, 200));
}

TEST_F(InputFrames, FingersGoThroughTheirPhasesWithDeltas) {
    struct Step {
        std::function<void(InputState&)> events;
        int count;
        TouchPhase phase;
        vec2 position, delta;
    };
    const Step steps[] = {
        {[](InputState& in) { in.SetTouch(3, TouchPhase::Began, vec2(100, 50)); },
         1,
         TouchPhase::Began,
         {100, 50},
         {0, 0}},
        {nullptr, 1, TouchPhase::Stationary, {100, 50}, {0, 0}},
        {[](InputState& in) {
             in.SetTouch(3, TouchPhase::Moved, vec2(110, 50));
             in.SetTouch(3, TouchPhase::Moved, vec2(130, 40));
         },
         1,
         TouchPhase::Moved,
         {130, 40},
         {30, -10}},
        {[](InputState& in) { in.SetTouch(3, TouchPhase::Ended, vec2(131, 40)); },
         1,
         TouchPhase::Ended,
         {131, 40},
         {1, 0}},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        Frame(steps[i].events);
        ASSERT_EQ(input.touchCount(), steps[i].count);
        const Touch& t = input.GetTouch(0);
        EXPECT_EQ(t.id, 3);
        EXPECT_EQ(t.phase, steps[i].phase);
        EXPECT_EQ(t.position, steps[i].position);
        EXPECT_EQ(t.deltaPosition, steps[i].delta);
    }
    Frame();
    EXPECT_EQ(input.touchCount(), 0);  // gone the frame after it lifted
    EXPECT_EQ(input.GetTouch(0).id, -1);
    EXPECT_EQ(input.GetTouch(-2).id, -1);
    Frame([](InputState& in) { in.SetTouch(-1, TouchPhase::Began, vec2(1, 1)); });  // refused
    EXPECT_EQ(input.touchCount(), 0);
}

// Several events of one key, button or finger within a frame reach the game one edge per frame, in
// the order they arrived; other keys and fingers are not held up by them.
TEST_F(InputFrames, EventsThatWouldShareAFrameKeepTheirOrderOneEdgePerFrame) {
    struct Seen {
        bool f2;           // F2 held
        int fingers;       // fingers reported
        TouchPhase phase;  // of finger 0
        vec2 position;     // of finger 0
        bool mouseHeld;    // left mouse button held
        vec2 mouse;        // mouse position
        bool finger1;      // finger 1 is down
    };
    auto frame1 = [](InputState& in) {
        in.SetKey("F2", true);
        in.SetKey("F2", false);
        in.SetTouch(0, TouchPhase::Began, vec2(10, 10));
        in.SetTouch(0, TouchPhase::Moved, vec2(30, 10));
        in.SetTouch(0, TouchPhase::Ended, vec2(40, 10));
        in.SetTouch(0, TouchPhase::Began, vec2(90, 90));  // the same finger id again
        in.SetMousePosition(vec2(5, 5));
        in.SetMouseButton(0, true);
        in.SetMouseButton(0, false);
        in.SetMousePosition(vec2(7, 7));                    // after the click: waits with it
        in.SetTouch(1, TouchPhase::Began, vec2(500, 500));  // another finger goes on at once
    };
    const Seen seen[] = {
        {true, 2, TouchPhase::Began, {10, 10}, true, {5, 5}, true},    // the presses
        {false, 2, TouchPhase::Ended, {40, 10}, false, {7, 7}, true},  // moved and lifted, click released
        {false, 2, TouchPhase::Began, {90, 90}, false, {7, 7}, true},  // down again
        {false, 2, TouchPhase::Stationary, {90, 90}, false, {7, 7}, true},
    };
    for (size_t i = 0; i < std::size(seen); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        Frame(i == 0 ? std::function<void(InputState&)>(frame1) : nullptr);
        const Seen& s = seen[i];
        EXPECT_EQ(input.GetKey("F2"), s.f2);
        ASSERT_EQ(input.touchCount(), s.fingers);
        const Touch* t = input.FindTouch(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->phase, s.phase);
        EXPECT_EQ(t->position, s.position);
        EXPECT_EQ(input.GetMouseButton(0), s.mouseHeld);
        EXPECT_EQ(input.mousePosition(), s.mouse);
        EXPECT_EQ(input.FindTouch(1) != nullptr, s.finger1);
    }
    EXPECT_EQ(input.waitingEventCount(), 0u);
    // The move arrived in the frame after the press, with its whole way as the delta.
    Frame([](InputState& in) {
        in.SetTouch(0, TouchPhase::Ended, vec2(90, 90));
        in.SetTouch(2, TouchPhase::Began, vec2(1, 1));
        in.SetTouch(2, TouchPhase::Moved, vec2(4, 5));
    });
    Frame();
    ASSERT_NE(input.FindTouch(2), nullptr);
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Moved);
    EXPECT_EQ(input.FindTouch(2)->deltaPosition, vec2(3, 4));
    EXPECT_EQ(input.FindTouch(0), nullptr);
}

TEST_F(InputFrames, WithMultiTouchOffOnlyTheFirstFingerIsReported) {
    input.SetMultiTouchEnabled(false);
    Frame([](InputState& in) {
        in.SetTouch(0, TouchPhase::Began, vec2(10, 10));
        in.SetTouch(1, TouchPhase::Began, vec2(20, 20));
    });
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, 0);
    EXPECT_EQ(input.GetTouch(1).id, -1);
    EXPECT_EQ(input.touches().size(), 2u);  // the full list still has both

    Frame([](InputState& in) { in.SetTouch(0, TouchPhase::Ended, vec2(10, 10)); });
    EXPECT_EQ(input.touchCount(), 1);  // the lift itself is reported
    Frame();
    EXPECT_EQ(input.touchCount(), 0);  // finger 1 went down beside it and stays unreported
    Frame([](InputState& in) { in.SetTouch(2, TouchPhase::Began, vec2(30, 30)); });
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).id, 2);

    input.SetMultiTouchEnabled(true);
    EXPECT_EQ(input.touchCount(), 2);
}

TEST_F(InputFrames, LosingFocusLetsGoOfEverything) {
    Frame([](InputState& in) {
        in.SetKey("W", true);
        in.SetMouseButton(1, true);
        in.SetTouch(0, TouchPhase::Began, vec2(5, 5));
    });
    Frame([](InputState& in) { in.ReleaseAll(); });
    EXPECT_FALSE(input.GetKey("W"));
    EXPECT_TRUE(input.GetKeyUp("W"));
    EXPECT_FALSE(input.GetMouseButton(1));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Vertical"), 0);

    // A tap that waits for its release when focus goes: released in the next frame, and what
    // waited behind it is dropped.
    Frame([](InputState& in) {
        in.SetKey("E", true);
        in.SetKey("E", false);
        in.SetKey("E", true);
        in.SetTouch(4, TouchPhase::Began, vec2(1, 1));
        in.SetTouch(4, TouchPhase::Ended, vec2(1, 1));
        in.SetTouch(4, TouchPhase::Began, vec2(2, 2));
        in.ReleaseAll();
    });
    EXPECT_TRUE(input.GetKey("E"));
    Frame();
    EXPECT_FALSE(input.GetKey("E"));
    EXPECT_TRUE(input.GetKeyUp("E"));
    ASSERT_NE(input.FindTouch(4), nullptr);
    EXPECT_EQ(input.FindTouch(4)->phase, TouchPhase::Ended);
    Frame();
    EXPECT_FALSE(input.GetKey("E"));
    EXPECT_EQ(input.FindTouch(4), nullptr);
    EXPECT_EQ(input.waitingEventCount(), 0u);
}

}  // namespace
}  // namespace kw
