// The game's own content assets: every sound is a short, clean mono clip that can be heard, every
// animator file loads with the parameters and states that the game code drives, and every template
// builds without an error.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "app/EngineModules.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/World.h"
#include "engine/scene/Builder.h"
#include "engine/scene/TemplateAsset.h"
#include "game/GameTypes.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// The root comes from a path fixed at build time, so the tests find the content whatever directory
// they are run from.
fs::path ContentRoot() { return fs::path(KEYWAY_SOURCE_DIR) / "content"; }

// Content paths of the files with the given extension below a content folder, sorted.
std::vector<std::string> FilesIn(const std::string& folder, const std::string& extension, bool recursive) {
    std::vector<std::string> out;
    fs::path dir = ContentRoot() / folder;
    // A missing folder gives an empty list, where the directory iterators would throw. Callers
    // that need at least one file therefore check for that themselves.
    if (!fs::exists(dir)) return out;
    auto add = [&](const fs::directory_entry& e) {
        // The extension is compared with its leading dot and in exact case, as in ".wav". Paths
        // are kept relative to the content root with forward slashes on every platform, so they
        // can be compared directly with the paths in kSounds.
        if (e.is_regular_file() && e.path().extension() == extension)
            out.push_back(fs::relative(e.path(), ContentRoot()).generic_string());
    };
    if (recursive)
        for (const auto& e : fs::recursive_directory_iterator(dir)) add(e);
    else
        for (const auto& e : fs::directory_iterator(dir)) add(e);
    // Directory iteration has no specified order; sorting keeps the order of checks and failure
    // messages the same from run to run.
    std::sort(out.begin(), out.end());
    return out;
}

// ---------------------------------------------------------------- sounds

struct SoundCase {
    const char* path;
    // Both bounds are inclusive and in seconds.
    float minSeconds, maxSeconds;
    bool loop;  // played looped: its end must run on into its start without a jump
};

// The clips that the scenes and templates name.
const SoundCase kSounds[] = {
    {"sounds/door.wav", 0.5f, 3, false},       {"sounds/trap.wav", 0.2f, 2, false},
    {"sounds/flame.wav", 0.5f, 3, false},      {"sounds/woodslide.wav", 0.5f, 3, false},
    {"sounds/ballspawn.wav", 0.2f, 2, false},  {"sounds/wind.wav", 2, 8, true},
    {"sounds/kup.wav", 0.2f, 2, false},        {"sounds/footsteps.wav", 0.8f, 4, true},
    {"sounds/levelcomplete.wav", 1, 4, false}, {"sounds/key.wav", 0.3f, 2, false},
    {"sounds/die.wav", 0.5f, 3, false},        {"sounds/cheer.wav", 0.5f, 3, false},
    {"sounds/select.wav", 0.3f, 2, false},     {"sounds/click.wav", 0.02f, 0.5f, false},
    {"sounds/whoosh.wav", 0.3f, 2, false},     {"sounds/toll.wav", 1.5f, 4, false},
    {"music/set1.wav", 10, 20, true},          {"music/set2.wav", 10, 20, true},
    {"music/menu.wav", 10, 20, true},
};

// A failed load is recorded as a non-fatal failure and returns null, so each caller must test the
// pointer before using the clip.
std::shared_ptr<const AudioClip> LoadClip(const std::string& path) {
    std::string error;
    auto clip = AudioClip::LoadAsset((ContentRoot() / path).string(), error);
    EXPECT_TRUE(clip) << path << ": " << error;
    return clip;
}

