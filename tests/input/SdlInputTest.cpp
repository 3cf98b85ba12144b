// Translation of SDL events into the input state: keys by name, fingers into screen pixels with
// small ids, the mouse (and the mouse acting as a touch), gamepads, and the event queue itself.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "engine/input/InputState.h"
#include "engine/input/SdlInputSource.h"

namespace kw {
namespace {

// The event starts zeroed and only the scancode is filled in, with keysym.sym left at 0, so a name
// found for it has to come from the scancode, not from the layout's key code.
SDL_Event Key(SDL_Scancode code, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

// x and y are fractions of the window from its top left corner, as SDL reports fingers. The
// default device is any id other than SDL_MOUSE_TOUCHID, so these fingers count as real ones.
SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y, SDL_TouchID device = 7) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = finger;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// x and y are window pixels counted from the top. A `which` of SDL_TOUCH_MOUSEID marks an event
// SDL made from a finger.
SDL_Event MouseButton(bool down, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.which = which;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// Position and movement are separate fields in SDL, so a test can give a dx and dy that do not
// follow from the last position.
SDL_Event MouseMotion(int x, int y, int dx, int dy, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}

// Events go straight to Handle, so SDL's queue is not used, and BeginFrame stands in for the frame
// loop: it ends the edges of the frame before.
TEST(InputSdl, KeysTakeTheirNamesAndRepeatsAreDropped) {
    struct Case {
        SDL_Scancode code;
        const char* name;
    };
    // Letters, digits and function keys read as in SDL, but others do not: SDL's own names are
    // "Up", "Left Shift" and "Keypad 0", with spaces.
    const Case cases[] = {
        {SDL_SCANCODE_E, "E"},
        {SDL_SCANCODE_W, "W"},
        {SDL_SCANCODE_A, "A"},
        {SDL_SCANCODE_S, "S"},
        {SDL_SCANCODE_D, "D"},
        {SDL_SCANCODE_Z, "Z"},
        {SDL_SCANCODE_F2, "F2"},
        {SDL_SCANCODE_F12, "F12"},
        {SDL_SCANCODE_ESCAPE, "Escape"},
        {SDL_SCANCODE_SPACE, "Space"},
        {SDL_SCANCODE_1, "1"},
        {SDL_SCANCODE_0, "0"},
        {SDL_SCANCODE_UP, "UpArrow"},
        {SDL_SCANCODE_LSHIFT, "LeftShift"},
        {SDL_SCANCODE_RCTRL, "RightControl"},
        {SDL_SCANCODE_KP_0, "Keypad0"},
        {SDL_SCANCODE_RETURN, "Return"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SdlInputSource source;
        InputState input;
        source.Handle(Key(c.code, true), input);
        EXPECT_TRUE(input.GetKeyDown(c.name));
        EXPECT_TRUE(input.GetKey(c.name));
        // Without this the first press would still read as down, and the check after the repeat
        // could not tell a dropped repeat from a new press.
        input.BeginFrame();
        source.Handle(Key(c.code, true, true), input);  // the keyboard's auto-repeat
        EXPECT_FALSE(input.GetKeyDown(c.name));
        // The press belongs to the frame before, so this release shows at once; in the same frame
        // as the press it would wait for the next one.
        source.Handle(Key(c.code, false), input);
        EXPECT_TRUE(input.GetKeyUp(c.name));
    }
    SdlInputSource source;
    InputState input;
    source.Handle(Key(SDL_Scancode(SDL_NUM_SCANCODES - 1), true), input);  // no name: nothing happens
    // A named key after the nameless one shows that handling goes on. The raw axis follows the key
    // directly, with no smoothing step run here.
    source.Handle(Key(SDL_SCANCODE_D, true), input);
    EXPECT_FALSE(input.GetKey(""));
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1);
}

TEST(InputSdl, FingersBecomeScreenPixelsFromTheBottomLeftWithSmallIds) {
    struct Case {
        vec2 screen;
        float x, y;
        vec2 expected;
    };
    // Pixels are x * width and (1 - y) * height: 0.25 of 1920 is 480, and 0.75 of 1080 is 810. The
    // last two cases pin the corners, bottom left at (0, 0) and top right at the full size.
    const Case cases[] = {
        {{1920, 1080}, 0.25f, 0.25f, {480, 810}},
        {{1280, 720}, 0.25f, 0.25f, {320, 540}},
        {{1280, 720}, 0.0f, 1.0f, {0, 0}},
        {{1280, 720}, 1.0f, 0.0f, {1280, 720}},
    };
    for (const Case& c : cases) {
        SdlInputSource source;
        InputState input;
        input.SetScreenSize(c.screen);
        source.Handle(Finger(SDL_FINGERDOWN, 123456789, c.x, c.y), input);
        ASSERT_EQ(input.touchCount(), 1);
        EXPECT_EQ(input.GetTouch(0).id, 0);
        EXPECT_EQ(input.GetTouch(0).position, c.expected);
    }

    SdlInputSource source;
    InputState input;
    // Ids go by arrival, not by SDL's number: finger 900 becomes 0 and finger 42 becomes 1. No
    // screen size is set, so the pixels below rest on the default of 1920 x 1080.
    source.Handle(Finger(SDL_FINGERDOWN, 900, 0.5f, 0.5f), input);
    source.Handle(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f), input);
    EXPECT_NE(input.FindTouch(0), nullptr);
    ASSERT_NE(input.FindTouch(1), nullptr);
    input.BeginFrame();
    source.Handle(Finger(SDL_FINGERMOTION, 42, 0.2f, 0.1f), input);
    EXPECT_EQ(input.FindTouch(1)->phase, TouchPhase::Moved);
    // From 0.1 to 0.2 of a width of 1920 is 192 pixels.
    EXPECT_EQ(input.FindTouch(1)->deltaPosition, vec2(192, 0));
    source.Handle(Finger(SDL_FINGERUP, 900, 0.5f, 0.5f), input);
    EXPECT_EQ(input.FindTouch(0)->phase, TouchPhase::Ended);
    // A finger going down in the frame another lifted does not take the lifted one's id...
    source.Handle(Finger(SDL_FINGERDOWN, 77, 0.9f, 0.9f), input);
    // Id 0 is still listed as Ended and id 1 is held, so finger 77 gets 2.
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Began);
    input.BeginFrame();
    // ...but once the lift has been seen, the lowest id is free again.
    source.Handle(Finger(SDL_FINGERDOWN, 78, 0.9f, 0.9f), input);
    EXPECT_EQ(input.FindTouch(0)->phase, TouchPhase::Began);
    // The lift of a finger never seen, and broken coordinates, change nothing.
    source.Handle(Finger(SDL_FINGERUP, 5555, 0.5f, 0.5f), input);
    source.Handle(Finger(SDL_FINGERMOTION, 42, NAN, 0.5f), input);
    // Ids 0, 1 and 2 are now fingers 78, 42 and 77.
    EXPECT_EQ(input.touches().size(), 3u);
    // Still the place of the last good motion: 0.2 * 1920 = 384 and 0.9 * 1080 = 972. The refused
    // event's valid y of 0.5 is not taken either; it would have given 540.
    EXPECT_EQ(input.FindTouch(1)->position, vec2(384, 972));

