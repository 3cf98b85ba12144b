// Trace lines written by the runner: their exact form, what each kind of item reads, and that
// equal runs give equal bytes.
#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace kw::apptest {
namespace {

// Each test gets its own sandbox, so the scenes and files that one test writes are not seen by
// another.
class TraceRun : public ::testing::Test {
protected:
    Sandbox box;
};

TEST_F(TraceRun, WritesOneExactLinePerFrame) {
    // Values such as 0.08 and 4.2 have no exact binary form, so they show whether numbers are
    // written in their short form. The inactive child checks that a path can still be traced into
    // it.
    box.Scene("scenes/a.json", R"(
        {"id": "p", "name": "Player", "tag": "Player", "position": [0, 0.08, 4.2], "rotation": [0, 90, 0],
         "scale": [1, 2, 1], "components": [{"type": "Probe", "speed": 0.08, "count": -3}],
         "children": [{"name": "Hidden", "active": false, "position": [0.5, 0, 0]}]}
    )");
    RunResult r = box.Run({"--headless",
                           "--frames",
                           "2",
                           "--trace",
                           "frame",
                           "--trace",
                           "Probe.speed",
                           "--trace",
                           "Probe.count",
                           "--trace",
                           "tag:Player:position",
                           "--trace",
                           "/Player:rotation",
                           "--trace",
                           "/Player:scale",
                           "--trace",
                           "/Player/Hidden:active",
                           "--trace",
                           "/Player/Hidden:localPosition",
                           "--trace",
                           "/Nobody:position",
                           "--trace",
                           "timeScale",
                           "--trace",
                           "scene"});
    ASSERT_EQ(r.status, 0) << r.log;
    // Values appear in the order of the --trace options, under the item text as typed. The object
    // that doesn't exist gives null.
    const std::string values =
        R"("values": {"frame": 1, "Probe.speed": 0.08, "Probe.count": -3, "tag:Player:position": [0, 0.08, 4.2], )"
        R"("/Player:rotation": [0, 90, 0], "/Player:scale": [1, 2, 1], "/Player/Hidden:active": false, )"
        R"("/Player/Hidden:localPosition": [0.5, 0, 0], "/Nobody:position": null, "timeScale": 1, "scene": 0}})";
    // No --dt is given, so the default step shows: 0.0166667 is 1/60 s with six significant
    // digits. The frame number appears twice, once as part of each line and once because it was
    // asked for.
    EXPECT_EQ(Lines(r.out).at(0),
              R"({"frame": 1, "time": 0.0166667, "unscaledTime": 0.0166667, "timeScale": 1, "scene": 0, )" + values);
    EXPECT_TRUE(Lines(r.out).at(1).starts_with(
        R"({"frame": 2, "time": 0.0333333, "unscaledTime": 0.0333333, "timeScale": 1, "scene": 0, "values": {"frame": 2, )"))
        << r.out;
    EXPECT_EQ(Lines(r.out).size(), 2u);
    // The missing /Nobody gives null without a word in the log, unlike an unknown component type.
    EXPECT_EQ(r.log, "");
}

TEST_F(TraceRun, EqualRunsGiveEqualBytes) {
    box.Scene("scenes/a.json", R"(
        {"name": "A", "tag": "Player", "components": [{"type": "Wanderer", "speed": 3}, {"type": "Probe"}]},
        {"name": "B", "position": [5, 0, 0], "components": [{"type": "Wanderer", "speed": 0.7}]}
    )");
    // At the default step the timed events fall near frames 30 and 72, so all three take effect
    // well within the 120 frames and are part of what must repeat.
    fs::path timeline = box.File("timeline.json", R"({"events": [
        {"at": 0.5, "call": "Probe", "method": "Add", "arg": 2},
        {"frame": 40, "set": "/B:Wanderer.speed", "value": 9},
        {"at": 1.2, "place": "/A", "to": "/B"}
    ]})");
    // Everything but the seed is the same in each run, so a difference in the output can only come
    // from the seed.
    auto run = [&](const char* seed) {
        return box.Run({"--headless", "--frames", "120", "--seed", seed, "--input", timeline.string(), "--trace",
                        "tag:Player:position", "--trace", "/B:rotation", "--trace", "/B:position", "--trace",
                        "Probe.count", "--trace", "time"});
    };
    RunResult first = run("7"), second = run("7"), other = run("8");
    ASSERT_EQ(first.status, 0) << first.log;
    EXPECT_EQ(Lines(first.out).size(), 120u);
    EXPECT_EQ(first.out, second.out);
    EXPECT_NE(first.out, other.out);  // the seed reaches the random draws

    // the same bytes go to a file when asked
    fs::path file = box.dir() / "trace.jsonl";
    RunResult toFile = box.Run({"--headless", "--frames", "120", "--seed", "7", "--input", timeline.string(), "--trace",
                                "tag:Player:position", "--trace", "/B:rotation", "--trace", "/B:position", "--trace",
                                "Probe.count", "--trace", "time", "--trace-out", file.string()});
    ASSERT_EQ(toFile.status, 0) << toFile.log;
    // The file replaces the standard output; the lines are not written to both.
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(ReadText(file), first.out);
}

