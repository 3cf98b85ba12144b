// Content errors, found by `keyway --check` without playing and met by a run while it plays: a
// file that a scene names and that cannot be read (pictures and fonts too, which a run reads only
// when it first draws them), a scene or template that cannot be loaded, a reference left unset,
// a level left without its character. Each names file, object and key, and ends with status 1.
#include <gtest/gtest.h>

#include "engine/core/MissingReference.h"
#include "engine/render/FontAtlas.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

// Points into the real project's content folder, not into a test's sandbox. The tests therefore
// depend on the project files they read through it, such as ui/key.png and sounds/key.wav.
fs::path ProjectFile(const std::string& contentPath) { return fs::path(KEYWAY_SOURCE_DIR) / "content" / contentPath; }

// The first part of a good file of the project: a file cut short.
std::string Cut(const std::string& contentPath, double fraction) {
    // Read as bytes into a string, so the same helper serves pictures, fonts and sounds.
    const std::string whole = ReadText(ProjectFile(contentPath));
    // The cast drops the decimals: half of a 1001-byte file keeps 500 bytes. A fraction of 1 would
    // return the whole file, which is no broken file at all.
    return whole.substr(0, size_t(double(whole.size()) * fraction));
}
// Cuts at a fixed byte, where Cut takes a share of the length, so the result does not shift when
// the project file grows or shrinks. A file shorter than the limit comes back whole, because
// substr stops at the end.
std::string Head(const std::string& contentPath, size_t bytes) {
    return ReadText(ProjectFile(contentPath)).substr(0, bytes);
}

// One object of the scene names every kind of file with good files, which --check passes.
constexpr const char* kGoodObject = R"({"name": "Good", "components": [
    {"type": "Image", "sprite": "ui/good.png"}, {"type": "Text", "font": "fonts/good.ttf"},
    {"type": "AudioSource", "clip": "sounds/good.wav"}]})";

// The three paths written here must match the ones in kGoodObject. Call this before running a
// scene that holds that object, otherwise the good scene names files that do not exist.
void WriteGoodFiles(const Sandbox& box) {
    box.Write("ui/good.png", ReadText(ProjectFile("ui/key.png")));
    box.Write("fonts/good.ttf", ReadText(ProjectFile(std::string(FontAtlas::kBuiltinSansFile))));
    box.Write("sounds/good.wav", ReadText(ProjectFile("sounds/key.wav")));
}

// One case of a file that cannot be loaded. The component, key and path serve twice: BrokenObject
// puts them into the scene, and the tests build the expected log line from them, so a wrong name
// here breaks both sides.
struct BrokenFile {
    const char* what;
    const char* component;  // the only component of object /Broken, naming the file
    const char* key;        // its field
    // May end in a group, as in "audio/bad.mixer.json#SFX". The log is expected to repeat it in
    // full, while FileOf strips the group to get the file to write.
    const char* path;       // the file named, written with bytes unless it is missing
    // Empty bytes do not mean a missing file: with missing left false, an empty file is written,
    // which is what the empty picture case needs.
    std::string bytes;
    // Entries that give five values keep this false, so their file is written. Only the entries
    // that end in true leave the path without a file.
    bool missing = false;
};

