// Input timelines played by the runner: when events land, what each action does, and how bad
// files and missing targets are reported.
#include <gtest/gtest.h>

#include "AppTestSupport.h"

namespace kw::apptest {
namespace {

// A player with a probe and an arm that echoes the probe; another probe elsewhere.
constexpr const char* kScene = R"(
    {"id": "p", "name": "Player", "tag": "Player", "components": [{"type": "Probe"}],
     "children": [{"id": "arm", "name": "Arm", "position": [1, 0, 0],
                   "components": [{"type": "Echo", "probe": "#p", "items": ["#p", "#other"], "numbers": [4, 5, 6]}]}]},
    {"id": "other", "name": "Other", "position": [0, 0, 9], "components": [{"type": "Probe", "count": 100}]}
)";

// Runs the whole program on the scene above with a timeline file and reads the results back from
// the trace output, so the events are judged by what the components saw.
class TimelineRun : public ::testing::Test {
protected:
    // The scene has to exist before the first run. "Probe" as a target means the one on Player,
    // which comes first; the one on Other starts at 100, so the two can't be mistaken for each
    // other.
    void SetUp() override { box.Scene("scenes/a.json", kScene); }

    // Plays the timeline for some frames of 0.02 s (one fixed step each), tracing the items.
    RunResult Play(const std::string& timeline, int frames, const std::vector<std::string>& items) {
        // With a fixed step of 0.02 s, frame n ends at n x 0.02 s, which makes it easy to work out
        // the frame for an "at" time.
        std::vector<std::string> args{"--headless",
                                      "--dt",
                                      "0.02",
                                      "--frames",
                                      std::to_string(frames),
                                      "--input",
                                      box.File("timeline.json", timeline).string()};
        // The flag is repeated for each item, giving one --trace pair per traced value.
        for (const std::string& item : items) args.insert(args.end(), {"--trace", item});
        return box.Run(args);
    }

    // The traced value of an item, frame by frame.
    static std::vector<Json> Column(const RunResult& r, const std::string& item) {
        // Index 0 is frame 1. Each value is copied out before the parsed line, a temporary, goes
        // away.
        std::vector<Json> values;
        for (const std::string& line : Lines(r.out)) values.push_back(Json::parse(line)["values"][item]);
        return values;
    }

    Sandbox box;
};

TEST_F(TimelineRun, CallsAndSetsApplyAtTheStartOfTheirFrame) {
    // The two ways of giving a time are mixed, and so are type and path targets for the same
    // Probe. Its count goes from 0 to 1 in frame 3, to 11 in frame 5, to 42 in frame 7 and to 50
    // in frame 8.
    RunResult r = Play(R"({"events": [
        {"frame": 3, "call": "Probe", "method": "Bump"},
        {"at": 0.1, "call": "/Player", "method": "Add", "arg": 10},
        {"frame": 7, "set": "Probe.count", "value": 42},
        {"at": 0.16, "set": "/Player:Probe.count", "value": 50}
    ]})",
                       9, {"frame", "unscaledTime", "Probe.count", "Echo.seenInFixedUpdate", "Echo.seenInUpdate"});
    ASSERT_EQ(r.status, 0) << r.log;
    // "at": 0.1 is reached in frame 5 (5 x 0.02 s), "at": 0.16 in frame 8
    const std::vector<int> expected = {0, 0, 1, 1, 11, 11, 42, 50, 50};
    // Guards the indexing in the loop below, since a run that stopped early would give fewer rows.
    ASSERT_EQ(Column(r, "frame").size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(Column(r, "frame")[i], int(i + 1));
        EXPECT_EQ(Column(r, "Probe.count")[i], expected[i]);
        // the frame's fixed step and Update already saw it
        EXPECT_EQ(Column(r, "Echo.seenInFixedUpdate")[i], expected[i]);
        EXPECT_EQ(Column(r, "Echo.seenInUpdate")[i], expected[i]);
    }
    // Index 4 is frame 5, whose clock reads 0.1, the very time of the second event; an event is
    // due once its time is reached, not one frame later.
    EXPECT_EQ(Column(r, "unscaledTime")[4], 0.1);
    // Events that could not be applied are reported in the log, so an empty log means that all
    // four found their target.
    EXPECT_EQ(r.log, "");
}

