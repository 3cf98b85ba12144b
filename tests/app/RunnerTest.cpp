// The keyway command as a whole: options, start scenes, when a run stops, content checks, and
// the exit status of each kind of failure.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "AppTestSupport.h"

namespace kw::apptest {
namespace {

// The two scenes differ in their Probe count, 1 in a.json and 2 in b.json, so a trace of
// Probe.count tells which scene a run really started in. StartsInTheSceneAsked depends on these
// numbers staying distinct.
constexpr const char* kProbeScene = R"({"name": "Player", "components": [{"type": "Probe", "count": 1}]})";
constexpr const char* kOtherScene = R"({"name": "Other", "components": [{"type": "Probe", "count": 2}]})";

// Hides any display and video driver from SDL while it lives.
class NoDisplay {
public:
    // The value is copied into a string before unsetenv, because the pointer from getenv may no
    // longer be valid once the variable is removed. An unset variable is kept as nullopt, which is
    // not the same as one set to an empty string.
    NoDisplay() {
        for (const char* name : kNames) {
            const char* v = std::getenv(name);
            saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
            ::unsetenv(name);
        }
    }
    // Puts back only what was set before: a variable saved as nullopt stays unset, and one that
    // was set but empty comes back empty.
    ~NoDisplay() {
        for (size_t i = 0; i < saved_.size(); ++i)
            if (saved_[i]) ::setenv(kNames[i], saved_[i]->c_str(), 1);
    }

private:
    // saved_ runs parallel to this list, entry i holding the earlier value of name i, so the
    // constructor and destructor must both walk it in this order.
    static constexpr const char* kNames[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"};
    std::vector<std::optional<std::string>> saved_;
};

class RunnerRun : public ::testing::Test {
protected:
    // gtest builds a new fixture and calls this before each test, so the tests that overwrite
    // scenes/b.json do not change what the next one starts with. The tests count on a.json being
    // build index 0 and b.json index 1.
    void SetUp() override {
        box.Scene("scenes/a.json", kProbeScene);
        box.Scene("scenes/b.json", kOtherScene);
    }
    Sandbox box;
};

TEST_F(RunnerRun, BadOptionsExitWithAMessageNamingTheOption) {
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // Each message is a fragment looked for in the log, so it may stop mid-sentence. The --dt rows
    // cover three separate refusals: text that is no number (1/60), zero or less, and a positive
    // number outside 0.0001 to 1. Thus 0 gets the "more than 0" message, while 0.00009, just under
    // the lower limit, gets the range message.
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"play"}, "unexpected argument 'play'"},
        {{"--headless", "--frames"}, "--frames needs a value (N)"},
        {{"--headless", "--frames", "ten"}, "--frames: 'ten' is not a whole number"},
        {{"--headless", "--frames", "-3"}, "--frames: '-3' is out of range"},
        {{"--headless", "--frames", "5", "--frames", "6"}, "--frames is given twice"},
        {{"--headless", "--dt", "-0.1"}, "--dt: must be more than 0 seconds"},
        {{"--headless", "--dt", "0"}, "--dt: must be more than 0 seconds"},
        {{"--headless", "--dt", "1/60"}, "--dt: '1/60' is not a number of seconds"},
        {{"--headless", "--dt", "1e-300"}, "--dt: must be from 0.0001 to 1 second, got '1e-300'"},
        {{"--headless", "--dt", "0.00009"}, "--dt: must be from 0.0001 to 1 second, got '0.00009'"},
        {{"--headless", "--dt", "1e300"}, "--dt: must be from 0.0001 to 1 second, got '1e300'"},
        {{"--headless", "--dt", "1.5"}, "--dt: must be from 0.0001 to 1 second, got '1.5'"},
        {{"--headless", "--seconds", "soon"}, "--seconds: 'soon' is not a number of seconds"},
        {{"--headless", "--seconds", "-1"}, "--seconds: must be 0 or more seconds"},
        {{"--headless", "--scene", "scenes/a.json", "--scene-index", "1"}, "--scene and --scene-index cannot both"},
        {{"--headless", "--scene-index", "-1"}, "--scene-index: '-1' is out of range"},
        {{"--headless", "--trace-every", "0"}, "--trace-every: '0' is out of range"},
        {{"--headless", "--seed", "random"}, "--seed: 'random' is not a whole number"},
        {{"--headless", "--adverts", "maybe"}, "--adverts: expected ready, none or skip, got 'maybe'"},
        {{"--headless", "--input"}, "--input needs a value (FILE)"},
        {{"--headless", "--trace", ""}, "--trace: needs an item"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--headless", "--build", ""}, "--build: needs a non-empty value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ArgsText(c.args));
        // A refused command line exits with 1, points to the help and writes only to the log;
        // standard output stays empty. The checks are EXPECTs, so one bad row does not hide the
        // rows after it.
        RunResult r = box.Run(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, c.message)) << r.log;
        EXPECT_TRUE(Contains(r.log, "keyway --help")) << r.log;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(RunnerRun, TracesNeverOverwriteTheSettingsFileOrTheTimeline) {
    const std::string settingsText = R"({"OpenedLevel": 7})";
    const fs::path settings = box.File("settings.json", settingsText);
    const std::string timelineText = R"({"events": [{"at": 0.1, "key": "E", "down": true}]})";
    const fs::path timeline = box.File("timeline.json", timelineText);
    // The folder has to exist for the path sub/../settings.json below to resolve to the settings
    // file on disk.
    fs::create_directories(box.dir() / "sub");
    struct Case {
        fs::path traceOut;
        const char* message;
    };
    // The second row is the settings file under another spelling, which comparing the paths as
    // plain text would miss. The message is still expected to quote the path as it was given.
    const Case cases[] = {
        {settings, "is the settings file of this run"},
        {box.dir() / "sub" / ".." / "settings.json", "is the settings file of this run"},
        {timeline, "is the input timeline of this run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.traceOut.string());
        RunResult r = box.Run({"--headless", "--frames", "3", "--trace", "frame", "--settings", settings.string(),
                               "--input", timeline.string(), "--trace-out", c.traceOut.string()});
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, "--trace-out: '" + c.traceOut.string() + "' " + c.message)) << r.log;
        // Both files are compared in full after each refusal, since a run that opened the trace
        // file for writing before refusing it would print the right message and still have emptied
        // the file.
        EXPECT_EQ(ReadText(settings), settingsText);
        EXPECT_EQ(ReadText(timeline), timelineText);
    }
    // Any other file takes the traces.
    const fs::path traces = box.dir() / "traces.jsonl";
    // Only the --trace-out path differs from the refused runs, so success here shows that the path
    // was the reason for the refusals. Three frames traced give three lines.
    RunResult ok = box.Run({"--headless", "--frames", "3", "--trace", "frame", "--settings", settings.string(),
                            "--input", timeline.string(), "--trace-out", traces.string()});
    EXPECT_EQ(ok.status, 0) << ok.log;
    EXPECT_EQ(Lines(ReadText(traces)).size(), 3u);
}

