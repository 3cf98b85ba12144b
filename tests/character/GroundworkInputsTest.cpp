// The input state: its operations by name as scene-wired events call them, and the cursor lock on
// focus changes.
#include <gtest/gtest.h>

#include "game/character/UICanvasControllerInput.h"
#include "tests/character/ThirdPersonControllerScene.h"

namespace kw {
namespace {

using test::kFrame;

// Finds T's operation in the type registry by name. A missing name records a failure but does not
// stop the test, so the function must still return a valid reference and falls back to an empty
// MethodInfo.
template <class T = GroundworkInputs>
const MethodInfo& Operation(const char* name) {
    const TypeInfo& type = Registry::Get().Of<T>();
    const MethodInfo* m = type.FindMethod(name);
    EXPECT_NE(m, nullptr) << name;
    // Static because the function returns a reference, which would dangle if it named a local.
    // There is one such object per T.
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
    // The argument's type is checked against the operation: a bool is not turned into a vec2, and
    // CallMethod reports the mismatch by returning false.
    EXPECT_FALSE(CallMethod(in, Operation("MoveInput"), Value(true), &error)) << "a bool is no walk vector";
}

TEST(UICanvasControllerInputRelay, ForwardsEachControlUnchangedAndNothingWhileUnset) {
    test::PhysicsScene s;
    GroundworkInputs& in = s.world.CreateObject("Player").AddComponent<GroundworkInputs>();
    auto& relay = s.world.CreateObject("Controls").AddComponent<UICanvasControllerInput>();
    std::string error;
    // The input component already exists, but relay.inputs has not been assigned. The call itself
    // must succeed, and the relay must not search the world for a target.
    ASSERT_TRUE(CallMethod(relay, Operation<UICanvasControllerInput>("VirtualMoveInput"), Value(vec2(1, 0)), &error))
        << error;
    EXPECT_EQ(in.move, vec2(0, 0)) << "an unset relay feeds nothing";

    relay.inputs = &in;
    ASSERT_TRUE(
        CallMethod(relay, Operation<UICanvasControllerInput>("VirtualMoveInput"), Value(vec2(0.5f, -2)), &error))
        << error;
    ASSERT_TRUE(CallMethod(relay, Operation<UICanvasControllerInput>("VirtualLookInput"), Value(vec2(12, 3)), &error))
        << error;
    ASSERT_TRUE(CallMethod(relay, Operation<UICanvasControllerInput>("VirtualJumpInput"), Value(true), &error))
        << error;
    ASSERT_TRUE(CallMethod(relay, Operation<UICanvasControllerInput>("VirtualSprintInput"), Value(true), &error))
        << error;
    EXPECT_EQ(in.move, vec2(0.5f, -2));
    EXPECT_EQ(in.look, vec2(12, 3));
    EXPECT_TRUE(in.jump);
    EXPECT_TRUE(in.sprint);
}

TEST(GroundworkInputsCursor, FocusChangesApplyTheConfiguredLock) {
    struct Row {
        bool cursorLocked, focused;
        CursorLockMode mode;
    };
    // The expected mode follows cursorLocked alone. Losing focus with the lock configured still
    // gives Locked, and gaining focus without it gives None.
    for (const Row& r : {Row{true, true, CursorLockMode::Locked}, Row{true, false, CursorLockMode::Locked},
                         Row{false, true, CursorLockMode::None}, Row{false, false, CursorLockMode::None}}) {
        test::PhysicsScene s;
        s.world.SetService<InputState>(&s.input);
        // Starts from the opposite of the expected mode, so a row passes only if something writes
        // the lock. With cursorLocked true the cursor begins at None and must end at Locked.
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
    // No frame is run here: the call must reach the InputState service registered on the world at
    // once, without waiting for an update or a focus event.
    in.SetCursorState(true);
    EXPECT_EQ(s.input.cursorLockState(), CursorLockMode::Locked);
    in.SetCursorState(false);
    EXPECT_EQ(s.input.cursorLockState(), CursorLockMode::None);
}

}  // namespace
}  // namespace kw
