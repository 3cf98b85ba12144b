// The audio mixer: files, group levels from exposed decibel parameters, and the sources routed
// through its groups, from scenes and from code.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/SceneManager.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// Master -> SFX -> Steps, Master -> Music; Steps sits 6.02 dB (half) below SFX by itself.
const char* kMixer = R"({
  "format": "keyway-mixer/1",
  "groups": [
    {"name": "Master"},
    {"name": "SFX", "parent": "Master"},
    {"name": "Music", "parent": "Master"},
    {"name": "Steps", "parent": "SFX", "volume": -6.0206}
  ],
  "parameters": [
    {"name": "MasterVolume", "group": "Master"},
    {"name": "SFXVolume", "group": "SFX"},
    {"name": "MusicVolume", "group": "Music", "value": -10}
  ]
})";

// Writes a small mixer file to a temporary folder, loads it as a whole mixer or as a single group,
// and checks gains, errors and the sources routed through it. A group's gain is the product of the
// linear gains from itself up to the root, so a parameter set on one group reaches all groups
// below it. References to one file share one mixer, and its levels can be set through const
// pointers, so a change made through one reference shows in the others. The suite for bad files
// builds on the same fixture and adds a faulty file beside the good one. Each test gets its own
// fixture, and with it its own folder, world and levels.
class AudioMixerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAudioTypes();
        files.Write("audio/main.mixer.json", kMixer);
    }
    // The EXPECT reports a failed load but does not stop the test, so the result may be null and
    // callers assert it before use.
    std::shared_ptr<const AudioMixer> Mixer() {
        std::string error;
        auto m = AudioMixer::LoadAsset((files.root() / "audio/main.mixer.json").string(), error);
        EXPECT_TRUE(m) << error;
        return m;
    }
    // A group is addressed as the mixer's path, then '#', then the group's name. As with Mixer, a
    // failure is reported here and null is returned.
    std::shared_ptr<const AudioMixerGroup> Group(const std::string& name) {
        std::string error;
        auto g = AudioMixerGroup::LoadAsset((files.root() / "audio/main.mixer.json").string() + "#" + name, error);
        EXPECT_TRUE(g) << error;
        return g;
    }

    // Declared first, so it is built before the other members and destroyed after them, and also
    // catches what the audio system logs at either end of its life.
    test::LogCapture log;
    test::TempContent files;
    World world;
    // Must stay below world: members are built in this order and destroyed in reverse, so the
    // system gets a finished world and is gone before the world is.
    AudioSystem audio{world, AudioBackendKind::Silent};
};