TEST_F(RunnerRun, HelpWindowsAndScreenshots) {
    // Help that was asked for is a success: it goes to standard output and leaves the log empty,
    // the reverse of the usage errors.
    RunResult help = box.Run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.out.starts_with("usage: keyway")) << help.out;
    EXPECT_TRUE(Contains(help.out, "--trace-every N"));
    EXPECT_EQ(help.log, "");

    {
        // With nothing to show a window on, a windowed run says so instead of opening one.
        NoDisplay none;
        RunResult windowed = box.Run({"--frames", "1"});
        EXPECT_EQ(windowed.status, 1);
        EXPECT_TRUE(Contains(windowed.log, "keyway: no display: ")) << windowed.log;
        EXPECT_TRUE(Contains(windowed.log, "--headless")) << windowed.log;
    }

    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    // The display variables are back by now, as the inner block has ended. These rows are refused
    // for options that do not go together; --check counts as a run without a window just as
    // --headless does.
    const Case cases[] = {
        {{"--headless", "--screenshot", "a.png", "--at", "1"}, "--screenshot: screenshots are taken of windowed runs"},
        {{"--headless", "--at", "1"}, "--at: needs --screenshot FILE"},
        {{"--headless", "--gizmos"}, "--gizmos: the reach overlay is drawn in windowed runs, not with --headless"},
        {{"--check", "--gizmos"}, "--gizmos: the reach overlay is drawn in windowed runs, not with --check"},
    };
    for (const Case& c : cases) {
        RunResult shot = box.Run(c.args);
        EXPECT_EQ(shot.status, 1);
        EXPECT_TRUE(Contains(shot.log, c.message)) << shot.log;
        EXPECT_TRUE(Contains(shot.log, "keyway --help")) << shot.log;
    }
}

