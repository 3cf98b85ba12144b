// Recordings (keyway --record) played again (keyway --replay): a headless run driven by a timeline
// and a windowed run fed by SDL events both come out of a headless replay with byte-identical
// traces; a run ended by a signal keeps its recording; bad recordings and options are refused
// naming the file and the key.
#include <gtest/gtest.h>

#include <SDL.h>

#include <csignal>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "AppTestSupport.h"
#include "game/GameTypes.h"
#include "tests/content/LevelPlans.h"
#include "tests/render/RenderTestSupport.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

// What a frame's callbacks read of the input state and the window's focus.
class InputEcho : public Behaviour {
public:
    // The fields are of two kinds. presses, moved, scrolled, clicks, fingerDowns and focusChanges
    // add up over the run, so one lost or doubled event still shows in the last traced line. The
    // others hold the latest reading, so a difference in them shows in the frame where it happens.
    KW_COMPONENT(InputEcho, Behaviour)
    int presses = 0;
    bool held = false;
    float walk = 0;  // the smoothed "Horizontal" axis: depends on every frame's time
    vec2 mouse{0, 0};
    vec2 moved{0, 0};
    float scrolled = 0;
    int clicks = 0;
    // Stays at (-1, -1) until a first touch is seen, and keeps the last position once no touch is
    // left, because the loop in Update then has nothing to copy.
    vec2 finger{-1, -1};
    int fingerDowns = 0;
    vec2 screen{0, 0};
    int focusChanges = 0;
    bool focused = true;
    void Update() override {
        InputState& input = *world().service<InputState>();
        // The bool adds 0 or 1, so a key held over many frames counts once. A release followed by
        // another press counts again.
        presses += input.GetKeyDown("E");
        held = input.GetKey("E");
        walk = input.GetAxis("Horizontal");
        mouse = input.mousePosition();
        moved += input.mouseDelta();
        scrolled += input.mouseScrollDelta().y;
        clicks += input.GetMouseButtonDown(1);
        // With several touches at once the last in the list sets finger, while fingerDowns counts
        // each touch that is in its Began phase this frame.
        for (const Touch& t : input.touches()) {
            finger = t.position;
            fingerDowns += t.phase == TouchPhase::Began;
        }
        screen = input.screenSize();
    }
    // Counts calls, not changes of value: being told the same state twice adds two.
    void OnApplicationFocus(bool now) override {
        focused = now;
        ++focusChanges;
    }
    // These strings are the names that --trace looks up after "InputEcho.". A new field has to be
    // added here and in kEchoFields, or the comparisons of traces will not cover it.
    static void Reflect(TypeBuilder<InputEcho>& t) {
        t.Field("presses", &InputEcho::presses)
            .Field("held", &InputEcho::held)
            .Field("walk", &InputEcho::walk)
            .Field("mouse", &InputEcho::mouse)
            .Field("moved", &InputEcho::moved)
            .Field("scrolled", &InputEcho::scrolled)
            .Field("clicks", &InputEcho::clicks)
            .Field("finger", &InputEcho::finger)
            .Field("fingerDowns", &InputEcho::fingerDowns)
            .Field("screen", &InputEcho::screen)
            .Field("focusChanges", &InputEcho::focusChanges)
            .Field("focused", &InputEcho::focused);
    }
};

// Each item becomes two arguments: "held" gives --trace and InputEcho.held.
std::vector<std::string> TraceArgs(const std::vector<std::string>& items) {
    std::vector<std::string> args;
    for (const std::string& t : items) args.insert(args.end(), {"--trace", "InputEcho." + t});
    return args;
}

const std::vector<std::string> kEchoFields = {"presses", "held",   "walk",        "mouse",  "moved",        "scrolled",
                                              "clicks",  "finger", "fingerDowns", "screen", "focusChanges", "focused"};