TEST_F(AudioMixerFiles, ExposedParametersSetTheGainOfTheirGroupAndEveryGroupBelowIt) {
    auto mixer = Mixer();
    ASSERT_TRUE(mixer);
    EXPECT_EQ(mixer->master().name(), "Master");
    EXPECT_FLOAT_EQ(mixer->GetFloat("MusicVolume"), -10) << "the file's starting value";

    // The first row of fields is in decibels as passed to SetFloat, the second in linear gain as a
    // source would be multiplied by it.
    struct Case {
        float master, sfx, music;
        float gainSfx, gainSteps, gainMusic;
    };
    // Gain is 10^(dB / 20), so -6.0206 dB is 0.5. With master and SFX both there, SFX has 0.5 *
    // 0.5 = 0.25, Steps halves that again to 0.125, and Music takes only the master's 0.5. -80 dB
    // counts as full silence, while -79.9 dB still gives about 0.0001, ten times the tolerance
    // used below. At the top, 35 is held at 20 dB, a gain of 10.
    const Case cases[] = {
        {0, 0, 0, 1, 0.5f, 1},
        {0, -80, 0, 0, 0, 1},              // silent group, and its child with it
        {0, -6.0206f, 0, 0.5f, 0.25f, 1},  // half amplitude
        {-6.0206f, -6.0206f, 0, 0.25f, 0.125f, 0.5f},
        {-80, 0, 0, 0, 0, 0},  // the root silences everything
        {0, -79.9f, 0, std::pow(10.0f, -79.9f / 20), std::pow(10.0f, -79.9f / 20) * 0.5f, 1},
        {0, -200, 20, 0, 0, 10},  // kept within -80..+20 dB
        {0, 0, 35, 1, 0.5f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("master " + std::to_string(c.master) + ", SFX " + std::to_string(c.sfx) + ", music " +
                     std::to_string(c.music));
        // Each case sets all three parameters, so no level carries over from the case before. A
        // value outside the range is still accepted and returns true; it is only moved to the
        // nearest limit.
        EXPECT_TRUE(mixer->SetFloat("MasterVolume", c.master));
        EXPECT_TRUE(mixer->SetFloat("SFXVolume", c.sfx));
        EXPECT_TRUE(mixer->SetFloat("MusicVolume", c.music));
        EXPECT_NEAR(mixer->FindGroup("SFX")->gain(), c.gainSfx, 1e-5);
        EXPECT_NEAR(mixer->FindGroup("Steps")->gain(), c.gainSteps, 1e-5);
        EXPECT_NEAR(mixer->FindGroup("Music")->gain(), c.gainMusic, 1e-5);
    }
    float v = 0;
    EXPECT_TRUE(mixer->GetFloat("SFXVolume", v));
    EXPECT_EQ(v, 0);
    mixer->SetFloat("SFXVolume", -200);
    EXPECT_EQ(mixer->GetFloat("SFXVolume"), -80) << "reads back as kept";
    // Clearing drops the value set from code and brings back the file's -10, not 0 dB.
    EXPECT_TRUE(mixer->ClearFloat("MusicVolume"));
    EXPECT_FLOAT_EQ(mixer->GetFloat("MusicVolume"), -10);
}

TEST_F(AudioMixerFiles, AnUnknownParameterChangesNothingReturnsFalseAndIsLoggedOnce) {
    auto mixer = Mixer();
    ASSERT_TRUE(mixer);
    // Names are matched by case, so SfxVolume is not SFXVolume. The call repeats as a game would
    // do it every frame, which is why the log must not grow with it.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(mixer->SetFloat("SfxVolume", -80));
    // 123 is a marker: a failed read must leave the caller's variable as it was, so that a default
    // put there beforehand survives.
    float v = 123;
    EXPECT_FALSE(mixer->GetFloat("SfxVolume", v));
    EXPECT_EQ(v, 123);
    // NaN cannot be moved to a limit like a number that is too large, so it is refused and the
    // level stays at its starting 0 dB, a gain of 1.
    EXPECT_FALSE(mixer->SetFloat("SFXVolume", std::nanf("")));
    EXPECT_FALSE(mixer->SetFloat("SFXVolume", std::nanf("")));
    EXPECT_EQ(mixer->GetFloat("SFXVolume"), 0);
    EXPECT_EQ(mixer->FindGroup("SFX")->gain(), 1);
    // Six calls failed: three sets and one read with the unknown name, then two sets with NaN.
    // They leave two lines, as repeats of the same mistake are not logged again.
    ASSERT_EQ(log.errors().size(), 2u) << "one line for the name, one for the unreadable value";
    EXPECT_TRUE(log.HasError({"SfxVolume", "MasterVolume, SFXVolume, MusicVolume"}));
}

TEST_F(AudioMixerFiles, EveryReferenceToOneFileSharesOneMixer) {
    auto mixer = Mixer();
    auto sfx = Group("SFX");
    ASSERT_TRUE(mixer && sfx);
    // These compare addresses, not names: the group must point back into the very mixer loaded
    // before it, not into an equal copy.
    EXPECT_EQ(sfx->audioMixer(), mixer.get());
    EXPECT_EQ(sfx->parent(), &mixer->master());
    std::string error;
    // The extra ./ spells the same file differently. It must still lead to the shared mixer, or a
    // level set through one spelling would not be heard through the other.
    auto master = AudioMixerGroup::LoadAsset((files.root() / "audio/./main.mixer.json").string(), error);
    ASSERT_TRUE(master) << error;
    EXPECT_EQ(master.get(), &mixer->master()) << "a file with no group named is its root group";

    // Through a scene's content folder, as a settings screen's mixer field and a source's group
    // field would load them.
    Content content(files.root());
    // Content hands assets back as pointers to const void. The cast is valid because the type id
    // and the loader passed in both stand for AudioMixer and must be kept in step.
    auto viaContent = std::static_pointer_cast<const AudioMixer>(content.LoadAsset(
        "audio/main.mixer.json", typeid(AudioMixer),
        [](const std::string& f, std::string& e) { return std::shared_ptr<const void>(AudioMixer::LoadAsset(f, e)); },
        error));
    EXPECT_EQ(viaContent.get(), mixer.get());
    // Set through the pointer that came from the content folder and read through the group loaded
    // directly: half amplitude must show up there at once.
    viaContent->SetFloat("SFXVolume", -6.0206f);
    EXPECT_NEAR(sfx->gain(), 0.5f, 1e-5);

    // The mixer the runner traces.
    audio.SetMixer(mixer);
    float v = 0;
    ASSERT_TRUE(audio.mixer());
    EXPECT_TRUE(audio.mixer()->GetFloat("SFXVolume", v));
    EXPECT_NEAR(v, -6.0206f, 1e-4);
}

TEST_F(AudioMixerFiles, ASourceAddedAtRunTimeHearsItsGroup) {
    Object& o = world.CreateObject("Trap");
    auto& s = o.AddComponent<AudioSource>();
    // With this off, only the explicit Play below starts the source.
    s.playOnAwake = false;
    // A clip made in code has no content path, so the path part of the asset stays empty.
    s.clip = Asset<AudioClip>(test::Tone(1.0f), "");
    s.volume = 0.8f;
    EXPECT_FLOAT_EQ(s.effectiveGain(), 0.8f) << "no group: straight out";
    s.outputAudioMixerGroup = Asset<AudioMixerGroup>(Group("Steps"), "audio/main.mixer.json#Steps");
    s.Play();
    const AudioMixer& mixer = *s.outputAudioMixerGroup->audioMixer();
    // The source's own volume times the gain of Steps: 0.8 * 0.5 = 0.4.
    EXPECT_NEAR(s.effectiveGain(), 0.4f, 1e-5);
    mixer.SetFloat("SFXVolume", -80);
    EXPECT_EQ(s.effectiveGain(), 0);
    EXPECT_TRUE(s.isPlaying()) << "a silenced group keeps its sounds going";
    mixer.SetFloat("SFXVolume", -6.0206f);
    // SFX now halves the level as well: 0.8 * 0.5 * 0.5 = 0.2. It comes back from silence without
    // another Play.
    EXPECT_NEAR(s.effectiveGain(), 0.2f, 1e-5);
    mixer.SetFloat("MusicVolume", -80);
    EXPECT_NEAR(s.effectiveGain(), 0.2f, 1e-5) << "a sibling group changes nothing";
    s.mute = true;
    EXPECT_EQ(s.effectiveGain(), 0);
}

TEST_F(AudioMixerFiles, ScenesNameClipsGroupsAndTheirFieldsByContentPath) {
    // 8000 bytes of 16-bit mono are 4000 samples, half a second at 8000 Hz. That is long enough
    // for the source to be still playing after the single frame below.
    files.Write("sounds/door.wav", test::Wav(1, 1, 8000, 16, std::string(8000, '\0')));
    files.Write("scenes/s.json", R"({"format": "keyway-scene/1", "objects": [
        {"id": "door", "components": [{"type": "AudioSource", "clip": "sounds/door.wav",
          "outputAudioMixerGroup": "audio/main.mixer.json#SFX", "loop": true, "playOnAwake": true,
          "volume": 0.5, "pitch": 1.5, "spatialBlend": 0.25, "minDistance": 2, "maxDistance": 40}]},
        {"id": "camera", "components": [{"type": "AudioListener"}]}]})");
    Content content(files.root());
    SceneManager scenes(world, content);
    ContentErrors errors;
    ASSERT_TRUE(scenes.LoadScenePath("scenes/s.json", -1, &errors)) << Describe(errors);
    // Loading has put the objects in the world, where they are found by path. The pointer belongs
    // to the world's component and is not owned here.
    auto* s = world.FindPath("/door")->GetComponent<AudioSource>();
    ASSERT_TRUE(s && s->clip && s->outputAudioMixerGroup);
    EXPECT_EQ(s->clip->samples(), 4000);
    EXPECT_EQ(s->clip->name(), "door");
    EXPECT_EQ(s->outputAudioMixerGroup->name(), "SFX");
    EXPECT_TRUE(s->loop);
    EXPECT_EQ(s->pitch, 1.5f);
    EXPECT_EQ(s->spatialBlend, 0.25f);
    EXPECT_EQ(s->maxDistance, 40);
    EXPECT_EQ(audio.listener(), world.FindPath("/camera")->GetComponent<AudioListener>());
    // The source is set to play on awake, so this frame both starts it and moves it on by 0.1 s of
    // real time.
    test::AudioFrame(world, audio, 0.1f);
    EXPECT_TRUE(s->isPlaying());

    // The registry serves the runner's traces and sets, by field name.
    const TypeInfo& type = s->type();
    // write turns the live value into JSON, so state that changes while playing can be read by
    // name in the same way as fields set from the scene.
    EXPECT_EQ(type.FindField("isPlaying")->write(*s), Json(true));
    EXPECT_NEAR(type.FindField("time")->write(*s).get<float>(), 0.15f, 1e-4) << "0.1 s at pitch 1.5";
    // The group is written back as the reference text the scene used, not as its bare name.
    EXPECT_EQ(type.FindField("outputAudioMixerGroup")->write(*s), Json("audio/main.mixer.json#SFX"));
    // The next line dereferences the method that was found, so a missing one has to end the test
    // here.
    ASSERT_TRUE(type.FindMethod("Stop"));
    CallMethod(*s, *type.FindMethod("Stop"), Value{});
    EXPECT_FALSE(s->isPlaying());
}