TEST_F(TimelineRun, EventsDueInTheSameFrameApplyInFileOrder) {
    // Frame 2 is also where 0.04 s is reached: the file's order decides, whatever the kind of event.
    RunResult r = Play(R"({"events": [
        {"at": 0.04, "call": "Probe", "method": "Add", "arg": 10},
        {"frame": 2, "set": "Probe.count", "value": 5},
        {"frame": 2, "call": "Probe", "method": "Add", "arg": 3}
    ]})",
                       2, {"Probe.count"});
    ASSERT_EQ(r.status, 0) << r.log;
    // In file order the count goes 0 + 10 = 10, then is set to 5, then 5 + 3 = 8. Running both
    // calls before the set would give 5, and running the set first would give 18, so 8 can come
    // only from the file's order.
    EXPECT_EQ(Column(r, "Probe.count"), (std::vector<Json>{0, 8}));
}

TEST_F(TimelineRun, QuitEndsTheRunAfterItsFrame) {
    // At 0.02 s a frame, 0.08 s is reached in frame 4, so both spellings must end the run at the
    // same point.
    for (const char* when : {R"("frame": 4)", R"("at": 0.08)"}) {
        SCOPED_TRACE(when);
        // The limit of 1000 frames is far beyond frame 4, so a short trace can only come from the
        // quit. The Bump is due in the same frame but listed after it.
        RunResult r = Play(std::string(R"({"events": [{)") + when + R"(, "quit": true},
                                                        {"frame": 4, "call": "Probe", "method": "Bump"}]})",
                           1000, {"frame", "Probe.count"});
        ASSERT_EQ(r.status, 0) << r.log;
        // The frame that holds the quit is still played and traced.
        EXPECT_EQ(Column(r, "frame"), (std::vector<Json>{1, 2, 3, 4}));
        EXPECT_EQ(Column(r, "Probe.count").back(), 0);  // what came after the quit never applied
    }
}

TEST_F(TimelineRun, AMissingTargetIsReportedAndSkipped) {
    // Failing events are mixed with two that work: events[3] removes the arm in frame 2, which is
    // what makes events[4] fail a frame later, and events[8] shows that the timeline goes on after
    // all the failures.
    RunResult r = Play(R"({"events": [
        {"frame": 2, "call": "Nothing", "method": "Bump"},
        {"frame": 2, "call": "/Ghost", "method": "Bump"},
        {"frame": 2, "set": "Probe.nope", "value": 1},
        {"frame": 2, "call": "/Player/Arm", "method": "Vanish"},
        {"frame": 3, "call": "/Player/Arm", "method": "Vanish"},
        {"frame": 3, "call": "Probe", "method": "Add", "arg": "ten"},
        {"frame": 3, "set": "Probe.count", "value": "ten"},
        {"frame": 3, "place": "tag:Nobody", "to": [0, 0, 0]},
        {"frame": 4, "call": "Probe", "method": "Bump"}
    ]})",
                       4, {"Probe.count", "/Player/Arm:active"});
    // A target that can't be found while playing doesn't fail the run, unlike a malformed file,
    // which stops it with status 1.
    ASSERT_EQ(r.status, 0) << r.log;
    // The wrongly typed "ten" values in frame 3 leave the count at 0; only the Bump in frame 4
    // changes it.
    EXPECT_EQ(Column(r, "Probe.count"), (std::vector<Json>{0, 0, 0, 1}));
    // The arm can't be found by the end of the frame in which Vanish is called, so the trace shows
    // null from frame 2 on.
    EXPECT_EQ(Column(r, "/Player/Arm:active"), (std::vector<Json>{true, nullptr, nullptr, nullptr}));
    // Each report carries the event's index in the file, counted from 0, so it can be found among
    // others due in the same frame.
    const char* reports[] = {
        "events[0] (frame 2): call Nothing.Bump: no component type 'Nothing' is registered; skipped",
        "events[1] (frame 2): call /Ghost.Bump: no object /Ghost in the loaded scenes; skipped",
        "events[2] (frame 2): set Probe.nope: Probe on /Player has no field 'nope'; skipped",
        "events[4] (frame 3): call /Player/Arm.Vanish: no object /Player/Arm",
        "events[5] (frame 3): operation 'Add' of Probe on /Player takes int, \"arg\" is a string; skipped",
        "events[6] (set Probe.count): expected an integer, got a string; skipped",
        "events[7] (frame 3): place tag:Nobody: no active object tagged 'Nobody'; skipped",
    };
    for (const char* report : reports) EXPECT_TRUE(Contains(r.log, report)) << report << "\n" << r.log;
    EXPECT_TRUE(Contains(r.log, "timeline.json: events[0]")) << r.log;
    // The two events that worked must leave no line in the log.
    EXPECT_FALSE(Contains(r.log, "events[3]")) << r.log;
    EXPECT_FALSE(Contains(r.log, "events[8]")) << r.log;
}