// Builds the list anew on each call and reads the project files for the cut cases while doing so.
// Each path must be unique, because one test writes all the files into a single sandbox, where a
// repeated path would overwrite the earlier case.
std::vector<BrokenFile> BrokenFiles() {
    // Binary contents with zero bytes need the explicit length given to std::string, since the
    // plain constructor would stop at the first zero. The path outside the content folder is
    // marked missing, so the tests never write there.
    return {
        {"a deleted picture", "Image", "sprite", "ui/gone.png", "", true},
        {"a picture of garbage", "Image", "sprite", "ui/garbage.png", "this is not a picture"},
        {"an empty picture", "Image", "sprite", "ui/empty.png", ""},
        {"a picture cut short", "Image", "sprite", "ui/cut.png", Cut("ui/key.png", 0.5)},
        {"a picture with a broken header", "Image", "sprite", "ui/header.png",
         std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\xff')},
        {"a picture of 9000 x 9000 pixels", "Image", "sprite", "ui/huge.png",
         std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x23\x28\0\0\x23\x28\x08\x06\0\0\0\0\0\0\0", 33)},
        {"a picture outside the content folder", "Image", "sprite", "../outside.png", "", true},
        {"a deleted font", "Text", "font", "fonts/gone.ttf", "", true},
        {"a font of garbage", "Text", "font", "fonts/garbage.ttf", "this is not a font at all"},
        {"a font cut short", "Text", "font", "fonts/cut.ttf", Head(std::string(FontAtlas::kBuiltinSansFile), 8)},
        {"a font cut in its tables", "Text", "font", "fonts/cut-tables.ttf",
         Cut(std::string(FontAtlas::kBuiltinSansFile), 0.3)},
        {"a deleted sound", "AudioSource", "clip", "sounds/gone.wav", "", true},
        {"a WAV cut short", "AudioSource", "clip", "sounds/cut.wav", Cut("sounds/key.wav", 0.5)},
        {"a WAV of its header only", "AudioSource", "clip", "sounds/header.wav", Head("sounds/key.wav", 36)},
        {"a broken Ogg Vorbis file", "AudioSource", "clip", "sounds/broken.ogg",
         std::string("OggS\0\x02", 6) + std::string(60, '\x11')},
        {"a mesh file of another format", "MeshHolder", "mesh", "meshes/bad.json", R"({"format": "keyway-mesh/9"})"},
        {"a material that is not JSON", "MeshRenderer", "material", "materials/bad.json", "{\"format\": "},
        {"an animator controller without states", "Animator", "controller", "animators/bad.json", "[]"},
        {"a mixer file of garbage", "AudioSource", "outputAudioMixerGroup", "audio/bad.mixer.json#SFX", "garbage"},
    };
}

// The file part of a path that names a group inside a file ("audio/x.mixer.json#SFX").
std::string FileOf(const std::string& path) { return path.substr(0, path.find('#')); }

// Joins the pieces into JSON without escaping, so component, key and path must not contain quotes
// or backslashes. The file is named by the object's only component, which is why the expected
// messages say components[0].
std::string BrokenObject(const BrokenFile& c) {
    return std::string(R"({"name": "Broken", "components": [{"type": ")") + c.component + R"(", ")" + c.key +
           R"(": ")" + c.path + R"("}]})";
}

// Gives each case its own sandbox, so the single error counted at the end can only come from that
// case's file.
TEST(CheckFiles, EveryBrokenFileAScenesNamesFailsTheCheckNamingItsPlace) {
    for (const BrokenFile& c : BrokenFiles()) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        // The first scene names no files, which leaves scenes/b.json as the only source of errors.
        box.Scene("scenes/a.json", R"({"name": "Plain"})");
        // Writes to the path without its group: "audio/bad.mixer.json#SFX" becomes the file
        // audio/bad.mixer.json.
        if (!c.missing) box.Write(FileOf(c.path), c.bytes);
        box.Scene("scenes/b.json", BrokenObject(c));
        RunResult r = box.Run({"--check"});
        EXPECT_EQ(r.status, 1) << r.log;
        // Built from the same case as the scene, so the check must name the file, the object, the
        // field and the path exactly as the scene wrote them.
        const std::string place =
            std::string("scenes/b.json: object /Broken: key 'components[0].") + c.key + "': cannot load " + c.path;
        EXPECT_TRUE(Contains(r.log, place)) << place << "\n" << r.log;
        // The build name in front of the number pins the count: a log saying 11 errors would not
        // contain this text.
        EXPECT_TRUE(Contains(r.log, "check: build 'main': 1 error")) << r.log;
    }
}

// Runs two checks in one sandbox. The first proves that the good files pass, so the errors of the
// second can be put down to the broken files added in between.
TEST(CheckFiles, GoodFilesPassAndEveryBrokenOneIsListedInOneCheck) {
    Sandbox box;
    WriteGoodFiles(box);
    box.Scene("scenes/a.json", kGoodObject);
    box.Scene("scenes/b.json", kGoodObject);
    RunResult good = box.Run({"--check"});
    EXPECT_EQ(good.status, 0) << good.log;

    // Every broken file at once, named from a template too: the check lists each of them.
    std::string objects;
    // Kept in one list because it is walked twice, once to write the files and once to look for
    // their messages.
    const std::vector<BrokenFile> cases = BrokenFiles();
    for (size_t i = 0; i < cases.size(); ++i) {
        const BrokenFile& c = cases[i];
        if (!c.missing) box.Write(FileOf(c.path), c.bytes);
        // The objects all share the name Broken, so their messages differ only in the key and the
        // path. The separator is skipped for the first one to keep the JSON array valid.
        objects += (i ? ", " : "") + BrokenObject(c);
    }
    // The broken objects sit under Holder, so the check must report them as /Holder/Broken and
    // name the template file, not the scene that uses it.
    box.Write("templates/broken.json",
              R"({"format": "keyway-scene/1", "objects": [{"name": "Holder", "children": [)" + objects + "]}]}");
    // Takes the place of the good second scene. scenes/a.json stays as it was and must add no
    // errors.
    box.Scene("scenes/b.json", R"({"name": "Copy", "template": "templates/broken.json"})");
    RunResult bad = box.Run({"--check"});
    EXPECT_EQ(bad.status, 1);
    for (const BrokenFile& c : cases) {
        const std::string place = std::string("templates/broken.json: object /Holder/Broken: key 'components[0].") +
                                  c.key + "': cannot load " + c.path;
        EXPECT_TRUE(Contains(bad.log, place)) << place << "\n" << bad.log;
    }
    // With 19 cases the log must say 19 errors. This also catches a file reported twice, which the
    // search for each message above would not notice.
    EXPECT_TRUE(Contains(bad.log, "check: build 'main': " + std::to_string(cases.size()) + " errors")) << bad.log;
}