    // A tap within one frame lifts in the next, and its id stays taken until the lift is seen.
    input.BeginFrame();
    // Ids 0 to 2 are taken, so this finger gets 3. Its lift waits for the next frame, while finger
    // 77, down since an earlier frame, lifts in this one.
    source.Handle(Finger(SDL_FINGERDOWN, 500, 0.5f, 0.5f), input);
    source.Handle(Finger(SDL_FINGERUP, 500, 0.5f, 0.5f), input);
    source.Handle(Finger(SDL_FINGERUP, 77, 0.9f, 0.9f), input);
    input.BeginFrame();
    source.Handle(Finger(SDL_FINGERDOWN, 501, 0.5f, 0.5f), input);
    ASSERT_NE(input.FindTouch(3), nullptr);
    EXPECT_EQ(input.FindTouch(3)->phase, TouchPhase::Ended);
    ASSERT_NE(input.FindTouch(2), nullptr) << "the id lifted last frame is free, the tap's is not";
    EXPECT_EQ(input.FindTouch(2)->phase, TouchPhase::Began);
}

TEST(InputSdl, TheMouseCountsFromTheBottomLeftAndItsTouchEchoesAreDropped) {
    SdlInputSource source(SdlInputSource::Options{.mouseAsTouch = false});
    // Building the source sets the hint, which holds for the whole process, so each test checks it
    // right after making its own source.
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "0");
    InputState input;
    input.SetScreenSize(vec2(1280, 720));
    source.Handle(MouseMotion(100, 20, 5, -3), input);
    EXPECT_TRUE(input.mousePresent());
    EXPECT_FALSE(input.mouseActsAsTouch());
    // 720 - 20 = 700.
    EXPECT_EQ(input.mousePosition(), vec2(100, 700));
    EXPECT_EQ(input.mouseDelta(), vec2(5, 3));  // y up
    // SDL numbers the right button 3 and the input state numbers it 1, so the translation is not a
    // plain minus one.
    source.Handle(MouseButton(true, SDL_BUTTON_RIGHT, 110, 20), input);
    EXPECT_TRUE(input.GetMouseButtonDown(1));
    EXPECT_TRUE(input.GetButton("Fire2"));
    source.Handle(MouseButton(true, SDL_BUTTON_LEFT, 120, 20), input);
    EXPECT_TRUE(input.GetMouseButton(0));
    // A button event carries a position too: x went from 110 to 120 with no motion event between.
    EXPECT_EQ(input.mousePosition(), vec2(120, 700));

