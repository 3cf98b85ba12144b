// The input state: its operations by name as scene-wired events call them, the cursor lock on
// focus changes, and the keyboard-and-mouse path that writes it on desktops.
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "game/character/KeyboardMouseInput.h"
#include "tests/character/ThirdPersonControllerScene.h"

namespace kw {
namespace {

using test::kFrame;

const MethodInfo& Operation(const char* name) {
    const TypeInfo& type = Registry::Get().Of<GroundworkInputs>();
    const MethodInfo* m = type.FindMethod(name);
    EXPECT_NE(m, nullptr) << name;
    static MethodInfo none;
    return m ? *m : none;
}

TEST(GroundworkInputsOperations, EventsStoreTheirValuesUnchanged) {
    test::PhysicsScene s;
    GroundworkInputs& in = s.world.CreateObject("Player").AddComponent<GroundworkInputs>();
    std::string error;
    ASSERT_TRUE(CallMethod(in, Operation("MoveInput"), Value(vec2(0.25f, -3)), &error)) << error;
    ASSERT_TRUE(CallMethod(in, Operation("LookInput"), Value(vec2(40, -7)), &error)) << error;
    ASSERT_TRUE(CallMethod(in, Operation("JumpInput"), Value(true), &error)) << error;
    ASSERT_TRUE(CallMethod(in, Operation("SprintInput"), Value(true), &error)) << error;
    EXPECT_EQ(in.move, vec2(0.25f, -3)) << "not limited or normalised";
    EXPECT_EQ(in.look, vec2(40, -7));
    EXPECT_TRUE(in.jump);
    EXPECT_TRUE(in.sprint);
    ASSERT_TRUE(CallMethod(in, Operation("JumpInput"), Value(false), &error)) << error;
    EXPECT_FALSE(in.jump);
    EXPECT_FALSE(CallMethod(in, Operation("MoveInput"), Value(true), &error)) << "a bool is no walk vector";
}

TEST(GroundworkInputsCursor, FocusChangesApplyTheConfiguredLock) {
    struct Row {
        bool cursorLocked, focused;
        CursorLockMode mode;
    };
    for (const Row& r : {Row{true, true, CursorLockMode::Locked}, Row{true, false, CursorLockMode::Locked},
                         Row{false, true, CursorLockMode::None}, Row{false, false, CursorLockMode::None}}) {
        test::PhysicsScene s;
        s.world.SetService<InputState>(&s.input);
        s.input.SetCursorLockState(r.cursorLocked ? CursorLockMode::None : CursorLockMode::Locked);
        GroundworkInputs& in = s.world.CreateObject("Player").AddComponent<GroundworkInputs>();
        in.cursorLocked = r.cursorLocked;
        s.Steps(1);
        s.world.SendApplicationFocus(r.focused);
        EXPECT_EQ(s.input.cursorLockState(), r.mode) << r.cursorLocked << " " << r.focused;
    }
}

TEST(GroundworkInputsCursor, SetCursorStateLocksAndFrees) {
    test::PhysicsScene s;
    s.world.SetService<InputState>(&s.input);
    GroundworkInputs& in = s.world.CreateObject("Player").AddComponent<GroundworkInputs>();
    in.SetCursorState(true);
    EXPECT_EQ(s.input.cursorLockState(), CursorLockMode::Locked);
    in.SetCursorState(false);
    EXPECT_EQ(s.input.cursorLockState(), CursorLockMode::None);
}

// ---- keyboard and mouse

struct DesktopScene : test::PlayerScene {
    InputSystem inputSystem{input};
    KeyboardMouseInput& desktop = player.AddComponent<KeyboardMouseInput>();
    DesktopScene() {
        world.SetService<InputState>(&input);
        loop.inputHooks.push_back([this] { inputSystem.Update(world.time().unscaledDeltaTime()); });
    }
};

TEST(KeyboardMouseInputWalk, AxesRampToAUnitWalkVectorAndBack) {
    DesktopScene s;
    s.Frames(1);
    s.input.SetKey("W", true);
    s.Frames(1);
    EXPECT_NEAR(s.inputs.move.y, 3 * kFrame, 1e-4f) << "the axis is smoothed at 3 per second";
    s.Frames(20);
    EXPECT_EQ(s.inputs.move, vec2(0, 1));
    s.input.SetKey("D", true);
    s.Frames(20);
    EXPECT_NEAR(s.inputs.move.x, 0.7071f, 1e-3f);
    EXPECT_NEAR(s.inputs.move.y, 0.7071f, 1e-3f);
    s.input.SetKey("W", false);
    s.input.SetKey("D", false);
    s.Frames(20);
    EXPECT_EQ(s.inputs.move, vec2(0, 0));
    EXPECT_EQ(s.controller.targetSpeed, 0.0f);
}

TEST(KeyboardMouseInputWalk, AnIdleKeyboardLeavesTheTouchControlsAlone) {
    DesktopScene s;
    s.Frames(2);
    s.inputs.MoveInput(vec2(0.3f, 0.4f));  // the joystick, through the relay
    s.inputs.JumpInput(true);
    s.inputs.LookInput(vec2(12, 0));
    s.Frames(5);
    EXPECT_EQ(s.inputs.move, vec2(0.3f, 0.4f));
    EXPECT_EQ(s.inputs.look, vec2(12, 0));
    EXPECT_TRUE(s.inputs.jump);
}

TEST(KeyboardMouseInputButtons, JumpAndSprintFollowTheirKeys) {
    DesktopScene s;
    s.Frames(1);
    s.input.SetKey("Space", true);
    s.input.SetKey("LeftShift", true);
    s.Frames(1);
    EXPECT_TRUE(s.inputs.jump);
    EXPECT_TRUE(s.inputs.sprint);
    s.input.SetKey("Space", false);
    s.input.SetKey("LeftShift", false);
    s.Frames(1);
    EXPECT_FALSE(s.inputs.jump);
    EXPECT_FALSE(s.inputs.sprint);
}

TEST(KeyboardMouseInputLook, MouseTurnsTheOrbitByItsDegreesPerUnitWhateverTheFrameTime) {
    for (float dt : {kFrame, 1.0f / 60, 1.0f / 144}) {
        DesktopScene s;
        s.Steps(1);
        s.input.SetCursorLockState(CursorLockMode::Locked);
        s.input.SetAxis("Mouse X", 1.5f);  // 15 pixels a frame
        s.input.SetAxis("Mouse Y", 0.5f);  // 5 pixels up a frame
        s.controller._gimbalTargetPitch = 20;
        float yaw = s.controller._gimbalTargetYaw;
        s.loop.RunFrame(dt);
        EXPECT_NEAR(s.controller._gimbalTargetYaw - yaw, 1.5f * s.desktop.mouseDegreesPerUnit, 1e-3f) << dt;
        EXPECT_NEAR(s.controller._gimbalTargetPitch, 20 - 0.5f * s.desktop.mouseDegreesPerUnit, 1e-3f)
            << "moving the mouse up looks up";
        s.input.SetAxis("Mouse X", 0);
        s.input.SetAxis("Mouse Y", 0);
        s.loop.RunFrame(dt);
        EXPECT_EQ(s.inputs.look, vec2(0, 0)) << "the look stops with the mouse";
    }
}

TEST(KeyboardMouseInputLook, AFreeCursorLooksOnlyWhileTheLookButtonIsHeld) {
    DesktopScene s;
    s.Frames(1);
    s.input.SetCursorLockState(CursorLockMode::None);
    s.input.SetAxis("Mouse X", 1);
    s.Frames(2);
    EXPECT_EQ(s.inputs.look, vec2(0, 0));
    s.input.SetKey("Mouse1", true);
    s.Frames(1);
    EXPECT_NEAR(s.inputs.look.x, s.desktop.mouseDegreesPerUnit / kFrame, 1e-3f);
    s.desktop.invertMouseY = true;
    s.input.SetAxis("Mouse Y", 1);
    s.Frames(1);
    EXPECT_GT(s.inputs.look.y, 0.0f);
    // Paused: no look at all (there is no frame time to spread it over).
    s.world.time().SetTimeScale(0);
    s.Frames(1);
    EXPECT_EQ(s.inputs.look, vec2(0, 0));
}

TEST(KeyboardMouseInputSetup, WithoutAnInputStateItReportsAndStops) {
    test::PhysicsScene s;
    auto& desktop = s.world.CreateObject("Lone").AddComponent<KeyboardMouseInput>();
    s.Steps(2);
    EXPECT_TRUE(s.log.HasError({"/Lone", "inputs", "GroundworkInputs"}));
    EXPECT_FALSE(desktop.enabled());
}

}  // namespace
}  // namespace kw
