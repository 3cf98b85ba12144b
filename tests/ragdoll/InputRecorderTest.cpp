// The input recorder: F2 switches recording, each frame while it is on appends the edges of W and
// S, the held A and D and the body's placement; the records are written beside the settings file
// atomically when recording is switched off and when the recorder ends, read back at start, and a
// malformed recording file is reported with its file and key and kept. The asset itself is loaded
// from content as scenes name it.
#include <gtest/gtest.h>

#include <optional>

#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/ragdoll/InputRecorder.h"
#include "platform/SettingsStore.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

namespace fs = std::filesystem;
using test::ReadText;
using test::WriteText;

// Parse must find exactly this format value: the malformed cases below expect a recording with
// version 2, or with no format key at all, to be refused with an error about "format".
const std::string kFormatKey = R"("format": "keyway-input-recording/1")";

// Takes the text of the records already joined by commas and wraps it into a complete file, so a
// case can put anything in the list, even a value that is not a record.
std::string Recording(const std::string& records) {
    return "{" + kFormatKey + R"(, "playerInputs": [)" + records + "]}";
}
// A valid record with every key present. The malformed cases are made by replacing exact pieces of
// this text, so a change to its spacing, key order or values must be carried into the strings they
// search for.
const std::string kRecord =
    R"({"wUp": false, "wDown": true, "sUp": false, "sDown": false, "a": false, "d": true, "pos": [1, 2, 3], "rot": [1, 0, 0, 0]})";

struct Recorder {
    test::TempContent folder;  // of the settings file; outlives the world, whose end writes into it
    SettingsStore store{folder.root() / "settings.json"};
    // Optional so that a test can end the world with reset() while the folder, the store and the
    // asset are still alive. After that only File(), Saved() and the asset may be used; Frame()
    // needs the scene.
    std::optional<test::PhysicsScene> s{std::in_place};
    // Shared with the component's asset handle, so a test can read or change the same list of
    // records that the recorder appends to.
    std::shared_ptr<InputRecorderSO> erkek = std::make_shared<InputRecorderSO>();
    Object* body = nullptr;
    InputRecorder* recorder = nullptr;
    std::vector<std::pair<const char*, bool>> keys;  // applied as the next frame's input

    // An earlier file has to be on disk before the first frame, because that is when the recorder
    // reads it. A test can therefore still change the asset or the services between construction
    // and the first Frame().
    explicit Recorder(const std::optional<std::string>& earlier = std::nullopt) {
        if (earlier) WriteText(File(), *earlier);
        s->world.SetService<InputState>(&s->input);
        // Keys are set from the loop's input hook, so they change inside the frame and count as
        // edges of that frame. The list is cleared after use, but a key that went down stays down
        // until a later frame releases it.
        s->loop.inputHooks.push_back([this] {
            for (const auto& [key, down] : keys) s->input.SetKey(key, down);
            keys.clear();
        });
        s->world.SetService<SettingsStore>(&store);
        body = &s->world.CreateObject("Body");
        recorder = &s->world.CreateObject("Recorder").AddComponent<InputRecorder>();
        recorder->erkek = Asset<InputRecorderSO>(erkek, "recordings/erkek.json");
        recorder->player = &body->transform();
    }
    fs::path File() const { return folder.root() / "erkek.recording.json"; }
    // One frame, after these keys went down (true) or up (false).
    void Frame(std::initializer_list<std::pair<const char*, bool>> changes = {}) {
        keys.assign(changes.begin(), changes.end());
        s->Steps(1);
    }
    // Takes two frames, because the release is needed before another press can be an edge.
    // Switching on therefore leaves two records, one for the press frame and one for the release
    // frame, and switching off leaves none. Press, one frame, press gives 2 + 1 + 0 = 3 records.
    void PressF2() {
        Frame({{"F2", true}});
        Frame({{"F2", false}});
    }
    // A file that does not parse fails the test with the parser's message and yields an empty
    // list, so the caller's own comparison still runs.
    std::vector<PlayerInput> Saved() const {
        std::string error;
        auto records = InputRecorderSO::Parse(ReadText(File()), File().string(), error);
        EXPECT_TRUE(records) << error;
        return records.value_or(std::vector<PlayerInput>{});
    }
};

PlayerInput Keys(bool wUp, bool wDown, bool sUp, bool sDown, bool a, bool d) {
    PlayerInput p;
    p.wUp = wUp, p.wDown = wDown, p.sUp = sUp, p.sDown = sDown, p.a = a, p.d = d;
    return p;
}