    // Mouse events SDL makes from fingers are dropped: the fingers speak for themselves.
    source.Handle(MouseMotion(600, 600, 500, 500, SDL_TOUCH_MOUSEID), input);
    // Had these two been taken, the pointer would be at (600, 120) and the left button up.
    source.Handle(MouseButton(false, SDL_BUTTON_LEFT, 600, 600, SDL_TOUCH_MOUSEID), input);
    EXPECT_EQ(input.mousePosition(), vec2(120, 700));
    EXPECT_TRUE(input.GetMouseButton(0));
}

TEST(InputSdl, TheMouseActsAsATouchThroughSdlsMouseTouchEvents) {
    SdlInputSource source;  // desktop default
    EXPECT_STREQ(SDL_GetHint(SDL_HINT_MOUSE_TOUCH_EVENTS), "1");
    InputState input;
    input.SetScreenSize(vec2(1920, 1080));
    // With the hint, a left click arrives twice: as itself and as a finger of SDL's mouse device.
    source.Handle(MouseButton(true, SDL_BUTTON_LEFT, 960, 270), input);
    // The same point as the click in the finger's units: 0.5 * 1920 = 960 and 0.75 * 1080 = 810,
    // so touch and mouse must agree below.
    source.Handle(Finger(SDL_FINGERDOWN, 0, 0.5f, 0.25f, SDL_MOUSE_TOUCHID), input);
    EXPECT_TRUE(input.mouseActsAsTouch());  // so the event system leaves the mouse pointer out
    EXPECT_TRUE(input.GetMouseButton(0));
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.GetTouch(0).position, vec2(960, 810));
    EXPECT_EQ(input.mousePosition(), vec2(960, 810));
    input.BeginFrame();
    source.Handle(Finger(SDL_FINGERMOTION, 0, 0.75f, 0.25f, SDL_MOUSE_TOUCHID), input);
    // The finger went down in an earlier frame, so the move and the lift share this one: the phase
    // is Ended and the delta keeps the whole way, 0.25 * 1920 = 480.
    source.Handle(Finger(SDL_FINGERUP, 0, 0.75f, 0.25f, SDL_MOUSE_TOUCHID), input);
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(input.GetTouch(0).deltaPosition, vec2(480, 0));
}