class Recordings : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene below names InputEcho as a component type, so the type is registered before
        // any run loads that scene.
        Registry::Get().Of<InputEcho>();
        box.Scene("scenes/a.json", R"({"name": "Echo", "components": [{"type": "InputEcho"}]},
                                      {"name": "Walker", "components": [{"type": "Wanderer", "speed": 3}]})");
        box.Scene("scenes/b.json", R"({"name": "Other"})");
    }

    // The echo's fields and the wanderer's place, every frame, into `file`.
    std::vector<std::string> Traced(const fs::path& file) const {
        // The traces go to a file of the caller's choice. Tests that compare two runs give each
        // its own file, since the second would otherwise replace what the first wrote.
        std::vector<std::string> args = TraceArgs(kEchoFields);
        args.insert(args.end(), {"--trace", "/Walker:position", "--trace-out", file.string()});
        return args;
    }

    // A replay with the recording's own settings (no --settings).
    RunResult Replay(const fs::path& recording, std::vector<std::string> args) const {
        // args is a copy, so the caller's list stays as it was. The fixed options go in front and
        // the caller's follow, which lets a test pass an empty list.
        args.insert(args.begin(), {"--content", box.content().string(), "--headless", "--replay", recording.string()});
        return Sandbox::RunRaw(args);
    }

    Sandbox box;
};

// ---------------------------------------------------------------- headless runs of timelines

struct TimelineCase {
    const char* name;
    // Holds just the options that choose what is played; the test adds the timeline, settings and
    // time step itself.
    std::vector<std::string> start;  // --content and --scene-index or --build
    const char* timeline;            // content path of the timeline
    const char* settings;            // the settings file the run starts from
    // Seconds per frame of the recorded run. The replay is not told it and has to find it in the
    // recording.
    double dt;
    std::vector<std::string> traces;
};

class RecordingsOfTimelines : public ::testing::TestWithParam<TimelineCase> {};

TEST_P(RecordingsOfTimelines, ReplayTracesAndRecordAgainByteForByte) {
    // The path is timeline to recording to second recording. The first run plays the timeline and
    // records it, the second replays that file while recording again, and then both the traces and
    // the two recordings are compared as whole texts.
    const TimelineCase& c = GetParam();
    RegisterGameTypes();
    Sandbox box;
    const fs::path settings = box.File("settings.json", c.settings);
    // Two files are needed because recording onto the file being replayed is refused, as the last
    // test here checks.
    const fs::path recording = box.dir() / "run.recording.json", again = box.dir() / "again.recording.json";
    std::vector<std::string> traces;
    // Both runs get this same list in the same order, so their output can be compared without
    // parsing it.
    for (const std::string& t : c.traces) traces.insert(traces.end(), {"--trace", t});

    std::vector<std::string> args = c.start;
    // std::to_string writes six decimals, so 1.0 / 60 reaches the command as 0.016667. The
    // recorded run therefore steps by the rounded value, and the replay must step by that too, not
    // by an exact sixtieth.
    args.insert(args.end(),
                {"--headless", "--settings", settings.string(), "--input", (test::ContentRoot() / c.timeline).string(),
                 "--seconds", "20", "--dt", std::to_string(c.dt), "--record", recording.string()});
    args.insert(args.end(), traces.begin(), traces.end());
    RunResult recorded = Sandbox::RunRaw(args);
    ASSERT_EQ(recorded.status, 0) << recorded.log;
    // Twenty seconds at 0.016667 is about 1200 frames, at 0.033333 about 600 and at 0.01 it is
    // 2000. A run that stopped almost at once would make the comparisons below pass on next to
    // nothing, and this catches it.
    ASSERT_GT(Lines(recorded.out).size(), 100u);

    // The replay starts from the recorded settings, not from the file the run changed.
    std::vector<std::string> replayArgs{"--content",   test::ContentRoot().string(), "--headless",
                                        "--replay",    recording.string(),           "--record",
                                        again.string()};
    replayArgs.insert(replayArgs.end(), traces.begin(), traces.end());
    // No scene, time step or timeline is passed. They come from the recording, and --scene-index,
    // --dt and --input are refused beside --replay.
    RunResult replayed = Sandbox::RunRaw(replayArgs);
    ASSERT_EQ(replayed.status, 0) << replayed.log;
    // No --trace-out is given in either run, so the traces are in out.
    EXPECT_EQ(replayed.out, recorded.out);
    EXPECT_EQ(ReadText(again), ReadText(recording)) << "a replay records what it replays";
}