TEST(InputRecorder, F2SwitchesRecordingAndEachFrameRecordsTheEdgesOfWAndSAndTheHeldAAndD) {
    Recorder r;
    struct FrameCase {
        std::initializer_list<std::pair<const char*, bool>> keys;
        std::optional<PlayerInput> record;  // none: nothing is recorded in this frame
    };
    const FrameCase frames[] = {
        {{{"W", true}}, std::nullopt},                                      // not recording yet
        {{{"W", false}, {"F2", true}}, Keys(true, false, false, false, false, false)},  // on, in this frame
        {{{"F2", false}, {"W", true}}, Keys(false, true, false, false, false, false)},
        {{{"D", true}}, Keys(false, false, false, false, false, true)},     // W held: no edge
        {{{"W", false}, {"S", true}, {"A", true}}, Keys(true, false, false, true, true, true)},
        {{{"S", false}, {"D", false}}, Keys(false, false, true, false, true, false)},
        {{{"F2", true}}, std::nullopt},                                     // off, in this frame
        {{{"F2", false}, {"W", true}, {"A", false}}, std::nullopt},
    };
    std::vector<PlayerInput> expected;
    int frame = 0;
    for (const FrameCase& f : frames) {
        // Every frame gets a different placement, so a record taken from the wrong frame cannot
        // match. The fourth frame, for example, has the body at (3, 0.5, -2) turned by 45 degrees.
        r.body->transform().SetPosition(vec3(float(frame), 0.5f, -2));
        r.body->transform().SetRotation(Euler(0, 15.0f * float(frame), 0));
        ++frame;
        r.Frame(f.keys);
        if (f.record) {
            PlayerInput p = *f.record;
            // Reading the placement after the frame is valid because the body has no components
            // that could move it during the frame.
            p.pos = r.body->transform().position();
            p.rot = r.body->transform().rotation();
            expected.push_back(p);
        }
        // Compares the whole list so far, so a frame that should record nothing is checked as
        // well. It stops at the first mismatch, since every later comparison would fail for the
        // same reason.
        ASSERT_EQ(r.erkek->playerInputs, expected) << "after frame " << frame;
        EXPECT_EQ(r.recorder->Record, f.record.has_value()) << "after frame " << frame;
    }
    EXPECT_EQ(r.Saved(), expected) << "written when recording was switched off";
    EXPECT_TRUE(r.s->log.errors().empty());
}

TEST(InputRecorder, WritesThroughATemporaryFileRenamedOverTheOldOne) {
    Recorder r;
    // This frame lets the recorder start while there is no file. If the old text were written
    // first, it would be read at start as a malformed recording and moved aside, and nothing would
    // be left to replace.
    r.Frame();
    WriteText(r.File(), "an older file");
    const fs::path link = r.folder.root() / "old-link";
    fs::create_hard_link(r.File(), link);  // sees the old file's own bytes, whatever the path names later
    r.PressF2();
    r.Frame();
    r.PressF2();
    EXPECT_EQ(r.Saved().size(), 3u);
    // The hard link and the path share the same bytes on disk. Writing into the file would change
    // what the link shows, while renaming a new file over the path only changes what the path
    // names.
    EXPECT_EQ(ReadText(link), "an older file") << "the old file was written over in place, not replaced";
    for (const fs::directory_entry& e : fs::directory_iterator(r.folder.root()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".erkek.recording.json.tmp-")) << e.path();
}

struct EndCase {
    const char* name;
    void (*end)(Recorder& r);
    // Found by the test framework when it prints a parameter. Without it a failure would show the
    // raw bytes of the struct instead of the case's name.
    friend void PrintTo(const EndCase& c, std::ostream* o) { *o << c.name; }
};

class InputRecorderEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(InputRecorderEnd, WritesWhatWasNotWrittenYet) {
    Recorder r;
    r.PressF2();
    r.Frame();
    // Recording is still on here and nothing has been written, so the file read below can only
    // come from the ending under test.
    ASSERT_FALSE(fs::exists(r.File()));
    GetParam().end(r);
    EXPECT_EQ(r.Saved().size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(, InputRecorderEnd,
                         ::testing::Values(EndCase{"WorldEnds", [](Recorder& r) { r.s.reset(); }},
                                           EndCase{"SceneUnloads",
                                                   [](Recorder& r) {
                                                       r.s->world.UnloadScene(r.s->world.activeScene());
                                                   }},
                                           EndCase{"RecorderDestroyed",
                                                   [](Recorder& r) {
                                                       // The frame after the destruction must not add a
                                                       // record, as the expected count stays at the three
                                                       // frames recorded before it.
                                                       r.s->world.Destroy(r.recorder->object());
                                                       r.Frame();
                                                   }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputRecorder, NothingIsWrittenWithoutRecords) {
    Recorder r;
    // Lets the recorder start without ever switching recording on, so that ending the world
    // reaches a started recorder that has nothing to write.
    r.Frame();
    r.s.reset();
    EXPECT_FALSE(fs::exists(r.File()));
}

TEST(InputRecorder, WithoutASettingsStoreRecordsInMemoryAndSaysSo) {
    Recorder r;
    // Removes the store before the first frame, so the recorder never sees one.
    r.s->world.SetService<SettingsStore>(nullptr);
    r.PressF2();
    r.PressF2();
    EXPECT_EQ(r.erkek->playerInputs.size(), 2u);
    EXPECT_FALSE(r.recorder->Save());
    // Each matching line adds one to the sum. Both switching off and the direct call to Save()
    // find no store, yet the warning may appear only once.
    int warnings = 0;
    for (const auto& line : r.s->log.lines())
        warnings += line.level == LogLevel::Warning && line.text.find("kept in memory only") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(r.s->log.errors().empty());
    r.s.reset();
    EXPECT_FALSE(fs::exists(r.File()));
}

TEST(InputRecorder, CarriesOnFromTheRecordsOfAnEarlierRun) {
    // The two records read at start stay in front and the two frames of the first key press are
    // appended, which makes four in the saved file.
    Recorder r(Recording(kRecord + ", " + kRecord));
    r.Frame();
    ASSERT_EQ(r.erkek->playerInputs.size(), 2u);
    EXPECT_EQ(r.erkek->playerInputs[0].pos, vec3(1, 2, 3));
    r.PressF2();
    r.PressF2();
    EXPECT_EQ(r.Saved().size(), 4u);
}

struct MalformedCase {
    const char* name;
    std::string text;
    const char* key;  // the key the error names, or the problem when it names none
    friend void PrintTo(const MalformedCase& c, std::ostream* o) { *o << c.name; }
};

// Replaces the first occurrence of a piece of the valid record. The piece must occur in it, as
// replace() throws std::out_of_range when find() returns npos. Replacing the text of "d" with
// nothing, for example, gives a record that lacks that key.
std::string WithRecord(const std::string& from, const std::string& to) {
    std::string record = kRecord;
    record.replace(record.find(from), from.size(), to);
    return Recording(record);
}

class InputRecorderMalformed : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(InputRecorderMalformed, IsReportedWithFileAndKeyAndKept) {
    const MalformedCase& c = GetParam();
    Recorder r(c.text);
    r.erkek->playerInputs.push_back(PlayerInput{});  // the content's records: the file replaces them
    r.Frame();
    EXPECT_TRUE(r.s->log.HasError({r.File().string(), c.key})) << ::testing::PrintToString(r.s->log.errors());
    // The record put into the asset above must be gone too: a file that exists but cannot be read
    // does not fall back to the content's records.
    EXPECT_TRUE(r.erkek->playerInputs.empty());
    const fs::path kept = r.File().string() + ".broken-1";
    EXPECT_EQ(ReadText(kept), c.text);
    EXPECT_TRUE(r.s->log.HasError({kept.string()}));

    // Recording must still work after the failed read. The new file holds only the two new frames,
    // and saving it must leave the copy of the broken text untouched.
    r.PressF2();
    r.PressF2();
    EXPECT_EQ(r.Saved().size(), 2u) << "a fresh recording replaces the broken one";
    EXPECT_EQ(ReadText(kept), c.text) << "and the broken one stays beside it";
}

// The number cases cover two limits: 1e39 fits a double but not a float, whose largest value is
// about 3.4e38, while 1e999 is too large even for a double and is looked for by its own text.
// ZeroRotation puts a valid record first, so the error has to name index 1 and not just the first
// entry.
INSTANTIATE_TEST_SUITE_P(
    , InputRecorderMalformed,
    ::testing::Values(
        MalformedCase{"NotJson", "{\"format\": ", "not valid JSON"},
        MalformedCase{"NotAnObject", "[1, 2]", "expected an object"},
        MalformedCase{"WrongFormat", R"({"format": "keyway-input-recording/2", "playerInputs": []})", "format"},
        MalformedCase{"NoFormat", R"({"playerInputs": []})", "format"},
        MalformedCase{"UnknownTopKey", "{" + kFormatKey + R"(, "playerInputs": [], "speed": 2})", "speed"},
        MalformedCase{"ListNotAList", "{" + kFormatKey + R"(, "playerInputs": {}})", "playerInputs"},
        MalformedCase{"RecordNotAnObject", Recording("true"), "playerInputs[0]"},
        MalformedCase{"FlagNotABool", WithRecord(R"("wUp": false)", R"("wUp": 0)"), "playerInputs[0].wUp"},
        MalformedCase{"MissingKey", WithRecord(R"(, "d": true)", ""), "playerInputs[0].d"},
        MalformedCase{"UnknownKey", WithRecord(R"("a": false)", R"("a": false, "jump": true)"), "playerInputs[0].jump"},
        MalformedCase{"PosTooShort", WithRecord("[1, 2, 3]", "[1, 2]"), "playerInputs[0].pos: expected an array of 3 numbers [x, y, z], got an array of 2"},
        MalformedCase{"PosNotNumbers", WithRecord("[1, 2, 3]", R"([1, "2", 3])"), "playerInputs[0].pos[1]"},
        MalformedCase{"RotTooLong", WithRecord("[1, 0, 0, 0]", "[1, 0, 0, 0, 0]"), "playerInputs[0].rot"},
        MalformedCase{"BeyondAFloat", WithRecord("[1, 2, 3]", "[1, 1e39, 3]"), "playerInputs[0].pos[1]"},
        MalformedCase{"BeyondADouble", WithRecord("[1, 2, 3]", "[1e999, 2, 3]"), "1e999"},
        MalformedCase{"ZeroRotation", Recording(kRecord + ", " + kRecord.substr(0, kRecord.find("\"rot\"")) +
                                                R"("rot": [0, 0, 0, 0]})"),
                      "playerInputs[1].rot"}),
    [](const auto& info) { return std::string(info.param.name); });

// The asset as a scene names it: read from the content folder, or a load error naming the file and key.
struct SceneCase {
    const char* name;
    std::string asset;
    bool loads;
    // Read only when the load is expected to fail, so the good case can leave it empty.
    const char* error;
    friend void PrintTo(const SceneCase& c, std::ostream* o) { *o << c.name; }
};

class InputRecorderAsset : public ::testing::TestWithParam<SceneCase> {};

TEST_P(InputRecorderAsset, LoadsFromContentAsScenesNameIt) {
    const SceneCase& c = GetParam();
    // The scene names its component by type, so the type has to be registered before the scene is
    // loaded.
    RegisterRagdollTypes();
    test::TempContent files;
    World world;
    Content content{files.root()};
    SceneManager scenes{world, content};
    files.Write("recordings/erkek.json", c.asset);
    files.Write("scenes/rig.json", R"({"format": "keyway-scene/1", "objects": [
        {"id": "rec", "name": "Recorder", "components": [{"type": "InputRecorder", "erkek": "recordings/erkek.json"}]}]})");
    ContentErrors errors;
    ASSERT_EQ(scenes.LoadScenePath("scenes/rig.json", -1, &errors), c.loads);
    if (!c.loads) {
        // The fault must be reported once, and against the asset's own path rather than just the
        // scene that refers to it.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].ToString().find("recordings/erkek.json"), std::string::npos) << errors[0].ToString();
        EXPECT_NE(errors[0].ToString().find(c.error), std::string::npos) << errors[0].ToString();
        return;
    }
    auto* recorder = world.FindFirst<InputRecorder>();
    ASSERT_NE(recorder, nullptr);
    ASSERT_TRUE(recorder->erkek);
    ASSERT_EQ(recorder->erkek->playerInputs.size(), 1u);
    EXPECT_TRUE(recorder->erkek->playerInputs[0].wDown);
    EXPECT_EQ(recorder->erkek->playerInputs[0].pos, vec3(1, 2, 3));
}

INSTANTIATE_TEST_SUITE_P(, InputRecorderAsset,
                         ::testing::Values(SceneCase{"Good", Recording(kRecord), true, ""},
                                           SceneCase{"Malformed", WithRecord(R"("a": false)", R"("a": "no")"), false,
                                                     "playerInputs[0].a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputRecorderSO, WritesWhatItReadsBackExactly) {
    PlayerInput p = Keys(true, false, false, true, true, false);
    // Values such as 0.1 have no exact binary form, so they survive the exact comparison below
    // only if enough digits are written. The default record beside them shows that an untouched
    // rotation is accepted too, which a zero one would not be.
    p.pos = vec3(0.1f, -3.25e-5f, 12345.678f);
    p.rot = glm::normalize(quat(0.3f, -0.2f, 0.7f, 0.1f));
    const std::vector<PlayerInput> records{p, PlayerInput{}};
    std::string error;
    const std::string text = InputRecorderSO::Format(records);
    EXPECT_EQ(InputRecorderSO::Parse(text, "x", error), records) << error << "\n" << text;
    // Reading back alone would not notice if writing and reading both used another order, so the
    // text itself is checked for w as the first number.
    EXPECT_NE(text.find(R"("rot": [)" + Json(p.rot.w).dump()), std::string::npos) << "w first: " << text;
    // An empty list must come back as a present but empty result, which differs from the missing
    // result of a failed parse.
    EXPECT_EQ(InputRecorderSO::Parse(InputRecorderSO::Format({}), "x", error), std::vector<PlayerInput>{});
}

}  // namespace
}  // namespace kw
