// Controller, override and clip files that cannot be loaded: each error names the file and the key,
// and a scene naming such a controller reports it at the scene's object and field.
#include <gtest/gtest.h>

#include "engine/animation/StateBehaviour.h"
#include "engine/scene/SceneManager.h"
#include "tests/animation/AnimationTestSupport.h"

namespace kw {
namespace {

using test::ControllerFile;

// Feeds the controller, override and clip loaders broken text and checks the error text that comes
// back. BadFiles pairs each broken text with the key and message part expected, and the first test
// writes the texts one after another to the same path in a temporary content folder, beside a few
// helper files they refer to. The second test loads clip files directly, and the third goes
// through SceneManager, where an error has to carry both the scene's location and the controller's
// own. Counter and Plain give the table one state behaviour with a setting and one without, and
// must be registered before a controller that names them is loaded.
class Counter : public StateBehaviour {
public:
    // Set from the "count" key of a behaviour entry; the row that gives it the text "three"
    // expects the load to stop with "expected an integer".
    int count = 0;
    // Tells the loader which keys a behaviour entry may carry and which member each one fills.
    // Because "count" is listed here, a bad value fails on its type, while the same key on Plain
    // fails as unknown.
    template <class V>
    void Fields(V& v) {
        v("count", count);
    }
};

// Declares no Fields of its own, so {"type": "Plain", "count": 1} has to be refused for the key
// itself and not for its value.
class Plain : public StateBehaviour {};

// A well-formed clip with a single key, spliced as a JSON object into each text WithStates builds.
// It has to stay loadable, or those rows could report a clip error in place of the one they
// expect.
const char* kIdleClip = R"({"curves": [{"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]]]}]})";

// A controller with a bool "play", a float "Speed", an int "Mode", a trigger "Jump", a clip "Idle" and
// the given states.
std::string WithStates(const std::string& states) {
    // The argument goes in as raw JSON, brackets included, with no escaping. Rows lean on the
    // declared types: "Greater" fails on "play" because it is a bool, 1.5 fails on "Mode" because
    // it is an int, and "Mode" fails as a speed parameter for the same reason.
    return ControllerFile(R"("parameters": [{"name": "play", "type": "bool"}, {"name": "Speed", "type": "float"},
                                            {"name": "Mode", "type": "int"}, {"name": "Jump", "type": "trigger"}],
                             "clips": {"Idle": )" +
                          std::string(kIdleClip) + R"(},
                             "states": )" +
                          states);
}

// One row of the table. The key and the message are looked for separately inside the error, so the
// wording between them may change without touching the rows.
struct BadFile {
    // Printed by SCOPED_TRACE with a failure, which is how a failing row is told from its
    // neighbours, as they share one file name.
    const char* what;
    // The whole content of the file, format key included where the row has one.
    std::string text;
    // Written as the loader prints it: dots between members, zero-based indexes in brackets.
    // "states[2].transitions[0].to" is the target of the first transition of the third state. The
    // test adds the closing quote and colon, so a shortened path doesn't match.
    std::string key;      // empty: the message names no key
    std::string message;  // a part of the message
};