// The cases differ in time step and in how the run is started: two by scene index with saved
// progress in the settings, one by build name with empty settings. The name field becomes the end
// of the test's name, so it has to be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Levels, RecordingsOfTimelines,
    ::testing::Values(TimelineCase{"Level0At60",
                                   {"--content", test::ContentRoot().string(), "--scene-index", "2"},
                                   "inputs/solutions/level-00.json",
                                   R"({"OpenedLevel": 0, "SelectedLevel": 0})",
                                   1.0 / 60,
                                   {"tag:Player:position", "oyunKontrol.toplananAnahtar", "settings:OpenedLevel",
                                    "time"}},
                      TimelineCase{"Level18At30",
                                   {"--content", test::ContentRoot().string(), "--scene-index", "3"},
                                   "inputs/solutions/level-18.json",
                                   R"({"OpenedLevel": 18, "SelectedLevel": 18})",
                                   1.0 / 30,
                                   {"tag:Player:position", "oyunKontrol.toplananKalp", "GameManager.activeLevel"}},
                      TimelineCase{"ExampleAt100",
                                   {"--content", test::ContentRoot().string(), "--build", "example"},
                                   "inputs/example-pause.json",
                                   "{}",
                                   0.01,
                                   {"Metronome.ticks", "Metronome.realTicks", "timeScale"}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- a windowed run's SDL events

SDL_Event Pushed(Uint32 type) {
    SDL_Event e{};
    // The caller fills in the union member that belongs to this type, such as key for SDL_KEYDOWN
    // or wheel for SDL_MOUSEWHEEL.
    e.type = type;
    return e;
}

// Events a player makes, by the frame after which they are pushed into SDL's queue.
void PushPlayerEvents(int64_t frame) {
    SDL_Event e{};
    // What is pushed after frame n is read in frame n + 1, so the keys of case 2 go down in frame
    // 3. SDL_PushEvent copies the event, which is why one variable can be changed and pushed
    // again.
    switch (frame) {
        // Both keys go down after frame 2 and come up after frame 14. By then the focus loss has
        // already let go of both and E has been pressed again, so the release of E ends the second
        // press while the release of D comes for a key that is already up.
        case 2:
        case 14:
            e = Pushed(frame == 2 ? SDL_KEYDOWN : SDL_KEYUP);
            e.key.keysym.scancode = SDL_SCANCODE_E;
            SDL_PushEvent(&e);
            e.key.keysym.scancode = SDL_SCANCODE_D;
            SDL_PushEvent(&e);
            break;
        case 4:
            e = Pushed(SDL_MOUSEMOTION);
            // Position and relative motion are separate fields in SDL, and a pushed event has
            // neither worked out for it, so both are set.
            e.motion.x = 300, e.motion.y = 200, e.motion.xrel = 12, e.motion.yrel = -5;
            SDL_PushEvent(&e);
            e = Pushed(SDL_MOUSEBUTTONDOWN);
            e.button.button = SDL_BUTTON_RIGHT, e.button.x = 300, e.button.y = 200;
            SDL_PushEvent(&e);
            e.type = SDL_MOUSEBUTTONUP;  // a click within one frame: its release comes a frame later
            SDL_PushEvent(&e);
            break;
        case 6:
            e = Pushed(SDL_MOUSEWHEEL);
            // 1.5 has an exact binary form, so the total can later be compared with == after its
            // trip through the JSON trace.
            e.wheel.preciseY = 1.5f;
            SDL_PushEvent(&e);
            e = Pushed(SDL_FINGERDOWN);
            // SDL gives finger positions as fractions of the window: 0.25 and 0.5 mean a quarter
            // of the way across and half the way down. The motion that follows keeps the same
            // touch and finger ids, so it moves this finger and does not add to fingerDowns.
            e.tfinger.touchId = 3, e.tfinger.fingerId = 9, e.tfinger.x = 0.25f, e.tfinger.y = 0.5f;
            SDL_PushEvent(&e);
            e.type = SDL_FINGERMOTION, e.tfinger.x = 0.3f;
            SDL_PushEvent(&e);
            break;
        // No case pushes a finger-up event, so this loss of focus is what ends the touch.
        case 9:
            e = Pushed(SDL_WINDOWEVENT);
            e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;  // lets go of the keys and the finger
            SDL_PushEvent(&e);
            break;
        case 11:
            e = Pushed(SDL_WINDOWEVENT);
            e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
            SDL_PushEvent(&e);
            // E was never released by an event of its own. It counts as a new press because the
            // focus loss let go of it, which brings presses to 2.
            e = Pushed(SDL_KEYDOWN);
            e.key.keysym.scancode = SDL_SCANCODE_E;
            SDL_PushEvent(&e);
            break;
        // The braces give quit its own scope; without them the jump to default would cross its
        // initialisation and not compile.
        case 24: {
            SDL_Event quit = Pushed(SDL_QUIT);
            SDL_PushEvent(&quit);
            break;
        }
        default: break;
    }
}

// In a child on the offscreen video driver: a windowed run with measured frame times, fed by SDL
// events pushed between its frames, recorded and then replayed headless and in a window.
TEST_F(Recordings, AWindowedRunOfSdlEventsReplaysHeadless) {
    // The parent process leaves here with the child's result. Everything below runs in the child.
    if (!rendertest::GlChild::InChild()) return rendertest::GlChild::RunThisTest();
    const fs::path recording = box.dir() / "windowed.recording.json";
    const fs::path windowedTrace = box.dir() / "windowed.jsonl", replayTrace = box.dir() / "replay.jsonl";
    // RunCommand takes a full command line with the program name first, unlike the lists given to
    // Sandbox::RunRaw. The 60 frames are an upper bound that the pushed quit is expected to cut
    // short.
    std::vector<std::string> args{
        "keyway", "--content", box.content().string(), "--settings", (box.dir() / "settings.json").string(), "--frames",
        "60",     "--record",  recording.string()};
    for (const std::string& a : Traced(windowedTrace)) args.push_back(a);
    std::ostringstream out;
    // The callback runs after each frame, on the thread of the run, so its events wait in SDL's
    // queue for the next frame.
    const int status = RunCommand(args, out, [](const World& w) { PushPlayerEvents(w.time().frameCount()); });
    ASSERT_EQ(status, 0);

    RunResult replay = Replay(recording, Traced(replayTrace));
    ASSERT_EQ(replay.status, 0) << replay.log;
    const std::string windowed = ReadText(windowedTrace);
    EXPECT_EQ(ReadText(replayTrace), windowed);

    // Replayed in a window: the window's own events (the same ones, pushed again) do not reach the game.
    const fs::path windowedReplayTrace = box.dir() / "windowed-replay.jsonl";
    // With no --headless this opens a window again. If the events pushed here got through on top
    // of the recorded ones, counts such as presses or scrolled would differ from the first trace.
    std::vector<std::string> again{"keyway", "--content", box.content().string(), "--replay", recording.string()};
    for (const std::string& a : Traced(windowedReplayTrace)) again.push_back(a);
    ASSERT_EQ(RunCommand(again, out, [](const World& w) { PushPlayerEvents(w.time().frameCount()); }), 0);
    EXPECT_EQ(ReadText(windowedReplayTrace), windowed);

    // The run saw what was pushed: the quit after frame 24 ended it in frame 25.
    const std::vector<std::string> frames = Lines(windowed);
    // This has to be an ASSERT: back() on an empty list below would be undefined.
    ASSERT_EQ(frames.size(), 25u);
    const json last = json::parse(frames.back())["values"];
    // The totals in the last line cover the whole run. They show that the equal traces above are
    // of a run that did receive input, not of two idle ones.
    EXPECT_EQ(last["InputEcho.presses"], 2);
    EXPECT_EQ(last["InputEcho.clicks"], 1);
    EXPECT_EQ(last["InputEcho.fingerDowns"], 1);
    // A lower bound, since the window may report focus changes of its own besides the two pushed.
    EXPECT_GE(last["InputEcho.focusChanges"], 2);
    EXPECT_EQ(last["InputEcho.scrolled"], 1.5);
    const json rec = json::parse(ReadText(recording));
    // One time is kept for each frame played, the one in which the quit arrived included.
    EXPECT_EQ(rec["frameTimes"].size(), 25u);
    EXPECT_NE(rec["screen"], json::array({1920, 1080})) << "the window's size, not a headless screen";
    bool measured = false;
    // One time unlike the first is enough. A fixed step would store 25 equal values and leave
    // measured false.
    for (const json& t : rec["frameTimes"]) measured |= t != rec["frameTimes"][0];
    EXPECT_TRUE(measured) << "a windowed run without --dt measures its frames";
}

// ---------------------------------------------------------------- ends, errors and options

TEST_F(Recordings, ARunStoppedByASignalKeepsItsRecording) {
    const fs::path recording = box.dir() / "stopped.recording.json";
    // The last event lies at frame 40, far beyond the stop, so the recording ends with E still
    // held and the replay has to end there too.
    const fs::path timeline = box.File("keys.json", R"({"events": [{"frame": 3, "key": "E", "down": true},
        {"frame": 5, "mouse": [10, 20]}, {"frame": 40, "key": "E", "down": false}]})");
    const fs::path first = box.dir() / "first.jsonl", second = box.dir() / "second.jsonl";
    std::vector<std::string> args{"keyway",
                                  "--content",
                                  box.content().string(),
                                  "--headless",
                                  "--dt",
                                  "0.02",
                                  "--settings",
                                  (box.dir() / "settings.json").string(),
                                  "--input",
                                  timeline.string(),
                                  "--record",
                                  recording.string()};
    for (const std::string& a : Traced(first)) args.push_back(a);
    std::ostringstream out;
    const int status = RunCommand(args, out, [](const World& w) {
        // There is no --frames limit, so this signal is what ends the run. std::raise returns
        // after the handler has run, and the status of 0 below shows that the run then closes in
        // the normal way.
        if (w.time().frameCount() == 12) std::raise(SIGTERM);  // ends the run after this frame
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Lines(ReadText(first)).size(), 12u);
    EXPECT_EQ(json::parse(ReadText(recording))["frameTimes"].size(), 12u);

    RunResult replay = Replay(recording, Traced(second));
    ASSERT_EQ(replay.status, 0) << replay.log;
    EXPECT_EQ(ReadText(second), ReadText(first));
    // Guards against two traces that agree because neither saw the key.
    EXPECT_TRUE(Contains(ReadText(first), "\"InputEcho.presses\": 1")) << ReadText(first);
}

// A child copy of this test program plays a run that aborts in its 15th frame; the recording it
// leaves replays to the traces of the same run played to that frame.
TEST_F(Recordings, ARunThatCrashesKeepsItsRecording) {
    constexpr const char* kChild = "KEYWAY_CRASH_CHILD";  // the parent's sandbox, in the child
    const char* parentDir = std::getenv(kChild);
    // Parent and child run this same body. The variable makes the child use the parent's folder,
    // so both build the same paths; the sandbox that SetUp made in the child is left unused.
    const fs::path dir = parentDir && *parentDir ? fs::path(parentDir) : box.dir();
    const fs::path recording = dir / "crash.recording.json", timeline = dir / "keys.json";
    // Shared by the crashing run and by the reference run at the end, so the two differ in how
    // they stop, not in what they play.
    const std::vector<std::string> start{"--content",      (dir / "content").string(),       "--headless",
                                         "--settings",     (dir / "settings.json").string(), "--input",
                                         timeline.string()};
    if (parentDir && *parentDir) {
        std::vector<std::string> args{"keyway", "--record", recording.string()};
        args.insert(args.end(), start.begin(), start.end());
        std::ostringstream out;
        RunCommand(args, out, [](const World& w) {
            // std::abort runs no destructors and no exit handlers, so whatever the recording holds
            // must have been written out while the run was going on.
            if (w.time().frameCount() == 15) std::abort();
        });
        // Reached if the run returns. The child then exits by itself with a failure, and the
        // parent's check for a status of -1 reports it.
        FAIL() << "the run went on after its abort";
    }
    // Written before the child starts, because the child reads it from this folder.
    WriteText(timeline, R"({"events": [{"frame": 3, "key": "E", "down": true}, {"frame": 9, "scroll": [0, 2]}]})");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // /proc/self/exe is the running test program on Linux. The filter names this one test, so the
    // child does not go through the whole suite.
    rendertest::ChildResult child = rendertest::Spawn(
        {"/proc/self/exe", std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name()},
        {{kChild, dir.string()}}, dir / "child");
    ASSERT_EQ(child.status, -1) << "the child should have ended by its abort:\n" << child.out << child.err;
    ASSERT_TRUE(fs::exists(recording)) << child.out << child.err;
    // Parsing also proves that the file is complete JSON even though the run never got to close
    // it.
    EXPECT_EQ(json::parse(ReadText(recording))["frameTimes"].size(), 15u);

    const fs::path replayed = dir / "replayed.jsonl", played = dir / "played.jsonl";
    RunResult replay = Replay(recording, Traced(replayed));
    ASSERT_EQ(replay.status, 0) << replay.log;
    // The crashed run was asked for no traces, so the reference is a fresh run of the same
    // timeline that stops in good order after 15 frames.
    std::vector<std::string> args = start;
    args.insert(args.end(), {"--frames", "15"});
    for (const std::string& a : Traced(played)) args.push_back(a);
    ASSERT_EQ(Sandbox::RunRaw(args).status, 0);
    EXPECT_EQ(ReadText(replayed), ReadText(played));
    // The scroll of frame 9 must show in the trace, or the comparison above would say nothing
    // about input.
    EXPECT_TRUE(Contains(ReadText(played), "\"InputEcho.scrolled\": 2")) << ReadText(played);
}

TEST_F(Recordings, ABadRecordingIsRefusedNamingFileAndKey) {
    struct Case {
        const char* text;
        // A part of the expected log text that follows the file's path, so a case can check the
        // key and position without repeating the whole message.
        const char* message;
    };
    // The cases go from broken JSON through missing keys and bad values to bad events and an
    // unknown key. Each has one thing wrong, so the message can be tied to it. The OpenedLevel of
    // 4294967298 is 2^32 + 2: cut down to 32 bits it would pass as level 2, so it has to be
    // refused before any narrowing.
    const Case cases[] = {
        {"{\"format\": ", "not valid JSON"},
        {"[]", "expected a recording object"},
        {R"({"format": "keyway-recording/2", "frameTimes": [], "events": []})", "key 'format': expected"},
        {R"({"frameTimes": [], "events": []})", "needs \"format\""},
        {R"({"format": "keyway-recording/1", "events": []})", "needs \"frameTimes\""},
        {R"({"format": "keyway-recording/1", "frameTimes": [0.02, 5], "events": []})",
         "key 'frameTimes': [1]: expected seconds from 0.0001 to 1, got 5"},
        {R"({"format": "keyway-recording/1", "frameTimes": [0], "events": []})", "key 'frameTimes': [0]"},
        {R"({"format": "keyway-recording/1", "frameTimes": ["fast"], "events": []})", "key 'frameTimes': [0]"},
        {R"({"format": "keyway-recording/1", "seed": -1, "frameTimes": [], "events": []})", "key 'seed'"},
        {R"({"format": "keyway-recording/1", "build": "", "frameTimes": [], "events": []})", "key 'build'"},
        {R"({"format": "keyway-recording/1", "startScene": 1.5, "frameTimes": [], "events": []})", "key 'startScene'"},
        {R"({"format": "keyway-recording/1", "adverts": "maybe", "frameTimes": [], "events": []})", "key 'adverts'"},
        {R"({"format": "keyway-recording/1", "screen": [0, 720], "frameTimes": [], "events": []})", "key 'screen'"},
        {R"({"format": "keyway-recording/1", "settings": {"OpenedLevel": 4294967298}, "frameTimes": [], "events": []})",
         "key 'settings': 'OpenedLevel'"},
        {R"({"format": "keyway-recording/1", "frameTimes": [], "events": {}})", "events: expected a list of events"},
        {R"({"format": "keyway-recording/1", "frameTimes": [0.02], "events": [{"frame": 1, "mouse": [1]}]})",
         "events[0]: key 'mouse': expected screen pixels [x, y]"},
        {R"({"format": "keyway-recording/1", "frameTimes": [0.02], "events": [{"frame": 1, "focus": 1}]})",
         "events[0]: key 'focus': expected true or false"},
        {R"({"format": "keyway-recording/1", "frameTimes": [], "events": [], "extra": 1})", "unknown key 'extra'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case overwrites the same file, so the path is the same in all the messages and
        // SCOPED_TRACE tells the cases apart.
        const fs::path file = box.File("bad.recording.json", c.text);
        RunResult r = Replay(file, {});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, "--replay: " + file.string() + ": ")) << r.log;
        EXPECT_TRUE(Contains(r.log, c.message)) << r.log;
        // The complaint belongs in the log; out stays empty, so a reader of the traces never finds
        // an error message among them.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Recordings, OptionsThatWouldChangeAReplayOrDestroyAnInputAreRefused) {
    const fs::path recording = box.dir() / "r.recording.json";
    // A real recording is made first, so the replay cases below fail because of the options beside
    // it and not because the file is bad.
    ASSERT_EQ(box.Run({"--headless", "--frames", "3", "--record", recording.string()}).status, 0);
    const std::string recorded = ReadText(recording);
    const std::string settingsText = R"({"OpenedLevel": 2})";
    // Written after that first run, which therefore cannot have changed the text compared at the
    // end.
    const fs::path settings = box.File("settings.json", settingsText);
    const fs::path timeline = box.File("t.json", R"({"events": []})");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Some cases pair --replay with an option that would change or contradict it. Others aim
    // --record at a file the run reads, at a folder, or at nothing.
    const Case cases[] = {
        {{"--replay", recording.string(), "--seed", "4"}, "--replay: --seed is taken from the recording"},
        {{"--replay", recording.string(), "--dt", "0.1"}, "--replay: --dt is taken from the recording"},
        {{"--replay", recording.string(), "--scene-index", "1"}, "--replay: --scene-index is taken from"},
        {{"--replay", recording.string(), "--input", timeline.string()}, "--replay: --input is taken from"},
        {{"--replay", recording.string(), "--check"}, "--replay: --check does not go with a replay"},
        {{"--headless", "--replay", recording.string(), "--screenshot", "a.png"}, "screenshots are taken of windowed"},
        {{"--record"}, "--record needs a value (FILE)"},
        {{"--headless", "--frames", "2", "--record", settings.string()},
         "--record: '" + settings.string() + "' is the settings file of this run"},
        {{"--headless", "--frames", "2", "--input", timeline.string(), "--record", timeline.string()},
         "is the input timeline of this run"},
        {{"--headless", "--replay", recording.string(), "--record", recording.string()}, "is the recording replayed"},
        {{"--headless", "--frames", "2", "--record", box.dir().string()}, "is a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ArgsText(c.args));
        // box.Run is used here, not RunRaw, because the case about the settings file needs a run
        // that has this one as its own.
        RunResult r = box.Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, c.message)) << r.log;
    }
    // Three cases name these very files as the target of --record. Their texts are unchanged, so
    // the refusal comes before the target is opened for writing; a check made after opening would
    // already have emptied them.
    EXPECT_EQ(ReadText(settings), settingsText);
    EXPECT_EQ(ReadText(timeline), R"({"events": []})");
    EXPECT_EQ(ReadText(recording), recorded);
}

}  // namespace
}  // namespace kw::apptest
