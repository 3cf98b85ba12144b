// The controls as a scene file wires them, run headless by the keyway command with an input
// timeline: a finger walks through the joystick, key E holds the interaction flag through its
// virtual button, W walks through the desktop path, and the look sensitivity starts from the store.
#include <nlohmann/json.hpp>

#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

// The outputs are wired by id: the joystick and the look zone send to #player, while the
// interaction button sends to the ControlSetup on #canvas. Renaming an id or a method here cuts
// that path. The test's touch positions also rely on the sizes and anchored positions of the
// joystick's rectangles.
constexpr const char* kControlsScene = R"(
{"id": "player", "components": [{"type": "GroundworkInputs"}]},
{"id": "canvas", "name": "Controls",
 "components": [
   {"type": "RectTransform"}, {"type": "Canvas"},
   {"type": "ControlSetup", "MoveObject": "#move", "LookObject": "#look", "zoneLook": "#look",
    "InteractionButton": "#interact", "InteractionCraneButton": "#crane", "HoldObjectButton": "#hold"},
   {"type": "DesktopControls", "joystick": "#move", "lookZone": "#look"}],
 "children": [
   {"id": "move", "components": [
      {"type": "RectTransform", "sizeDelta": [600, 600], "anchoredPosition": [-660, -240]}, {"type": "Image"},
      {"type": "UIVirtualFreeJoystick", "baseRect": "#move", "containerRect": "#base", "handleRect": "#knob",
       "joystickOutputEvent": [{"target": "#player", "method": "MoveInput"}]}],
    "children": [{"id": "base", "components": [
        {"type": "RectTransform", "sizeDelta": [200, 200], "anchoredPosition": [-117, -73]}, {"type": "Image"}],
      "children": [{"id": "knob", "components": [{"type": "RectTransform", "sizeDelta": [80, 80]}, {"type": "Image"}]}]}]},
   {"id": "look", "components": [
      {"type": "RectTransform", "sizeDelta": [700, 900], "anchoredPosition": [560, 0]}, {"type": "Image"},
      {"type": "UIVirtualTouchZoneLook", "containerRect": "#look",
       "touchZoneOutputEvent": [{"target": "#player", "method": "LookInput"}]}]},
   {"id": "interact", "components": [
      {"type": "RectTransform", "sizeDelta": [120, 120], "anchoredPosition": [700, -400]}, {"type": "Image"},
      {"type": "UIVirtualButton", "buttonStateOutputEvent": [{"target": "#canvas", "method": "VirtualInteractionInput"}]}]},
   {"id": "crane", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "UIButton"}]},
   {"id": "hold", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}
)";

// Plays one timeline and reads the traced state frame by frame. The finger, key E and key W act in
// separate stretches of frames, so each check can be tied to a single input.
TEST(ControlsScene, FingersAndKeysDriveTheWiredInputStateThroughTheControls) {
    RegisterGameTypes();
    Sandbox box;
    box.Scene("scenes/a.json", kControlsScene);
    box.Scene("scenes/b.json", "");
    // Stored before the run starts, because the look multiplier is expected to be settled by the
    // first traced frame.
    box.File("settings.json", R"({"LookSensitivity": 12})");
    // The joystick's touch area is centred at canvas (-660, -240): screen (300, 300).
    fs::path timeline = box.File("input.json", R"({"events": [
        {"frame": 3, "touch": 0, "phase": "began", "pos": [400, 350]},
        {"frame": 4, "touch": 0, "phase": "moved", "pos": [440, 350]},
        {"frame": 6, "touch": 0, "phase": "ended", "pos": [440, 350]},
        {"frame": 8, "key": "E", "down": true},
        {"frame": 10, "key": "E", "down": false},
        {"frame": 12, "key": "W", "down": true}]})");
    // The last event is at frame 12, so 14 frames leave room to see its effect.
    RunResult r =
        box.Run({"--headless", "--scene-index", "0", "--frames", "14", "--input", timeline.string(), "--trace",
                 "GroundworkInputs.move", "--trace", "ControlSetup.InteractionButtonDown", "--trace",
                 "ControlSetup.zoneLook.magnitudeMultiplier", "--trace", "settings:LookSensitivity"});
    // Stops the test here on failure, since everything below parses the output of a run that
    // worked.
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> lines = Lines(r.out);
    // One line per frame is what the lookups below depend on.
    ASSERT_EQ(lines.size(), 14u) << r.out;
    // The values traced in the frame with this number.
    auto values = [&](int frame) {
        // Finds the line by its frame number and not by its position, so the checks can use the
        // same numbers as the timeline.
        for (const std::string& line : lines) {
            auto j = nlohmann::json::parse(line);
            if (j["frame"] == frame) return j["values"];
        }
        // A missing frame is recorded as a failure and a null value is returned. Reading a number
        // or a flag from that null then throws, which ends the test.
        ADD_FAILURE() << "no frame " << frame;
        return nlohmann::json();
    };
    // The move is traced as an array of two numbers, x first, then y.
    auto move = [&](int frame) {
        auto m = values(frame)["GroundworkInputs.move"];
        return vec2(m[0].get<float>(), m[1].get<float>());
    };

    EXPECT_EQ(values(1)["ControlSetup.zoneLook.magnitudeMultiplier"].get<float>(), 5.0f) << "12 is replaced by 5";
    // The store itself must hold the replaced value too, not just the look zone.
    EXPECT_EQ(values(1)["settings:LookSensitivity"].get<int>(), 5);
    EXPECT_EQ(move(3), vec2(0)) << "a press emits nothing";
    // The finger went from (400, 350) to (440, 350), so only x changes and y stays exactly 0.
    EXPECT_EQ(move(4), vec2(0.5f, 0)) << "40 units on a 200-unit base";
    // The output returns to zero in the same frame as the release, without waiting for another
    // movement.
    EXPECT_EQ(move(6), vec2(0)) << "released";
    // The frame before the key goes down, which shows that the flag does not start out set.
    EXPECT_FALSE(values(7)["ControlSetup.InteractionButtonDown"].get<bool>());
    EXPECT_TRUE(values(8)["ControlSetup.InteractionButtonDown"].get<bool>());
    // No event falls in this frame, so the flag must stay set for as long as the key is held.
    EXPECT_TRUE(values(9)["ControlSetup.InteractionButtonDown"].get<bool>());
    // The key comes up in frame 10, and the flag must drop in that same frame.
    EXPECT_FALSE(values(10)["ControlSetup.InteractionButtonDown"].get<bool>());
    // Still zero just before W is pressed, so the movement checked next cannot be left over from
    // the finger.
    EXPECT_EQ(move(11), vec2(0));
    EXPECT_EQ(move(12), vec2(0, 1)) << "W walks through the joystick's output";
}

}  // namespace
}  // namespace kw::apptest