TEST_F(TimelineRun, SetWritesReferencesByTargetAndSingleListElements) {
    // The order of frames matters: Echo.probe points at Other from frame 2, so the write to
    // Echo.probe.speed in frame 3 lands on Other's Probe and not on Player's.
    RunResult r = Play(R"({"events": [
        {"frame": 2, "set": "Echo.probe", "value": "/Other"},
        {"frame": 2, "set": "Echo.numbers.1", "value": 9},
        {"frame": 3, "set": "Echo.items.1", "value": "tag:Player"},
        {"frame": 3, "set": "Echo.probe.speed", "value": 0.08},
        {"frame": 4, "set": "Echo.probe", "value": null}
    ]})",
                       4, {"Echo.probe", "Echo.seenInUpdate", "Echo.numbers", "Echo.items", "/Other:Probe.speed"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(Column(r, "Echo.probe"), (std::vector<Json>{"/Player", "/Other", "/Other", nullptr}));
    // The Echo reads through its reference in Update: 0 from Player's Probe, 100 from Other's, and
    // -1 once the reference is null.
    EXPECT_EQ(Column(r, "Echo.seenInUpdate"), (std::vector<Json>{0, 100, 100, -1}));
    // Only element 1 is replaced; its neighbours and the length of the list stay as they were.
    EXPECT_EQ(Column(r, "Echo.numbers")[1], Json::parse("[4, 9, 6]"));
    EXPECT_EQ(Column(r, "Echo.items")[1], Json::parse(R"(["/Player", "/Other"])"));
    EXPECT_EQ(Column(r, "Echo.items")[2], Json::parse(R"(["/Player", "/Player"])"));
    // Frame 2 still shows the old speed, since the write comes in frame 3.
    EXPECT_EQ(Column(r, "/Other:Probe.speed")[1], 1);
    // Index 2 is frame 3. The raw text is compared, not the parsed number, so a value printed with
    // extra digits, such as 0.0799999982, would fail.
    EXPECT_TRUE(Contains(Lines(r.out)[2], R"("/Other:Probe.speed": 0.08})")) << r.out;
    EXPECT_EQ(r.log, "");
}

TEST_F(TimelineRun, KeysAxesAndFingersReachTheInputState) {
    // The run lasts one frame longer than the last event, so the trace can show that the finger is
    // gone in frame 6.
    RunResult r = Play(R"({"events": [
        {"frame": 2, "key": "E", "down": true},
        {"frame": 2, "touch": 0, "phase": "began", "pos": [100, 200]},
        {"frame": 3, "axis": "Horizontal", "value": -1},
        {"frame": 3, "touch": 0, "phase": "moved", "pos": [110, 200]},
        {"frame": 4, "key": "E", "down": false},
        {"frame": 5, "touch": 0, "phase": "ended"}
    ]})",
                       6, {"Echo.keyHeld", "Echo.keyPresses", "Echo.axis", "Echo.touches"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(Column(r, "Echo.keyHeld"), (std::vector<Json>{false, true, true, false, false, false}));
    // A press is counted in the frame the key goes down; holding it through frame 3 adds nothing,
    // nor does letting go.
    EXPECT_EQ(Column(r, "Echo.keyPresses"), (std::vector<Json>{0, 1, 1, 1, 1, 1}));
    // An axis keeps its value until another event changes it, so a single event holds -1 to the
    // end.
    EXPECT_EQ(Column(r, "Echo.axis"), (std::vector<Json>{0, 0, -1, -1, -1, -1}));
    // an ended finger is seen for the frame it lifts in, then gone
    EXPECT_EQ(Column(r, "Echo.touches"), (std::vector<Json>{0, 1, 1, 1, 1, 0}));
}