TEST_F(RunnerRun, StartsInTheSceneAsked) {
    struct Case {
        std::vector<std::string> args;
        const char* header;  // the scene index the trace reports
        int count;           // the probe of that scene
    };
    // This scene is written to the content folder but not listed in the build, so it can be
    // started by path only and the trace reports index -1 for it.
    box.Scene("scenes/c.json", R"({"name": "Loose", "components": [{"type": "Probe", "count": 3}]})");
    const Case cases[] = {
        {{}, R"("scene": 0,)", 1},
        {{"--scene-index", "1"}, R"("scene": 1,)", 2},
        {{"--scene", "scenes/b.json"}, R"("scene": 1,)", 2},
        {{"--scene", "scenes/c.json"}, R"("scene": -1,)", 3},  // not in the build
    };
    for (const Case& c : cases) {
        // One frame is enough to trace the starting count. The row's own options are appended, and
        // the first row adds none, which covers the default start at index 0.
        std::vector<std::string> args{"--headless", "--frames", "1", "--trace", "Probe.count"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = box.Run(args);
        ASSERT_EQ(r.status, 0) << r.log;
        EXPECT_TRUE(Contains(r.out, c.header)) << r.out;
        // The closing brace is part of the text so that an expected 1 cannot match the start of a
        // longer number such as 10.
        EXPECT_TRUE(Contains(r.out, R"("Probe.count": )" + std::to_string(c.count) + "}")) << r.out;
    }
}

TEST_F(RunnerRun, StopsAfterFramesOrSecondsWhicheverComesFirst) {
    struct Case {
        std::vector<std::string> args;
        size_t frames;
        const char* lastTime;
    };
    // Without --dt a frame lasts 1/60 s, so 7 frames end at 0.116667. A run goes on until the time
    // reaches --seconds: with 0.25 s frames and a limit of 0.3, one frame gives 0.25, which is
    // short, so a second runs and ends at 0.5. In the last two rows the frame limit comes first (3
    // × 0.25 = 0.75), then the time limit (2 × 0.25 = 0.5).
    const Case cases[] = {
        {{"--frames", "7"}, 7, "0.116667"},
        {{"--frames", "0"}, 0, ""},
        {{"--dt", "0.02", "--seconds", "0.5"}, 25, "0.5"},  // 25 frames of 0.02 s, though their float sum falls short
        {{"--dt", "0.25", "--seconds", "1"}, 4, "1"},
        {{"--dt", "0.25", "--seconds", "0.3"}, 2, "0.5"},
        {{"--dt", "0.25", "--seconds", "0"}, 0, ""},
        {{"--dt", "0.25", "--seconds", "10", "--frames", "3"}, 3, "0.75"},
        {{"--dt", "0.25", "--seconds", "0.5", "--frames", "30"}, 2, "0.5"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--headless", "--trace", "unscaledTime"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = box.Run(args);
        ASSERT_EQ(r.status, 0) << r.log;
        std::vector<std::string> lines = Lines(r.out);
        // This must be an ASSERT: lines.back() below is undefined on an empty list. Rows that
        // expect 0 frames have no last line, hence the check of c.frames.
        ASSERT_EQ(lines.size(), c.frames) << r.out;
        if (c.frames) {
            EXPECT_TRUE(Contains(lines.back(), std::string(R"({"unscaledTime": )") + c.lastTime + "}")) << r.out;
        }
    }
}

TEST_F(RunnerRun, ContentErrorsExitWithTheirPlace) {
    // The count is text where the Probe takes a number. The expected message locates it by file,
    // object path and key, with components[0] being the first entry of the list.
    box.Scene("scenes/broken.json", R"({"name": "Bad", "components": [{"type": "Probe", "count": "many"}]})");
    struct Case {
        std::vector<std::string> args;
        const char* message;
    };
    const Case cases[] = {
        {{"--build", "missing"}, "builds/missing.json"},
        {{"--scene-index", "5"}, "there is no scene with build index 5"},
        {{"--scene", "scenes/none.json"}, "scenes/none.json"},
        {{"--scene", "scenes/broken.json"}, "scenes/broken.json: object /Bad: key 'components[0].count'"},
        {{"--content", (box.dir() / "nowhere").string()}, "the content folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> args{"--headless", "--frames", "1"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = box.Run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.log, c.message)) << r.log;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(RunnerRun, CheckReportsEveryErrorOfTheBuild) {
    RunResult good = box.Run({"--check"});
    EXPECT_EQ(good.status, 0) << good.log;
    EXPECT_TRUE(Contains(good.log, "check: build 'main': 2 scenes and 0 templates, no errors")) << good.log;

    // Holds three faults in two objects: a count of the wrong type, an unknown component type and
    // a reference to an id that no object has. One check has to report them all, so it must carry
    // on past the first error, both within an object and from one object to the next.
    box.Scene("scenes/b.json", R"({"name": "Bad", "components": [{"type": "Probe", "count": "many"}, {"type": "Nope"}]},
                                   {"name": "Worse", "components": [{"type": "Echo", "probe": "#nobody"}]})");
    RunResult bad = box.Run({"--check"});
    EXPECT_EQ(bad.status, 1);
    for (const char* part : {"scenes/b.json: object /Bad", "components[0].count", "Nope",
                             "scenes/b.json: object /Worse", "'nobody'", "check: build 'main': "})
        EXPECT_TRUE(Contains(bad.log, part)) << part << "\n" << bad.log;
    EXPECT_EQ(bad.out, "");

    // The build named on the command line replaces main for the check, and the error names the
    // file that was looked for.
    RunResult noBuild = box.Run({"--check", "--build", "other"});
    EXPECT_EQ(noBuild.status, 1);
    EXPECT_TRUE(Contains(noBuild.log, "builds/other.json")) << noBuild.log;
}

// Counts for a Probe it cannot work without.
class Counter : public Behaviour {
public:
    KW_COMPONENT(Counter, Behaviour)
    Ref<Probe> probe;
    // RequiredField ties the scene key "probe" to the member and makes leaving it out an error,
    // which is what the test below relies on.
    static void Reflect(TypeBuilder<Counter>& t) { t.RequiredField("probe", &Counter::probe); }
};

TEST_F(RunnerRun, CheckFailsOnARequiredReferenceLeftUnsetAndPassesOnceItIsSet) {
    // Makes the type known to the registry before a check reads a scene that names it; an unknown
    // type is an error of its own, as Nope shows above.
    Registry::Get().Of<Counter>();
    // A Probe is present in the scene, yet Tally does not refer to it: the check must not fill in
    // the reference by itself.
    box.Scene("scenes/b.json", R"({"id": "p", "name": "P", "components": [{"type": "Probe"}]},
                                   {"name": "Tally", "components": [{"type": "Counter"}]})");
    RunResult unset = box.Run({"--check"});
    EXPECT_EQ(unset.status, 1);
    EXPECT_TRUE(Contains(unset.log,
                         "scenes/b.json: object /Tally: key 'components[0].probe': required reference to Probe "
                         "is not set"))
        << unset.log;
    EXPECT_TRUE(Contains(unset.log, "check: build 'main': 1 error")) << unset.log;

    // The only change is "probe": "#p", which points to the object with id p and is resolved to
    // the Probe on it.
    box.Scene("scenes/b.json", R"({"id": "p", "name": "P", "components": [{"type": "Probe"}]},
                                   {"name": "Tally", "components": [{"type": "Counter", "probe": "#p"}]})");
    RunResult set = box.Run({"--check"});
    EXPECT_EQ(set.status, 0) << set.log;
}

// The real program, started from another folder: it finds the content folder beside itself.
TEST(RunnerProgram, FindsTheContentBesideItself) {
    fs::path program = fs::path(KEYWAY_BINARY_DIR) / "keyway";
    ASSERT_TRUE(fs::exists(program));
    // The working folder is changed so that content cannot be found relative to it. The pipe
    // carries standard output only, so 2>&1 is needed to read the errors as well. The build name
    // is meant not to exist: an error about its file shows that the search got as far as the
    // content folder.
    std::string command =
        "cd " + fs::temp_directory_path().string() + " && " + program.string() + " --check --build no-such-build 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, pipe)) output.append(buf, n);
    // pclose returns a wait status, not the exit code, so WEXITSTATUS has to extract it. A failing
    // cd would also end the command with an error, which is why the output is checked too.
    int status = ::pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(Contains(output, "builds/no-such-build.json")) << output;
    // This is the wording of the error for a content folder that does not exist, as in
    // ContentErrorsExitWithTheirPlace, so its absence tells a missing build from missing content.
    EXPECT_FALSE(Contains(output, "the content folder")) << output;
}

}  // namespace
}  // namespace kw::apptest