TEST(ContentSounds, EveryClipIsShortMonoAudibleAndUnclipped) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.path);
        auto clip = LoadClip(c.path);
        if (!clip) continue;
        EXPECT_EQ(clip->channels(), 1);
        EXPECT_EQ(clip->frequency(), 22050);
        EXPECT_GE(clip->length(), c.minSeconds);
        EXPECT_LE(clip->length(), c.maxSeconds);
        // The limit is 1 MiB, 1,048,576 bytes. The longest clip allowed in the table, 20 s of
        // 16-bit mono at 22050 Hz, needs 882,000 bytes of samples and so still fits.
        EXPECT_LT(fs::file_size(ContentRoot() / c.path), 1u << 20);
        auto data = clip->data();
        int peak = 0;
        double energy = 0, sum = 0;
        for (int16_t s : data) {
            peak = std::max(peak, std::abs(int(s)));
            // Squares are summed as doubles because an int would overflow at once: two samples of
            // -32768 already give 2^31, one more than a 32-bit int can hold.
            energy += double(s) * s;
            sum += s;
        }
        // Dividing by 32768 puts the level on a scale where 1 is full scale. The 0.03 floor below
        // is then an RMS of about 983 sample units, and the 0.01 limit on the mean about 328.
        double rms = std::sqrt(energy / data.size()) / 32768.0;
        EXPECT_LT(peak, 32700) << "clipped";
        EXPECT_GT(peak, 16000) << "too quiet";
        EXPECT_GT(rms, 0.03) << "barely audible";
        EXPECT_LT(std::abs(sum / data.size()) / 32768.0, 0.01) << "DC offset";
        // A one-shot starts and ends near silence, so it neither clicks in nor cuts off.
        if (!c.loop) {
            // 600 sample units is a little under 2% of full scale.
            EXPECT_LT(std::abs(int(data.front())), 600);
            EXPECT_LT(std::abs(int(data.back())), 600);
            continue;
        }
        // A loop's seam is no bigger a step than the sound makes elsewhere.
        int largestStep = 0;
        // Subtracting two 16-bit samples is done in int, so even the widest step, 65535, does not
        // overflow.
        for (size_t i = 1; i < data.size(); ++i) largestStep = std::max(largestStep, std::abs(data[i] - data[i - 1]));
        // The step from the last sample back to the first is judged against the clip's own
        // movement. With a last sample of 400, a first of -300 and a largest inner step of 900,
        // the seam of 700 passes; in a smoother clip whose largest step is 500 it fails.
        EXPECT_LE(std::abs(data.front() - data.back()), largestStep) << "the loop jumps at its seam";
    }
}

// The listing is checked here from disk to table; a table entry with no file on disk fails in
// LoadClip instead. A new sound therefore needs an entry in kSounds, which also puts it through
// the level and length checks above.
TEST(ContentSounds, EverySoundFileIsCheckedAndNoTwoSoundAlike) {
    std::set<std::string> listed;
    for (const SoundCase& c : kSounds) listed.insert(c.path);
    std::vector<std::string> files = FilesIn("sounds", ".wav", true);
    std::vector<std::string> music = FilesIn("music", ".wav", true);
    files.insert(files.end(), music.begin(), music.end());
    for (const std::string& f : files) EXPECT_TRUE(listed.count(f)) << f << " is not in the checked list";

    // Two sounds alike (a copy, or a copy with a little changed) correlate closely sample by sample.
    std::vector<std::shared_ptr<const AudioClip>> clips;
    // A clip that fails to load is still pushed, as null, so that clips[i] keeps matching
    // kSounds[i] for the messages below.
    for (const SoundCase& c : kSounds) clips.push_back(LoadClip(c.path));
    // Starting b after a compares each pair once and no clip with itself.
    for (size_t a = 0; a < clips.size(); ++a)
        for (size_t b = a + 1; b < clips.size(); ++b) {
            if (!clips[a] || !clips[b]) continue;
            auto x = clips[a]->data(), y = clips[b]->data();
            // Clips of different lengths are compared from their first samples over the length of
            // the shorter one.
            size_t n = std::min(x.size(), y.size());
            double xy = 0, xx = 0, yy = 0;
            for (size_t i = 0; i < n; ++i) {
                xy += double(x[i]) * y[i];
                xx += double(x[i]) * x[i];
                yy += double(y[i]) * y[i];
            }
            // This is a normalised correlation between -1 and 1, so volume does not matter: for y
            // = 2x the sums are xy = 2S, xx = S and yy = 4S, which gives 2S / 2S = 1. The absolute
            // value taken below also catches an inverted copy, at -1. The floor of 1.0 avoids
            // dividing by zero when one overlap is pure silence; xy is 0 then, and so is the
            // result.
            double correlation = xy / std::sqrt(std::max(1.0, xx * yy));
            EXPECT_LT(std::abs(correlation), 0.8) << kSounds[a].path << " sounds like " << kSounds[b].path;
        }
}

// ---------------------------------------------------------------- animators

std::shared_ptr<const AnimatorController> LoadController(const std::string& path) {
    std::string error;
    auto c = AnimatorController::LoadAsset((ContentRoot() / path).string(), error);
    EXPECT_TRUE(c) << error;
    return c;
}

TEST(ContentAnimators, EveryControllerAndClipFileLoads) {
    // The search is not recursive, because the clips in the subfolder are a different kind of
    // file, loaded by AnimationClip in the second loop.
    std::vector<std::string> controllers = FilesIn("animators", ".json", false);
    EXPECT_FALSE(controllers.empty());
    for (const std::string& path : controllers) {
        SCOPED_TRACE(path);
        LoadController(path);
    }
    for (const std::string& path : FilesIn("animators/clips", ".json", true)) {
        std::string error;
        auto clip = AnimationClip::LoadAsset((ContentRoot() / path).string(), error);
        EXPECT_TRUE(clip) << error;
        if (clip) {
            EXPECT_GT(clip->length, 0.0f) << path;
        }
    }
}