// One faulty mixer file. The name becomes part of the test's name and may hold only letters and
// digits; the message is a piece of the expected error.
struct BadMixer {
    const char* name;
    std::string text;
    std::string key;  // as the error names it, empty for the file as a whole
    std::string message;
};

// groups is pasted between the brackets of the list and rest directly after them, so rest has to
// begin with its own comma, as in , "parameters": [].
std::string WithGroups(const std::string& groups, const std::string& rest = "") {
    return R"({"format": "keyway-mixer/1", "groups": [)" + groups + "]" + rest + "}";
}
// A valid root with one child. Cases that add to it are wrong only in the part they add.
const std::string kTree = R"({"name": "Master"}, {"name": "SFX", "parent": "Master"})";

// The fixture already derives from Test, so only the parameter interface is added. Deriving from
// TestWithParam would bring in Test a second time.
class AudioMixerErrors : public AudioMixerFiles, public ::testing::WithParamInterface<BadMixer> {};

TEST_P(AudioMixerErrors, NameTheFileAndTheKey) {
    const BadMixer& c = GetParam();
    files.Write("audio/bad.mixer.json", c.text);
    const std::string file = (files.root() / "audio/bad.mixer.json").string();
    std::string error;
    EXPECT_FALSE(AudioMixer::LoadAsset(file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    // Errors about the file as a whole have no key to look for. Where there is one, the closing
    // quote is part of the search, so groups[1] does not pass for groups[1].name.
    if (!c.key.empty()) {
        EXPECT_NE(error.find("key '" + c.key + "'"), std::string::npos) << error;
    }
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    std::string groupError;
    // The group's error must equal the mixer's word for word: the cause is the file, even where
    // the group asked for does not exist in it either.
    EXPECT_FALSE(AudioMixerGroup::LoadAsset(file + "#SFX", groupError)) << "a group of a bad file fails alike";
    EXPECT_EQ(groupError, error);
}

// The first group is the root and has no parent, and each later one must name a parent listed
// above it, so A under B fails when B comes after A. Indices start at 0: kTree fills 0 and 1, so a
// repeated SFX is groups[2]. A missing key is reported at the place where it belongs. Levels in a
// file are held to -80..20 and refused outside it, so -90 is an error here, though SetFloat would
// accept it and keep -80.
INSTANTIATE_TEST_SUITE_P(
    AudioBadMixers, AudioMixerErrors,
    ::testing::Values(
        BadMixer{"NotJson", "{\"format\": ", "", "not valid JSON"},
        BadMixer{"NotAnObject", "[1, 2]", "", "expected a JSON object"},
        BadMixer{"NoFormat", R"({"groups": [{"name": "Master"}]})", "format", "missing"},
        BadMixer{"WrongFormat", R"({"format": "keyway-scene/1", "groups": [{"name": "Master"}]})", "format",
                 "keyway-mixer/1"},
        BadMixer{"UnknownKey", WithGroups(kTree, R"(, "paramters": [])"), "paramters", "unknown key"},
        BadMixer{"NoGroups", R"({"format": "keyway-mixer/1"})", "groups", "missing"},
        BadMixer{"EmptyGroups", WithGroups(""), "groups", "non-empty"},
        BadMixer{"GroupNotAnObject", WithGroups(R"({"name": "Master"}, "SFX")"), "groups[1]", "expected an object"},
        BadMixer{"UnknownGroupKey", WithGroups(R"({"name": "Master", "volum": 0})"), "groups[0].volum", "unknown key"},
        BadMixer{"GroupWithoutName", WithGroups(R"({"name": "Master"}, {"parent": "Master"})"), "groups[1].name",
                 "missing"},
        BadMixer{"NameWithHash", WithGroups(R"({"name": "Master#1"})"), "groups[0].name", "'#'"},
        BadMixer{"UnknownParent", WithGroups(R"({"name": "Master"}, {"name": "SFX", "parent": "Mastr"})"),
                 "groups[1].parent", "no group named 'Mastr'"},
        BadMixer{"ParentListedLater",
                 WithGroups(R"({"name": "Master"}, {"name": "A", "parent": "B"}, {"name": "B", "parent": "Master"})"),
                 "groups[1].parent", "before this one"},
        BadMixer{"RootWithParent", WithGroups(R"({"name": "Master", "parent": "Master"})"), "groups[0].parent", "root"},
        BadMixer{"SecondRoot", WithGroups(R"({"name": "Master"}, {"name": "Other"})"), "groups[1].parent", "missing"},
        BadMixer{"RepeatedGroup", WithGroups(kTree + R"(, {"name": "SFX", "parent": "Master"})"), "groups[2].name",
                 "listed already"},
        BadMixer{"VolumeNotANumber", WithGroups(R"({"name": "Master", "volume": "loud"})"), "groups[0].volume",
                 "expected a number"},
        BadMixer{"VolumeOutOfRange", WithGroups(R"({"name": "Master", "volume": 40})"), "groups[0].volume", "-80..20"},
        BadMixer{"ParametersNotAList", WithGroups(kTree, R"(, "parameters": {"SFXVolume": "SFX"})"), "parameters",
                 "expected a list"},
        BadMixer{"ParameterOfUnknownGroup",
                 WithGroups(kTree, R"(, "parameters": [{"name": "SFXVolume", "group": "Sfx"}])"), "parameters[0].group",
                 "no group named 'Sfx'"},
        BadMixer{"ParameterWithoutGroup", WithGroups(kTree, R"(, "parameters": [{"name": "SFXVolume"}])"),
                 "parameters[0].group", "missing"},
        BadMixer{"UnknownParameterKey",
                 WithGroups(kTree, R"(, "parameters": [{"name": "V", "group": "SFX", "db": 0}])"), "parameters[0].db",
                 "unknown key"},
        BadMixer{
            "RepeatedParameter",
            WithGroups(kTree, R"(, "parameters": [{"name": "V", "group": "SFX"}, {"name": "V", "group": "Master"}])"),
            "parameters[1].name", "listed already"},
        BadMixer{"ParameterValueOutOfRange",
                 WithGroups(kTree, R"(, "parameters": [{"name": "V", "group": "SFX", "value": -90}])"),
                 "parameters[0].value", "-80..20"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioMixerFiles, BadGroupReferencesNameWhatIsMissing) {
    const std::string file = (files.root() / "audio/main.mixer.json").string();
    struct Case {
        std::string reference;
        std::string message;
    };
    // A wrong group name is answered with the names the file does have, in file order. A '#' with
    // nothing after it is an error, unlike a path without '#', which means the root group.
    const Case cases[] = {
        {file + "#Sfx", "has no group 'Sfx' (its groups: Master, SFX, Music, Steps)"},
        {file + "#", "no group follows '#'"},
        {(files.root() / "audio/none.mixer.json").string() + "#SFX", "cannot read"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(AudioMixerGroup::LoadAsset(c.reference, error)) << c.reference;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }

    // In a scene, the loader adds the file, the object and the key.
    files.Write("scenes/s.json", R"({"format": "keyway-scene/1", "objects": [
        {"id": "door", "components": [{"type": "AudioSource", "outputAudioMixerGroup": "audio/main.mixer.json#Sfx"}]}]})");
    // The reference in the scene is relative to this root, unlike the full paths used above.
    Content content(files.root());
    SceneManager scenes(world, content);
    ContentErrors errors;
    EXPECT_FALSE(scenes.LoadScenePath("scenes/s.json", -1, &errors));
    // One bad reference must give one error, and the checks below read it by index.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, "scenes/s.json");
    EXPECT_EQ(errors[0].object, "/door");
    EXPECT_NE(errors[0].key.find("outputAudioMixerGroup"), std::string::npos) << errors[0].ToString();
    EXPECT_NE(errors[0].message.find("no group 'Sfx'"), std::string::npos) << errors[0].ToString();
}

}  // namespace
}  // namespace kw