// Some rows depend on files the first test writes: "good.json", "clips/ok.json" and
// "clips/broken.json" must exist, while "nothing.json" and "clips/none.json" must not. The last
// row names "bad.json", the very file it is written to, which is what closes the loop. In the
// two-layer row, state A exists in layer 0, yet a transition in layer 1 can't reach it, because
// targets are looked up within their own layer.
std::vector<BadFile> BadFiles() {
    // The number rows sit at different limits. 18446744073709551615 is the largest unsigned 64-bit
    // value, so it doesn't fit a signed 64-bit integer either; -2147483649 fits 64 bits but lies
    // one below the 32-bit minimum. -1e39 fits a double but is beyond a float, whose largest
    // magnitude is about 3.4e38, and the message shows it as -1e+39, the parsed number printed
    // again. In the row with two children at one point, "Speed" serves both axes without
    // complaint; the repeated position is the fault.
    return {
        {"not JSON", "{\"format\": ", "", "not valid JSON"},
        {"not an object", "[1, 2]", "", "expected an object"},
        {"no format", R"({"states": [{"name": "A"}]})", "", "needs \"format\""},
        {"unknown format", R"({"format": "keyway-animator/9", "states": [{"name": "A"}]})", "format", "is not"},
        {"unknown top key", ControllerFile(R"("states": [{"name": "A"}], "stats": [])"), "stats", "unknown key"},
        {"no states", ControllerFile(R"("parameters": [])"), "", "needs \"states\""},
        {"both forms", ControllerFile(R"("states": [{"name": "A"}], "layers": [{"states": [{"name": "A"}]}])"),
         "layers", "not both"},
        {"transition to a missing state", WithStates(R"([{"name": "Idle"}, {"name": "Run"},
                       {"name": "Fall", "transitions": [{"to": "Jmp", "conditions": [{"parameter": "play", "mode": "If"}]}]}])"),
         "states[2].transitions[0].to", "no state 'Jmp'"},
        {"transition to a missing state in a layer", ControllerFile(R"("layers": [{"states": [{"name": "A"}]},
                                      {"name": "Top", "states": [{"name": "B", "transitions": [{"to": "A", "exitTime": 1}]}]}])"),
         "layers[1].states[0].transitions[0].to", "no state 'A'"},
        {"unknown parameter in a condition",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "Jmup", "mode": "If"}]}]}])"),
         "states[0].transitions[0].conditions[0].parameter", "no parameter 'Jmup'"},
        {"unknown parameter in a blend",
         WithStates(
             R"([{"name": "A", "motion": {"type": "blend1d", "parameter": "Sped", "children": [{"clip": "Idle", "threshold": 0}]}}])"),
         "states[0].motion.parameter", "no parameter 'Sped'"},
        {"bool parameter in a 2D blend",
         WithStates(R"([{"name": "A", "motion": {"type": "blend2d", "parameters": ["Speed", "play"],
                        "children": [{"clip": "Idle", "position": [0, 0]}]}}])"),
         "states[0].motion.parameters[1]", "parameter 'play' is a bool"},
        {"two blend children at one point",
         WithStates(R"([{"name": "A", "motion": {"type": "blend2d", "parameters": ["Speed", "Speed"],
                        "children": [{"clip": "Idle", "position": [0, 1]}, {"clip": "Idle", "position": [0, 1]}]}}])"),
         "states[0].motion.children[1].position", "same position"},
        {"unknown blend type", WithStates(R"([{"name": "A", "motion": {"type": "blend3d"}}])"), "states[0].motion.type",
         "is not one of blend1d, blend2d"},
        {"unknown clip", WithStates(R"([{"name": "A", "motion": "Walk"}])"), "states[0].motion", "no clip 'Walk'"},
        {"unknown clip in a blend",
         WithStates(
             R"([{"name": "A", "motion": {"type": "blend1d", "parameter": "Speed", "children": [{"clip": "Run", "threshold": 0}]}}])"),
         "states[0].motion.children[0].clip", "no clip 'Run'"},
        {"unknown speed parameter", WithStates(R"([{"name": "A", "speedParameter": "Mode"}])"),
         "states[0].speedParameter", "parameter 'Mode' is an int"},
        {"unknown behaviour", WithStates(R"([{"name": "A", "behaviours": [{"type": "SetFalse"}]}])"),
         "states[0].behaviours[0].type", "no state behaviour 'SetFalse'"},
        {"behaviour setting of the wrong type",
         WithStates(R"([{"name": "A", "behaviours": [{"type": "Counter", "count": "three"}]}])"),
         "states[0].behaviours[0].count", "expected an integer"},
        {"unknown behaviour setting", WithStates(R"([{"name": "A", "behaviours": [{"type": "Plain", "count": 1}]}])"),
         "states[0].behaviours[0].count", "unknown key"},
        {"wrong value type", WithStates(R"([{"name": "A", "speed": "fast"}])"), "states[0].speed",
         "expected a finite number"},
        {"unknown state key", WithStates(R"([{"name": "A", "sped": 2}])"), "states[0].sped", "unknown key"},
        {"state without a name", WithStates(R"([{"motion": "Idle"}])"), "states[0]", "needs a \"name\""},
        {"two states of one name", WithStates(R"([{"name": "A"}, {"name": "A"}])"), "states[1].name", "a second state"},
        {"unknown default state", ControllerFile(R"("states": [{"name": "A"}], "defaultState": "B")"), "defaultState",
         "no state 'B'"},
        {"mode that does not fit",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "play", "mode": "Greater", "value": 1}]}]}])"),
         "states[0].transitions[0].conditions[0].mode", "does not apply to bool parameter 'play'"},
        {"unknown mode",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "play", "mode": "When"}]}]}])"),
         "states[0].transitions[0].conditions[0].mode", "'When' is not one of"},
        {"fractional value for an int",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "Mode", "mode": "Equals", "value": 1.5}]}]}])"),
         "states[0].transitions[0].conditions[0].value", "expected a 32-bit integer"},
        {"int value beyond any integer",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "Mode", "mode": "Equals", "value": 18446744073709551615}]}]}])"),
         "states[0].transitions[0].conditions[0].value", "18446744073709551615 is out of range for a 32-bit integer"},
        {"int value beyond an int",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "Mode", "mode": "Equals", "value": -2147483649}]}]}])"),
         "states[0].transitions[0].conditions[0].value", "-2147483649 is out of range for a 32-bit integer"},
        {"value missing",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "Speed", "mode": "Less"}]}]}])"),
         "states[0].transitions[0].conditions[0]", "needs a \"value\""},
        {"value where none belongs",
         WithStates(
             R"([{"name": "A", "transitions": [{"to": "A", "conditions": [{"parameter": "Jump", "mode": "If", "value": 1}]}]}])"),
         "states[0].transitions[0].conditions[0].value", "takes no value"},
        {"transition that could never wait", WithStates(R"([{"name": "A", "transitions": [{"to": "A"}]}])"),
         "states[0].transitions[0]", "needs an \"exitTime\""},
        {"negative duration",
         WithStates(R"([{"name": "A", "transitions": [{"to": "A", "exitTime": 1, "duration": -1}]}])"),
         "states[0].transitions[0].duration", "may not be negative"},
        {"toSelf outside anyState",
         WithStates(R"([{"name": "A", "transitions": [{"to": "A", "exitTime": 1, "toSelf": true}]}])"),
         "states[0].transitions[0].toSelf", "unknown key"},
        {"unknown parameter type",
         ControllerFile(R"("parameters": [{"name": "x", "type": "double"}], "states": [{"name": "A"}])"),
         "parameters[0].type", "'double' is not one of"},
        {"trigger with a default",
         ControllerFile(
             R"("parameters": [{"name": "x", "type": "trigger", "default": true}], "states": [{"name": "A"}])"),
         "parameters[0].default", "a trigger has no default"},
        {"default of the wrong type",
         ControllerFile(R"("parameters": [{"name": "x", "type": "bool", "default": 1}], "states": [{"name": "A"}])"),
         "parameters[0].default", "expected true or false"},
        {"int default beyond any integer",
         ControllerFile(
             R"("parameters": [{"name": "x", "type": "int", "default": 18446744073709551614}], "states": [{"name": "A"}])"),
         "parameters[0].default", "18446744073709551614 is out of range for a 32-bit integer"},
        {"float default beyond a float",
         ControllerFile(
             R"("parameters": [{"name": "x", "type": "float", "default": -1e39}], "states": [{"name": "A"}])"),
         "parameters[0].default", "-1e+39 is out of range for a float"},
        {"two parameters of one name",
         ControllerFile(
             R"("parameters": [{"name": "x", "type": "bool"}, {"name": "x", "type": "int"}], "states": [{"name": "A"}])"),
         "parameters[1].name", "a second parameter"},
        {"layer weight out of range", ControllerFile(R"("layers": [{"weight": 2, "states": [{"name": "A"}]}])"),
         "layers[0].weight", "lies in 0..1"},
        {"clip curve property",
         ControllerFile(
             R"("clips": {"Open": {"curves": [{"path": "Arm", "property": "colour", "keys": [[0, [0, 0, 0]]]}]}},
                                                 "states": [{"name": "A", "motion": "Open"}])"),
         "clips.Open.curves[0].property", "'colour' is not one of position, rotation, scale"},
        {"clip keys out of order",
         ControllerFile(
             R"("clips": {"Open": {"curves": [{"path": "Arm", "property": "position", "keys": [[1, [0, 0, 0]], [0.5, [1, 0, 0]]]}]}},
                           "states": [{"name": "A"}])"),
         "clips.Open.curves[0].keys[1][0]", "key times must increase"},
        {"clip key of the wrong shape",
         ControllerFile(
             R"("clips": {"Open": {"curves": [{"path": "Arm", "property": "position", "keys": [[0, [0, 0]]]}]}},
                           "states": [{"name": "A"}])"),
         "clips.Open.curves[0].keys[0][1]", "expected an array of 3 finite numbers"},
        {"clip longer keys than length",
         ControllerFile(
             R"("clips": {"Open": {"length": 0.5, "curves": [{"path": "Arm", "property": "position", "keys": [[0, [0, 0, 0]], [1, [0, 0, 0]]]}]}},
                           "states": [{"name": "A"}])"),
         "clips.Open.length", "beyond the clip's length"},
        {"two curves for one property",
         ControllerFile(R"("clips": {"Open": {"curves": [{"path": "", "property": "scale", "keys": [[0, [1, 1, 1]]]},
                                                         {"path": "", "property": "scale", "keys": [[0, [2, 2, 2]]]}]}},
                           "states": [{"name": "A"}])"),
         "clips.Open.curves[1]", "a second curve"},
        {"missing clip file", ControllerFile(R"("clips": {"Open": "clips/none.json"}, "states": [{"name": "A"}])"),
         "clips.Open", "cannot load clip 'clips/none.json'"},
        {"clip file with a bad key inside",
         ControllerFile(R"("clips": {"Open": "clips/broken.json"}, "states": [{"name": "A"}])"), "clips.Open",
         "animators/clips/broken.json: key 'curves[0].keys'"},
        {"clip path leaving the folder",
         ControllerFile(R"("clips": {"Open": "../secrets.json"}, "states": [{"name": "A"}])"), "clips.Open",
         "may not leave"},
        {"override of a missing base", R"({"format": "keyway-animator-override/1", "controller": "nothing.json"})",
         "controller", "cannot load 'nothing.json'"},
        {"override of an unknown clip",
         R"({"format": "keyway-animator-override/1", "controller": "good.json", "clips": {"Wlak": "clips/ok.json"}})",
         "clips.Wlak", "has no clip 'Wlak'"},
        {"override naming itself", R"({"format": "keyway-animator-override/1", "controller": "bad.json"})",
         "controller", "in a loop"},
    };
}