TEST_F(TraceRun, SettingsItemsReadTheStoreAsItIsNow) {
    box.Scene("scenes/a.json", R"({"name": "Menu", "components": [{"type": "Echo"}]})");
    fs::path settings = box.File("settings.json", R"({"SelectedLevel": 2})");
    fs::path timeline =
        box.File("timeline.json", R"({"events": [{"frame": 3, "call": "Echo", "method": "Save", "arg": 4}]})");
    RunResult r = box.Run({"--headless", "--frames", "4", "--settings", settings.string(), "--input", timeline.string(),
                           "--trace", "settings:OpenedLevel", "--trace", "settings:SelectedLevel"});
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 4u);
    // Save runs at the start of frame 3, which is index 2, so the first two lines still show null.
    // SelectedLevel comes from the prepared file and stays at 2.
    for (int i = 0; i < 4; ++i) {
        std::string opened = i < 2 ? "null" : "4";
        EXPECT_TRUE(Contains(lines[i], R"({"settings:OpenedLevel": )" + opened + R"(, "settings:SelectedLevel": 2})"))
            << lines[i];
    }
    // A new store opened on the same path finds the 4, so the value was written to disk and not
    // only held in memory.
    EXPECT_EQ(SettingsStore(settings).Find("OpenedLevel"), 4);  // the run used that file
}

TEST_F(TraceRun, TraceEveryWritesOnlyFramesThatAreMultiples) {
    box.Scene("scenes/a.json", "");
    RunResult r = box.Run({"--headless", "--frames", "10", "--trace-every", "3", "--trace", "frame"});
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 3u);
    // Of ten frames, 3, 6 and 9 are written; the count starts from the frame number, so frame 1 is
    // left out.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(lines[i].starts_with("{\"frame\": " + std::to_string(3 * (i + 1)) + ","));

    // every traced line tells the clocks
    RunResult clocks = box.Run({"--headless", "--frames", "1", "--dt", "0.5", "--trace", "scene"});
    // With timeScale at 1 the two clocks still differ: a step of 0.5 s moves the scaled time by
    // only 0.3333, while the unscaled time takes the full step.
    EXPECT_EQ(clocks.out,
              R"({"frame": 1, "time": 0.3333, "unscaledTime": 0.5, "timeScale": 1, "scene": 0, "values": {"scene": 0}})"
              "\n");
}

TEST_F(TraceRun, ARunWithoutTraceItemsWritesNothing) {
    box.Scene("scenes/a.json", R"({"components": [{"type": "Probe"}]})");
    // The list is copied for each pass because the loop adds the common options to it. Setting an
    // interval alone must not turn tracing on.
    for (std::vector<std::string> args : {std::vector<std::string>{}, {"--trace-every", "2"}}) {
        args.insert(args.begin(), {"--headless", "--frames", "30"});
        RunResult r = box.Run(args);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(TraceRun, ItemsThatCannotBeReadStopTheRun) {
    box.Scene("scenes/a.json", "");
    // Each item fails while the options are read: "Probe" is a good target but names no value, and
    // the bare prefixes have nothing after the colon.
    for (const char* item : {"Probe", "tag:", "settings:", "mixer:", "Probe.count:spin", "/A//B.x", ""}) {
        SCOPED_TRACE(item);
        RunResult r = box.Run({"--headless", "--frames", "1", "--trace", item});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, "--trace")) << r.log;
        EXPECT_TRUE(Contains(r.log, item)) << r.log;
        EXPECT_EQ(r.out, "");
    }
    // The item text is the key in the values object, so the same item twice would give one key two
    // entries.
    RunResult twice = box.Run({"--headless", "--frames", "1", "--trace", "frame", "--trace", "frame"});
    EXPECT_EQ(twice.status, 1);
    EXPECT_TRUE(Contains(twice.log, "--trace 'frame': is given twice")) << twice.log;
}

TEST_F(TraceRun, UnknownTypesAndMixerParametersTraceNull) {
    box.Scene("scenes/a.json", "");
    // Both items are well formed, so the run goes on and writes null. Only the unknown type is
    // checked for a log message, since a misspelt name would otherwise look like an object that
    // isn't there yet.
    RunResult r = box.Run({"--headless", "--frames", "1", "--trace", "Nothing.count", "--trace", "mixer:SFXVolume"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_TRUE(Contains(r.out, R"("values": {"Nothing.count": null, "mixer:SFXVolume": null}})")) << r.out;
    EXPECT_TRUE(Contains(r.log, "trace item 'Nothing.count': no component type 'Nothing' is registered")) << r.log;
}

}  // namespace
}  // namespace kw::apptest
