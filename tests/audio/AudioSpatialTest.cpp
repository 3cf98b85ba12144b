// Where sounds are heard from: distance and spatial blend in the gain, the listener that counts,
// and, rendered through OpenAL's loopback device, left and right, pitch and mixer levels as heard.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/audio/AudioTestSupport.h"

namespace kw {
namespace {

// Tests what a listener hears in two ways: the AudioPlacement tests read the gain a source
// computes on the silent backend, and the AudioLoopback tests render samples and measure their
// energy or zero crossings. SpeakerAt builds the looping source they start from, which makes no
// sound until a test plays it. In the rendered tests a change to a source, the listener or the
// mixer is followed by Update, which passes it on, and then by Render, which moves playback
// forward, so those two calls must keep that order.
AudioSource& SpeakerAt(World& world, vec3 position, std::shared_ptr<const AudioClip> clip, float blend) {
    Object& o = world.CreateObject("Speaker");
    o.transform().SetPosition(position);
    auto& s = o.AddComponent<AudioSource>();
    s.playOnAwake = false;
    s.loop = true;
    s.clip = Asset<AudioClip>(std::move(clip), "");
    s.spatialBlend = blend;
    return s;
}

TEST(AudioPlacement, DistanceFadesASourceInProportionToItsSpatialBlend) {
    // No listener exists in this test, so distances count from the origin. The expected gain lies
    // between 1 and minDistance / distance, weighted by the blend: at distance 10 with blend 0.5
    // it is 0.5 * 1 + 0.5 * 0.1 = 0.55, and the volume multiplies the result.
    struct Case {
        float blend;
        vec3 position;
        float minDistance, maxDistance, volume;
        float gain;
    };
    const Case cases[] = {
        {0, {0, 0, 10}, 1, 500, 1, 1},         // flat: distance does not matter
        {1, {0, 0, 10}, 1, 500, 1, 0.1f},      // fully placed: minDistance / distance
        {0.5f, {0, 0, 10}, 1, 500, 1, 0.55f},  // half and half
        {1, {0, 0, 10}, 1, 500, 0.5f, 0.05f},  // and the volume on top
        {1, {0.5f, 0, 0}, 1, 500, 1, 1},       // within minDistance: full
        {1, {0, 0, 0}, 1, 500, 1, 1},          // at the listener
        {1, {3, 4, 0}, 5, 500, 1, 1},
        {1, {0, -20, 0}, 5, 500, 1, 0.25f},
        {1, {0, 0, 1000}, 1, 500, 1, 1 / 500.0f},           // no fading past maxDistance
        {1, {0, 0, 1000}, 10, 2, 1, 1},                     // a maxDistance below minDistance counts as minDistance
        {3, {0, 0, 10}, 1, 500, 7, 0.1f},                   // blend and volume kept within 0..1
        {1, {std::nanf(""), 0, 0}, 1, 500, 1, 1 / 500.0f},  // a lost position: as far as it fades
    };
    World world;
    AudioSystem audio(world, AudioBackendKind::Silent);
    for (const Case& c : cases) {
        AudioSource& s = SpeakerAt(world, c.position, test::Tone(0.1f), c.blend);
        s.minDistance = c.minDistance;
        s.maxDistance = c.maxDistance;
        s.volume = c.volume;
        EXPECT_NEAR(s.effectiveGain(), c.gain, 1e-5)
            << "blend " << c.blend << " at " << c.position.x << ", " << c.position.y << ", " << c.position.z;
    }
}

TEST(AudioPlacement, TheFirstEnabledListenerHearsElseTheWorldOrigin) {
    World world;
    AudioSystem audio(world, AudioBackendKind::Silent);
    // The source is sqrt(104) from the origin but only 2 from the camera created next, so a gain
    // of about 0.098 or of 0.5 tells which of them listens.
    AudioSource& s = SpeakerAt(world, {10, 0, 2}, test::Tone(0.1f), 1);
    EXPECT_EQ(audio.listener(), nullptr);
    EXPECT_NEAR(s.effectiveGain(), 1 / std::sqrt(104.0f), 1e-5) << "the origin listens";

    Object& camera = world.CreateObject("Camera");
    camera.transform().SetPosition({10, 0, 0});
    camera.transform().SetEulerAngles({0, 90, 0});  // turning changes direction, not distance
    auto& ears = camera.AddComponent<AudioListener>();
    Object& other = world.CreateObject("Other");
    // This listener is never moved, and the gain expected once it takes over equals that of the
    // world origin, so only the listener() pointer tells the two cases apart.
    auto& second = other.AddComponent<AudioListener>();
    EXPECT_EQ(audio.listener(), &ears);
    EXPECT_NEAR(s.effectiveGain(), 0.5f, 1e-5);

    ears.SetEnabled(false);
    EXPECT_EQ(audio.listener(), &second);
    EXPECT_NEAR(s.effectiveGain(), 1 / std::sqrt(104.0f), 1e-5);
    world.Destroy(other);
    test::RunFrame(world);
    EXPECT_EQ(audio.listener(), nullptr);
    ears.SetEnabled(true);
    EXPECT_EQ(audio.listener(), &ears);

    // A listener that woke before the system existed is found by it.
    World later;
    Object& cam = later.CreateObject("Camera");
    auto& early = cam.AddComponent<AudioListener>();
    AudioSystem lateAudio(later, AudioBackendKind::Silent);
    EXPECT_EQ(lateAudio.listener(), &early);
}

// ---------------------------------------------------------------- heard through OpenAL

class AudioLoopback : public ::testing::Test {
protected:
    // Skipping here also keeps the test body from running, so a body can rely on rate being set;
    // with rate still 0, Render would ask for an empty buffer.
    void SetUp() override {
        if (audio.backend() != AudioBackendKind::Loopback)
            GTEST_SKIP() << "this OpenAL library has no ALC_SOFT_loopback extension, so nothing can be rendered";
        rate = audio.renderFrequency();
    }
    std::vector<float> Render(float seconds) {
        std::vector<float> out(size_t(std::lround(seconds * float(rate))) * 2);
        EXPECT_TRUE(audio.Render(out));
        return out;
    }
    // Sends the sources' state, lets OpenAL's short gain ramps settle, then renders what follows.
    std::vector<float> Hear(float seconds) {
        // Each call moves playback on by 0.05 s more than it returns, so a test that compares a
        // position with the rendered time has to call Render itself.
        audio.Update();
        Render(0.05f);
        return Render(seconds);
    }