// The helper files are written once, before the loop, and "bad.json" is overwritten for each row.
// The checks are EXPECTs, so one failing row doesn't hide the ones after it.
TEST(AnimationControllerFiles, EveryBadFileIsRefusedNamingTheFileAndTheKey) {
    // Registration comes before the loads. Without it the rows about behaviour settings would stop
    // at an unknown behaviour type and never reach the "count" key.
    RegisterStateBehaviour<Counter>("Counter");
    RegisterStateBehaviour<Plain>("Plain");
    test::TempContent files;
    // Has the right format but an empty key list. The row that refers to it expects two locations
    // in one error: "bad.json" at "clips.Open", then this file at "curves[0].keys".
    files.Write("animators/clips/broken.json",
                R"({"format": "keyway-clip/1", "curves": [{"path": "Arm", "property": "position", "keys": []}]})");
    // Gives the 'Wlak' row a clip file that exists, which leaves the misspelt clip name as the
    // fault to report.
    files.Write("animators/clips/ok.json", R"({"format": "keyway-clip/1", "curves": []})");
    // The base for that same override row. It sits beside "bad.json" because the override names
    // its base without a folder, and its one clip is "Idle".
    files.Write("animators/good.json", WithStates(R"([{"name": "A", "motion": "Idle"}])"));
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.what);
        // The path has to stay "animators/bad.json": the expected prefix below and the override
        // that names itself both spell it out.
        auto file = files.Write("animators/bad.json", bad.text);
        // Declared inside the loop so that text left by an earlier row can't satisfy the checks of
        // this one.
        std::string error;
        auto c = AnimatorController::LoadAsset(file.string(), error);
        // A refused file gives a null pointer as well as an error text; a partly built controller
        // would fail here.
        EXPECT_EQ(c, nullptr);
        // With the key "layers" this becomes "animators/bad.json: key 'layers': ", and with no key
        // just "animators/bad.json: ". The loader is handed the path returned by Write, yet the
        // error is expected to use the path inside the content folder.
        std::string where = "animators/bad.json: " + (bad.key.empty() ? "" : "key '" + bad.key + "': ");
        // A substring search, so an error may have more text around this part. The full error is
        // printed on failure.
        EXPECT_NE(error.find(where), std::string::npos) << error;
        EXPECT_NE(error.find(bad.message), std::string::npos) << error;
    }
}