TEST_F(TimelineRun, PlaceMovesAnObjectToAPointOrOntoAnother) {
    // The target of the second event is a child that the first one has moved, so the result
    // depends on the first placement being in effect.
    RunResult r = Play(R"({"events": [
        {"frame": 2, "place": "tag:Player", "to": [1, 2, 3]},
        {"frame": 3, "place": "/Other", "to": "/Player/Arm"}
    ]})",
                       3, {"/Player:position", "/Player/Arm:position", "/Other:position"});
    ASSERT_EQ(r.status, 0) << r.log;
    EXPECT_EQ(Column(r, "/Player:position"), (std::vector<Json>{{0, 0, 0}, {1, 2, 3}, {1, 2, 3}}));
    // The arm keeps its offset of 1 along x from Player, so moving Player to (1, 2, 3) takes it to
    // (2, 2, 3).
    EXPECT_EQ(Column(r, "/Player/Arm:position"), (std::vector<Json>{{1, 0, 0}, {2, 2, 3}, {2, 2, 3}}));
    // Other gets the arm's position in the world, (2, 2, 3), not its local (1, 0, 0).
    EXPECT_EQ(Column(r, "/Other:position"), (std::vector<Json>{{0, 0, 9}, {0, 0, 9}, {2, 2, 3}}));
}