    World world;
    // Built from world, so it must be declared after it: members are constructed in this order and
    // destroyed in reverse.
    AudioSystem audio{world, AudioBackendKind::Loopback};
    int rate = 0;
};

TEST_F(AudioLoopback, ASourceIsLouderOnTheSideOfTheListenerItIsOn) {
    struct Case {
        const char* name;
        // At yaw 0 the listener faces +z with +x on its right. At yaw 90 it faces +x, which puts
        // -z on its right, and at 180 its right is -x.
        float listenerYaw;
        vec3 source;
        float blend;
        int side;  // +1 right louder, -1 left louder, 0 even
    };
    const Case cases[] = {
        {"to the right", 0, {5, 0, 0}, 1, +1},
        {"to the left", 0, {-5, 0, 0}, 1, -1},
        {"to the right, flat", 0, {5, 0, 0}, 0, 0},
        {"ahead", 0, {0, 0, 5}, 1, 0},
        {"+x, listener turned around", 180, {5, 0, 0}, 1, -1},
        {"behind, listener facing +x", 90, {0, 0, -5}, 1, +1},
    };
    Object& camera = world.CreateObject("Camera");
    camera.AddComponent<AudioListener>();
    auto tone = test::Tone(1.0f, 440, 48000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera.transform().SetEulerAngles({0, c.listenerYaw, 0});
        AudioSource& s = SpeakerAt(world, c.source, tone, c.blend);
        s.Play();
        test::StereoEnergy e = test::Energy(Hear(0.1f));
        ASSERT_GT(e.left + e.right, 1.0);
        // Runs from -1, all left, to +1, all right: energies of 1 left and 3 right give 0.5. The
        // assertion before it keeps a silent render from becoming 0 / 0.
        const double balance = (e.right - e.left) / (e.right + e.left);
        if (c.side > 0)
            EXPECT_GT(balance, 0.3);
        else if (c.side < 0)
            EXPECT_LT(balance, -0.3);
        else
            EXPECT_NEAR(balance, 0, 0.05);
        // Stopped and removed before the next case, so that its tone cannot add to the energy
        // measured there.
        s.Stop();
        world.Destroy(s.object());
        test::RunFrame(world);
    }

    // A half-placed source leans the same way, less far.
    double balance[2];
    for (int i = 0; i < 2; ++i) {
        camera.transform().SetEulerAngles({0, 0, 0});
        AudioSource& s = SpeakerAt(world, {5, 0, 0}, tone, i == 0 ? 1.0f : 0.5f);
        s.Play();
        test::StereoEnergy e = test::Energy(Hear(0.1f));
        balance[i] = (e.right - e.left) / (e.right + e.left);
        s.Stop();
    }
    EXPECT_GT(balance[1], 0.05);
    EXPECT_LT(balance[1], balance[0] - 0.05);
}

TEST_F(AudioLoopback, PitchChangesTheSpeedOfWhatIsHeard) {
    auto tone = test::Tone(2.0f, 300, 48000);
    int crossings[2];
    const float pitches[2] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        AudioSource& s = SpeakerAt(world, {0, 0, 0}, tone, 0);
        s.pitch = pitches[i];
        s.Play();
        // Update and a single Render stand in for Hear, whose settling time would put time() at
        // 0.55 instead of 0.5 for pitch 1. At pitch 2 the half second uses up 1 s of the 2 s clip,
        // so the loop does not wrap in either pass.
        audio.Update();
        crossings[i] = test::ZeroCrossings(Render(0.5f));
        EXPECT_NEAR(s.time(), 0.5 * pitches[i], 0.01) << "the position follows the rendered time";
        s.Stop();
    }
    EXPECT_NEAR(crossings[0], 300, 6) << "a 300 Hz tone crosses zero 300 times in half a second";
    EXPECT_NEAR(double(crossings[1]) / crossings[0], 2.0, 0.05);
}

TEST_F(AudioLoopback, MixerLevelsAndDistanceScaleWhatIsHeard) {
    std::string error;
    auto mixer = AudioMixer::FromJson(Json::parse(R"({"format": "keyway-mixer/1",
        "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}],
        "parameters": [{"name": "SFXVolume", "group": "SFX"}]})"),
                                      "test.mixer.json", error);
    ASSERT_TRUE(mixer) << error;
    AudioSource& s = SpeakerAt(world, {0, 0, 0}, test::Tone(1.0f, 440, 48000), 0);
    // The aliasing shared_ptr points to the group but shares ownership of the whole mixer, so the
    // group stays alive as long as the source refers to it.
    s.outputAudioMixerGroup =
        Asset<AudioMixerGroup>(std::shared_ptr<const AudioMixerGroup>(mixer, mixer->FindGroup("SFX")), "");
    s.Play();
    auto heard = [&] {
        // The 0.1 s window holds 44 whole cycles of the 440 Hz tone, so its energy hardly depends
        // on where in the tone it starts.
        test::StereoEnergy e = test::Energy(Hear(0.1f));
        return e.left + e.right;
    };
    const double full = heard();
    ASSERT_GT(full, 1.0);
    mixer->SetFloat("SFXVolume", -6.0206f);
    EXPECT_NEAR(heard() / full, 0.25, 0.01) << "half the amplitude, a quarter of the energy";
    // An amplitude of 0.0001, hence an energy of 1e-8 of the full level, well below the limit of
    // 1e-6.
    mixer->SetFloat("SFXVolume", -80);
    EXPECT_LT(heard() / full, 1e-6);
    mixer->SetFloat("SFXVolume", 0);
    s.spatialBlend = 1;
    s.transform().SetPosition({0, 0, 1});  // ahead, at minDistance: full level
    const double near = heard();
    s.transform().SetPosition({0, 0, 4});  // four times as far: a quarter of the amplitude
    EXPECT_NEAR(heard() / near, 1 / 16.0, 0.002);
}

TEST_F(AudioLoopback, ASoundEndsOnceItsLengthHasBeenRendered) {
    // SpeakerAt sets loop, yet the one-shot has to end by itself. After 0.05 s half of its 0.1 s
    // is left; after 0.15 s nothing is, and the Update that follows must leave no active voice.
    AudioSource& s = SpeakerAt(world, {0, 0, 0}, nullptr, 0);
    s.PlayOneShot(test::Tone(0.1f, 440, 48000));
    audio.Update();
    Render(0.05f);
    audio.Update();
    EXPECT_TRUE(s.isPlaying());
    Render(0.1f);
    audio.Update();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(audio.activeVoiceCount(), 0);
}

}  // namespace
}  // namespace kw