TEST(AnimationControllerFiles, ClipFilesLoadAsAssetsOfTheirOwn) {
    test::TempContent files;
    // The text gives neither a name nor a length, so the values checked below have to be worked
    // out by the loader.
    auto good = files.Write("animators/clips/wave.json", R"({"format": "keyway-clip/1", "loop": true, "curves": [
        {"path": "Arm/Hand", "property": "rotation", "keys": [[0, [0, 0, 0]], [0.5, [0, 0, 90]]]}]})");
    std::string error;
    auto clip = AnimationClip::LoadAsset(good.string(), error);
    // Stops the test here on failure, since the next lines dereference the clip.
    ASSERT_NE(clip, nullptr) << error;
    // Taken from the file name without folder and extension: "animators/clips/wave.json" gives
    // "wave".
    EXPECT_EQ(clip->name, "wave");
    // The time of the last key, 0.5, as the file sets no "length".
    EXPECT_FLOAT_EQ(clip->length, 0.5f);
    EXPECT_TRUE(clip->loop);
    // The leading slash is the fault. Curve paths are relative, like "Arm/Hand" above, and the
    // property and key are well formed, so the error has to point at the path.
    auto bad = files.Write(
        "animators/clips/bad.json",
        R"({"format": "keyway-clip/1", "curves": [{"path": "/Arm", "property": "scale", "keys": [[0, [1, 1, 1]]]}]})");
    EXPECT_EQ(AnimationClip::LoadAsset(bad.string(), error), nullptr);
    EXPECT_NE(error.find("animators/clips/bad.json: key 'curves[0].path'"), std::string::npos) << error;
    // A controller's text stored among the clips. Its "format" key is present but names another
    // kind of file, so the error is expected at that key and not as a missing one.
    auto wrongFormat = files.Write("animators/clips/controller.json", ControllerFile(R"("states": [{"name": "A"}])"));
    EXPECT_EQ(AnimationClip::LoadAsset(wrongFormat.string(), error), nullptr);
    EXPECT_NE(error.find("key 'format'"), std::string::npos) << error;
}