struct ParameterCase {
    const char* name;
    AnimatorParameterType type;
};

void ExpectParameters(const AnimatorController& c, std::initializer_list<ParameterCase> expected) {
    const ControllerDefinition& d = c.definition();
    for (const ParameterCase& p : expected) {
        int i = d.FindParameter(HashAnimatorName(p.name));
        // The assertion keeps a negative index from reaching the array below. Being fatal, it
        // leaves only this helper: the rest of this controller's parameters go unchecked, while
        // the caller moves on to its next controller.
        ASSERT_GE(i, 0) << c.file() << " has no parameter " << p.name;
        EXPECT_EQ(d.parameters[size_t(i)].type, p.type) << c.file() << ": " << p.name;
    }
}

// A state counts as found when any layer of the controller has it; which layer does not matter.
void ExpectStates(const AnimatorController& c, std::initializer_list<const char*> states) {
    for (const char* s : states) {
        bool found = false;
        for (const AnimatorLayer& layer : c.definition().layers) found = found || layer.FindState(s) >= 0;
        EXPECT_TRUE(found) << c.file() << " has no state " << s;
    }
}

// The controllers that the character templates and display models name.
std::vector<std::string> TemplateControllers(const std::string& folder) {
    std::vector<std::string> out;
    for (const std::string& path : FilesIn(folder, ".json", false)) {
        auto json = nlohmann::json::parse(std::ifstream(ContentRoot() / path));
        // Only components on a template's first object are looked at. Controllers shared by
        // several templates are listed once per template, so the size of the result counts
        // templates with an animator there, not distinct controllers.
        for (const auto& component : json["objects"][0]["components"])
            if (component["type"] == "Animator") out.push_back(component["controller"]);
    }
    return out;
}

TEST(ContentAnimators, CharacterControllersHaveTheParametersTheGameSets) {
    std::vector<std::string> controllers = TemplateControllers("templates/characters");
    EXPECT_GE(controllers.size(), 3u) << "at least three playable characters";
    using T = AnimatorParameterType;
    for (const std::string& path : controllers) {
        SCOPED_TRACE(path);
        auto c = LoadController(path);
        if (!c) continue;
        ExpectParameters(*c, {{"Speed", T::Float},
                              {"MotionSpeed", T::Float},
                              {"Grounded", T::Bool},
                              {"Jump", T::Bool},
                              {"FreeFall", T::Bool},
                              {"Die", T::Bool},
                              {"CarryIn", T::Trigger},
                              {"CarryOut", T::Trigger},
                              {"vic1", T::Trigger},
                              {"setup", T::Trigger}});
    }
}

TEST(ContentAnimators, DisplayModelControllersHaveTheMenuTriggersAndStates) {
    std::vector<std::string> controllers = TemplateControllers("templates/menu");
    // Only the two counts are compared; the names of the models and characters are not matched up.
    EXPECT_EQ(controllers.size(), TemplateControllers("templates/characters").size())
        << "one display model per playable character";
    for (const std::string& path : controllers) {
        SCOPED_TRACE(path);
        auto c = LoadController(path);
        if (!c) continue;
        using T = AnimatorParameterType;
        ExpectParameters(*c, {{"HappyIdle", T::Trigger}, {"Thinking", T::Trigger}, {"Selected", T::Trigger}});
        // Each trigger needs a state of the same name, since the display model tests set a trigger
        // and then look for its name as the current state.
        ExpectStates(*c, {"HappyIdle", "Thinking", "Selected"});
    }
}

// ---------------------------------------------------------------- templates

TEST(ContentTemplates, EveryTemplateBuildsWithoutAnError) {
    // The component types are registered before anything is loaded, as CharacterScene does before
    // it loads its template.
    RegisterEngineTypes();
    RegisterGameTypes();
    Content content(ContentRoot());
    std::vector<std::string> templates = FilesIn("templates", ".json", true);
    EXPECT_FALSE(templates.empty());
    World scratch;
    for (const std::string& path : templates) {
        // The errors are collected afresh for each template, so that one broken template does not
        // fail those after it.
        ContentErrors errors;
        auto t = content.LoadTemplate(path, errors);
        if (t) {
            Builder builder(scratch, content, scratch.activeScene(), errors);
            Object& root = builder.Place(t->document(), t->root(), nullptr);
            builder.ReadFields();
            // All templates are built in the same world, so each one is discarded before the next
            // is placed.
            scratch.Discard(root);
        }
        // This stands outside the null check so that a template that could not be loaded still has
        // its errors reported.
        EXPECT_TRUE(errors.empty()) << Describe(errors);
    }
}

}  // namespace
}  // namespace kw