// Every run loads audio/main.mixer.json whether a scene names it or not.
TEST(CheckFiles, TheMixerEveryRunLoadsIsCheckedAndABrokenOneFailsARun) {
    // Neither scene mentions the mixer, so an error about it can only come from the load that
    // every run does by itself.
    Sandbox box;
    box.Scene("scenes/a.json", R"({"name": "Plain"})");
    box.Scene("scenes/b.json", R"({"name": "Plain"})");
    box.Write("audio/main.mixer.json", R"({"format": "keyway-mixer/1", "groups": 3})");
    // The same broken mixer goes through both ways in, the check and a short headless run, and
    // both must end with status 1.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--check"}, std::vector<std::string>{"--headless", "--frames", "2"}}) {
        SCOPED_TRACE(args.front());
        RunResult r = box.Run(args);
        EXPECT_EQ(r.status, 1) << r.log;
        // Only the file name and the colon are compared, so the rest of the message may be worded
        // differently in the two modes.
        EXPECT_TRUE(Contains(r.log, "audio/main.mixer.json: ")) << r.log;
    }
}

// ---------------------------------------------------------------- met while playing

// Does, when called from a timeline, what a game does with its content at run time.
class ContentUser : public Behaviour {
public:
    KW_COMPONENT(ContentUser, Behaviour)
    Template spawn;
    Ref<Probe> needed;
    // Off by default, so that a case about templates or scenes does not also report the unset
    // reference and spoil its count of one error.
    bool needsProbe = false;
    void Update() override {
        // Runs again in every update while the reference is unset, yet the test below expects one
        // content error over six frames. Repeated reports of the same missing reference must
        // therefore count once.
        if (needsProbe && !needed) ReportMissing(*this, "needed", "nothing is counted");
    }
    // The template is placed only when a timeline event calls this, so a broken one is met in the
    // middle of the run.
    void Spawn() { world().Instantiate(spawn); }
    // The index is a build index. The world must already hold a SceneManager service, because the
    // result is used directly.
    void LoadScene(int index) { world().service<SceneManager>()->LoadScene(index); }
    // The strings given here are the names that the scenes and timelines below use, so renaming
    // one means changing the JSON too.
    static void Reflect(TypeBuilder<ContentUser>& t) {
        t.Field("spawn", &ContentUser::spawn)
            .Field("needed", &ContentUser::needed)
            .Field("needsProbe", &ContentUser::needsProbe)
            .Method("Spawn", &ContentUser::Spawn)
            .Method("LoadScene", &ContentUser::LoadScene);
    }
};