TEST(AnimationControllerFiles, ScenesNameControllersByContentPathAndReportTheirErrorsInPlace) {
    // The scene text names its component by the string "Animator", so the type is registered
    // before a scene is loaded.
    RegisterAnimationTypes();
    test::TempContent files;
    // The clip has one key, so the handle's pose is the same at whatever time it is sampled. The
    // curve path "Handle" matches the child object in the scene text below.
    files.Write("animators/lever.json", ControllerFile(R"(
        "parameters": [{"name": "play", "type": "bool"}],
        "clips": {"Down": {"curves": [{"path": "Handle", "property": "rotation", "keys": [[0, [0, 0, -45]]]}]}},
        "states": [{"name": "Down", "motion": "Down"}])"));
    // The state "Down" exists but its target "Up" does not, so the fault lies inside the
    // controller and the scene around it is well formed.
    files.Write("animators/broken.json",
                WithStates(R"([{"name": "Down", "transitions": [{"to": "Up", "exitTime": 1}]}])"));
    // Both scenes come from this one text and differ in the controller path alone, so a difference
    // in the result comes from the controller. The values of applyRootMotion and speed are read
    // back after the good load.
    auto scene = [](const std::string& controller) {
        return R"({"format": "keyway-scene/1", "objects": [{"id": "lever", "name": "Lever",
            "components": [{"type": "Animator", "controller": ")" +
               controller + R"(", "applyRootMotion": false, "speed": 2}],
            "children": [{"name": "Handle"}]}]})";
    };
    files.Write("scenes/good.json", scene("animators/lever.json"));
    files.Write("scenes/bad.json", scene("animators/broken.json"));

    // Declared first and therefore destroyed last, so it still exists while the world and the
    // systems below are torn down.
    test::LogCapture log;
    World world;
    // Attached to the world before the scene is loaded; the count below shows that it picks up the
    // animator the load creates.
    AnimationSystem animation(world);
    // Rooted at the temporary folder, which is what lets the scene and controller paths be written
    // relative to it.
    Content content(files.root());
    SceneManager scenes(world, content);
    ContentErrors errors;
    // An ASSERT, because the next line uses the result of FindPath without checking it.
    ASSERT_TRUE(scenes.LoadScenePath("scenes/good.json", -1, &errors)) << Describe(errors);
    Animator* a = world.FindPath("/Lever")->GetComponent<Animator>();
    ASSERT_NE(a, nullptr);
    // The reference keeps the path as the scene wrote it, not one joined with the temporary
    // folder.
    EXPECT_EQ(a->controller.path(), "animators/lever.json");
    EXPECT_FALSE(a->applyRootMotion);
    EXPECT_FLOAT_EQ(a->speed, 2);
    EXPECT_EQ(animation.animatorCount(), 1u);
    animation.Advance(0.1f);
    // The key of -45 degrees reads back as 360 - 45 = 315. The tolerance leaves room for rounding
    // in the conversion between angles and rotation.
    EXPECT_NEAR(a->transform().Find("Handle")->localEulerAngles().z, 315, 1e-3f);
    // An object without an animator has none.
    EXPECT_EQ(a->transform().Find("Handle")->object().GetComponent<Animator>(), nullptr);

    // Emptied so that the searches below see what the second load reported and nothing from the
    // first.
    errors.clear();
    EXPECT_FALSE(scenes.LoadScenePath("scenes/bad.json", -1, &errors));
    std::string all = Describe(errors);
    // The outer location: the scene file, the object by its path in the scene, and the field
    // holding the controller. The index 0 is the Animator's place in the object's component list.
    EXPECT_NE(all.find("scenes/bad.json: object /Lever: key 'components[0].controller'"), std::string::npos) << all;
    // The inner location, from the controller's own loader, has to appear in the same text, so
    // that the reader learns both who uses the file and what is wrong in it.
    EXPECT_NE(all.find("animators/broken.json: key 'states[0].transitions[0].to': no state 'Up'"), std::string::npos)
        << all;
}

}  // namespace
}  // namespace kw