TEST_F(TimelineRun, AMalformedTimelineStopsTheRunNamingFileEventAndKey) {
    struct Case {
        // The complete content of the timeline file, which may not even be valid JSON.
        const char* text;
        // A part of the log that must appear. Since it is only searched for, two rows can use the
        // same text to look for two different problems in it.
        const char* report;
    };
    // The rows go from the file as a whole to the event's time, its action and then the keys of
    // that action. Large numbers are refused before they are narrowed: 4294967296 is 2 to the 32nd
    // and would become finger 0 in 32 bits, and 1e300 is far above the largest float, about
    // 3.4e38.
    const Case cases[] = {
        {"{\"events\": [", "timeline.json: not valid JSON"},
        {"[]", "timeline.json: expected {\"events\": [ ... ]}"},
        {R"({"events": [], "extra": 1})", "timeline.json: unknown key 'extra'"},
        {R"({"events": [5]})", "timeline.json: events[0]: expected an event object, got an integer"},
        {R"({"events": [{"frame": 1}]})", "events[0]: has no action"},
        {R"({"events": [{"call": "Probe", "method": "Bump"}]})", "events[0]: needs \"at\" (seconds) or \"frame\""},
        {R"({"events": [{"at": 1, "frame": 2, "quit": true}]})", "events[0]: has both \"at\" and \"frame\""},
        {R"({"events": [{"at": -1, "quit": true}]})", "events[0]: key 'at': expected seconds from the start"},
        {R"({"events": [{"at": "1s", "quit": true}]})", "events[0]: key 'at'"},
        {R"({"events": [{"frame": 0, "quit": true}]})", "events[0]: key 'frame': expected a frame number >= 1"},
        {R"({"events": [{"frame": 1.5, "quit": true}]})", "events[0]: key 'frame'"},
        {R"({"events": [{"frame": 1, "key": "E"}]})", "events[0]: needs \"down\""},
        {R"({"events": [{"frame": 1, "key": "E", "down": "yes"}]})", "events[0]: key 'down': expected true or false"},
        {R"({"events": [{"frame": 1, "key": "", "down": true}]})", "events[0]: key 'key': expected a non-empty string"},
        {R"({"events": [{"frame": 1, "key": "E", "down": true, "value": 1}]})",
         "events[0]: key 'value': unknown key for a 'key' event"},
        {R"({"events": [{"frame": 1, "key": "E", "down": true, "call": "Probe"}]})",
         "events[0]: has two actions, 'key' and 'call'"},
        {R"({"events": [{"frame": 1, "axis": "Horizontal", "value": "left"}]})", "events[0]: key 'value'"},
        {R"({"events": [{"frame": 1, "axis": "Horizontal", "value": 1e300}]})",
         "events[0]: key 'value': 1e+300 is out of range for a float"},
        {R"({"events": [{"frame": 1, "touch": -1, "phase": "began", "pos": [1, 2]}]})", "events[0]: key 'touch'"},
        {R"({"events": [{"frame": 1, "touch": 4294967296, "phase": "began", "pos": [1, 2]}]})",
         "events[0]: key 'touch': expected a finger id, an integer 0 to 2147483647, got 4294967296"},
        {R"({"events": [{"frame": 1, "touch": 0, "phase": "began", "pos": [1, -1e300]}]})",
         "events[0]: key 'pos': [1,-1e+300] has a number out of range for a float"},
        {R"({"events": [{"frame": 1, "touch": 0, "phase": "tapped", "pos": [1, 2]}]})",
         "events[0]: key 'phase': 'tapped' is not one of began, moved, ended"},
        {R"({"events": [{"frame": 1, "touch": 0, "phase": "began"}]})", "events[0]: needs \"pos\""},
        {R"({"events": [{"frame": 1, "touch": 0, "phase": "began", "pos": [1]}]})", "events[0]: key 'pos'"},
        {R"({"events": [{"frame": 1, "call": "Probe"}]})", "events[0]: needs \"method\""},
        {R"({"events": [{"frame": 1, "call": "tag:", "method": "Bump"}]})", "events[0]: key 'call': 'tag:'"},
        {R"({"events": [{"frame": 1, "call": "Probe.count", "method": "Bump"}]})", "events[0]: key 'call'"},
        {R"({"events": [{"frame": 1, "set": "Probe", "value": 1}]})",
         "events[0]: key 'set': 'Probe': expected a field"},
        {R"({"events": [{"frame": 1, "set": "Probe.count"}]})", "events[0]: needs \"value\""},
        {R"({"events": [{"frame": 1, "place": "tag:Player", "to": [1, 2]}]})", "events[0]: key 'to'"},
        {R"({"events": [{"frame": 1, "place": "tag:Player", "to": "/"}]})", "events[0]: key 'to'"},
        {R"({"events": [{"frame": 1, "place": "tag:Player", "to": [0, 1e300, 0]}]})",
         "events[0]: key 'to': [0,1e+300,0] has a number out of range for a float"},
        {R"({"events": [{"frame": 1, "quit": false}]})", "events[0]: key 'quit': expected true"},
        // every problem is reported, not only the first
        {R"({"events": [{"frame": 1, "quit": true}, {"frame": 2, "key": 3, "down": true}, {"at": 1}]})",
         "events[1]: key 'key'"},
        {R"({"events": [{"frame": 1, "quit": true}, {"frame": 2, "key": 3, "down": true}, {"at": 1}]})",
         "events[2]: has no action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RunResult r = Play(c.text, 5, {"frame"});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, c.report)) << r.log;
        // The full path is expected, so the message tells which file was read.
        EXPECT_TRUE(Contains(r.log, (box.dir() / "timeline.json").string())) << r.log;
        // The frame item was asked for, so empty output shows that the run stopped before its
        // first frame, even where the bad event lies in a later one.
        EXPECT_EQ(r.out, "");
    }

    // Play would create the file, so this case calls the program directly with a path that doesn't
    // exist.
    RunResult missing = box.Run({"--headless", "--frames", "1", "--input", (box.dir() / "none.json").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(Contains(missing.log, "none.json: cannot read the file")) << missing.log;
}

}  // namespace
}  // namespace kw::apptest