// Each case meets one content error in a different way. The run must report it, keep playing, and
// turn it into status 1 only at the end.
TEST(ContentErrorsInARun, EndAHeadlessRunWithStatusOneAfterItPlayedToItsEnd) {
    struct Case {
        const char* what;
        // Pasted behind the comma that follows the component's type, so it must not be empty.
        // Cases that need no setting therefore spell out needsProbe as false.
        const char* fields;  // of the ContentUser in scenes/a.json
        const char* call;    // a timeline event's call, or empty
        const char* message;
    };
    const Case cases[] = {
        {"a reference it needs left unset", R"("needsProbe": true)", "",
         "scenes/a.json: ContentUser on /User: needed is not set; nothing is counted"},
        {"a template that cannot be placed", R"("spawn": "templates/bad.json")", R"("method": "Spawn")",
         "templates/bad.json: object /Bad: key 'components[0].count'"},
        {"a later scene that cannot be loaded", R"("needsProbe": false)", R"("method": "LoadScene", "arg": 1)",
         "scenes/b.json: object /Broken: key 'components[0].count'"},
        {"a later scene the build does not have", R"("needsProbe": false)", R"("method": "LoadScene", "arg": 7)",
         "there is no scene with build index 7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        Registry::Get().Of<ContentUser>();
        box.Scene("scenes/a.json",
                  std::string(R"({"name": "User", "components": [{"type": "ContentUser", )") + c.fields + "}]}");
        // Text where the probe's count belongs makes this scene unloadable. It is broken in all
        // four cases, but only the one that loads index 1 may report it.
        box.Scene("scenes/b.json", R"({"name": "Broken", "components": [{"type": "Probe", "count": "many"}]})");
        box.Write("templates/bad.json", R"({"format": "keyway-scene/1", "objects": [{"name": "Bad",
            "components": [{"type": "Probe", "count": "many"}]}]})");
        // An empty call gives an empty event list, and the error then comes from Update alone.
        // Otherwise the call happens in frame 2, with more frames still to play.
        std::string events = *c.call ? std::string(R"({"frame": 2, "call": "ContentUser", )") + c.call + "}" : "";
        fs::path timeline = box.File("input.json", R"({"events": [)" + events + "]}");
        // Tracing every frame gives one output line per frame, which is how the test can tell how
        // long the run lasted.
        RunResult r = box.Run({"--headless", "--frames", "6", "--input", timeline.string(), "--trace", "Probe.count",
                               "--trace-every", "1"});
        EXPECT_EQ(r.status, 1) << r.log;
        EXPECT_TRUE(Contains(r.log, c.message)) << r.log;
        EXPECT_TRUE(Contains(r.log, "the run met 1 content error")) << r.log;
        EXPECT_EQ(Lines(r.out).size(), 6u) << "the run plays on to its end";
    }
}

// The counterpart to the cases above: the same component needs its probe and spawns a template,
// but both are valid, so nothing may raise the status.
TEST(ContentErrorsInARun, AGoodSceneStillEndsWithStatusZero) {
    Sandbox box;
    Registry::Get().Of<ContentUser>();
    box.Scene("scenes/a.json", R"({"id": "p", "name": "P", "components": [{"type": "Probe"}]},
        {"name": "User", "components": [{"type": "ContentUser", "needsProbe": true, "needed": "#p",
                                         "spawn": "templates/good.json"}]})");
    box.Write("templates/good.json", R"({"format": "keyway-scene/1", "objects": [{"name": "Good",
        "components": [{"type": "Probe", "count": 3}]}]})");
    fs::path timeline =
        box.File("input.json", R"({"events": [{"frame": 2, "call": "ContentUser", "method": "Spawn"}]})");
    RunResult r = box.Run({"--headless", "--frames", "6", "--input", timeline.string()});
    EXPECT_EQ(r.status, 0) << r.log;
}

// A level scene whose level manager cannot make the character it should start with.
TEST(ContentErrorsInARun, ALevelLeftWithoutItsCharacterFailsTheRun) {
    // GameManager and Level are game types, so they must be registered before a scene can name
    // them.
    RegisterGameTypes();
    struct Case {
        const char* what;
        const char* chars;
        const char* message;
    };
    const Case cases[] = {
        {"no characters listed", "[]",
         "scenes/a.json: GameManager on /GameManager: Chars is not set; no character is created"},
        {"a character template that cannot be placed", R"(["templates/char.json"])",
         "scenes/a.json: GameManager on /GameManager: Chars[0] (templates/char.json) cannot be placed; no character is "
         "created"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        // Written in both cases, though only the second lists it. Its probe has text for a count,
        // so it cannot be placed.
        box.Write("templates/char.json", R"({"format": "keyway-scene/1", "objects": [{"name": "Hero",
            "components": [{"type": "Probe", "count": "many"}]}]})");
        // The chars text goes in as a raw JSON value, so it must be a complete array. The rest of
        // the scene is the same in both cases, which leaves the character list as the only cause
        // of failure.
        box.Scene("scenes/a.json", std::string(R"(
            {"name": "GameManager", "components": [{"type": "GameManager", "Levels": ["#level0"], "Chars": )") +
                                       c.chars + R"(,
               "camPos": [[0, 5, -5]], "camRot": [[20, 0, 0]], "firstCam": "#cam"}]},
            {"id": "cam", "name": "FirstCam"},
            {"id": "level0", "name": "Level0", "active": false,
             "components": [{"type": "Level", "spawnPoint": "#level0/Spawn"}],
             "children": [{"name": "Spawn", "position": [2, 0, 0]}]})");
        // There is no timeline: the manager must report the missing character by itself within
        // three frames.
        RunResult r = box.Run({"--headless", "--frames", "3"});
        EXPECT_EQ(r.status, 1) << r.log;
        EXPECT_TRUE(Contains(r.log, c.message)) << r.log;
    }
}

}  // namespace
}  // namespace kw::apptest