TEST(InputSdl, GamepadSticksAndButtonsDriveTheMovementAxesAndJump) {
    SdlInputSource source;
    InputState input;
    auto axis = [&](SDL_GameControllerAxis a, Sint16 v) {
        SDL_Event e{};
        e.type = SDL_CONTROLLERAXISMOTION;
        e.caxis.axis = Uint8(a);
        e.caxis.value = v;
        source.Handle(e, input);
    };
    auto button = [&](SDL_GameControllerButton b, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
        e.cbutton.button = Uint8(b);
        source.Handle(e, input);
    };
    struct Case {
        Sint16 value;
        float expected;
    };
    // Small values read 0 and the rest is stretched to reach 1: 19660 is just under 0.6 of the
    // range and reads 0.5, which fits (0.6 - 0.2) / (1 - 0.2). The tolerance covers the rounding.
    const Case cases[] = {{0, 0}, {3000, 0}, {-6000, 0}, {32767, 1}, {-32768, -1}, {19660, 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // All cases share one input state with no BeginFrame between them: a stick value replaces
        // the last at once and does not wait as a key edge does.
        axis(SDL_CONTROLLER_AXIS_LEFTX, c.value);
        EXPECT_NEAR(input.GetAxisRaw("Horizontal"), c.expected, 1e-3f);
    }
    axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL's stick y points down
    // The smoothed axis can be read without an InputSystem because held axis values pass
    // unsmoothed.
    EXPECT_NEAR(input.GetAxis("Vertical"), 1, 1e-3f);

    button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_TRUE(input.GetButtonDown("Jump"));
    EXPECT_TRUE(input.GetKey("Gamepad A"));
    button(SDL_CONTROLLER_BUTTON_A, false);  // released in the next frame: one edge a frame
    EXPECT_TRUE(input.GetButton("Jump"));
    input.BeginFrame();
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    // The last case left the stick at 0.5; centring it leaves the D-pad as the one source of the
    // -1.
    axis(SDL_CONTROLLER_AXIS_LEFTX, 0);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), -1);
    EXPECT_FALSE(input.GetButton("Jump"));
    EXPECT_TRUE(input.GetButtonUp("Jump"));
}

TEST(InputSdl, LosingFocusReleasesKeysAndTellsTheListener) {
    SdlInputSource source;
    InputState input;
    std::vector<bool> focus;
    // Keeping the reports in order lets the comparison below catch a missing, doubled or swapped
    // call.
    source.onFocus = [&](bool f) { focus.push_back(f); };
    source.Handle(Key(SDL_SCANCODE_W, true), input);
    source.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f), input);
    input.BeginFrame();  // held since the last frame
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    // No key-up or finger-up event is sent, so the releases checked next come from the focus event
    // alone.
    source.Handle(e, input);
    EXPECT_FALSE(input.GetKey("W"));
    EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    source.Handle(e, input);
    EXPECT_EQ(focus, (std::vector<bool>{false, true}));

    e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    e.window.data1 = 1280;
    e.window.data2 = 720;
    source.Handle(e, input);
    EXPECT_EQ(input.screenSize(), vec2(1280, 720));
    e.window.data1 = 0;  // a minimised window's report keeps the last size
    // The height is still 720 here, so one zero side is enough for the report to be ignored.
    source.Handle(e, input);
    EXPECT_EQ(input.screenSize(), vec2(1280, 720));

    // SDL_Event is a union; starting afresh keeps the window fields out of the quit event.
    e = SDL_Event{};
    e.type = SDL_QUIT;
    EXPECT_FALSE(source.quitRequested());
    source.Handle(e, input);
    EXPECT_TRUE(source.quitRequested());
}

TEST(InputSdl, PollDrainsEventsPushedOntoSdlsQueue) {
    // The dummy driver needs no display; the final 0 keeps a driver that the environment already
    // names.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    {
        // The block destroys the source before SDL_Quit runs.
        SdlInputSource source;
        InputState input;
        SDL_Event key = Key(SDL_SCANCODE_E, true);
        SDL_Event finger = Finger(SDL_FINGERDOWN, 11, 0.5f, 0.5f);
        // SDL_PushEvent copies the event and returns 1 when it was queued; 0 means a filter
        // dropped it, and a negative value is an error.
        ASSERT_EQ(SDL_PushEvent(&key), 1);
        ASSERT_EQ(SDL_PushEvent(&finger), 1);
        source.Poll(input);
        EXPECT_TRUE(input.GetKeyDown("E"));
        ASSERT_EQ(input.touchCount(), 1);
        // The centre of the default 1920 x 1080 screen.
        EXPECT_EQ(input.GetTouch(0).position, vec2(960, 540));
        SDL_Event none;
        EXPECT_EQ(SDL_PollEvent(&none), 0);  // nothing left behind
    }
    SDL_Quit();
}

}  // namespace
}  // namespace kw
