// Playback state of audio sources on the silent backend: what plays, for how long, and at which
// position, as frames of real time pass.
#include <gtest/gtest.h>

#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "tests/audio/AudioTestSupport.h"

namespace kw {
namespace {

using test::AudioFrame;
using test::AudioFrames;
using test::Tone;

// Steps a world and a silent audio system through frames of chosen length and checks whether
// sources play, where they are in their clip and how many voices are in use. Speaker makes a
// source that stays quiet until it is told to play, and AudioFrame and AudioFrames then let real
// time pass, so positions can be worked out by hand. A playing clip and each one-shot hold a voice
// of their own, and voices must come back when sounds end, stop or lose their source. The last two
// tests build their own world, because there the audio system's creation, end or choice of backend
// is what is tested.
class AudioPlayback : public ::testing::Test {
protected:
    // Turns play on awake off before any frame has run, so the source does not start by itself.
    // The clip may be null, for a source that only plays one-shots. The object belongs to the
    // world, so the reference is good only until that object is destroyed.
    AudioSource& Speaker(std::shared_ptr<const AudioClip> clip, bool loop = false) {
        Object& o = world.CreateObject("Speaker");
        auto& s = o.AddComponent<AudioSource>();
        s.playOnAwake = false;
        s.clip = Asset<AudioClip>(std::move(clip), "");
        s.loop = loop;
        return s;
    }

    test::LogCapture log;
    World world;
    // Needs world to be built first and to outlive it, which the order of these members provides.
    AudioSystem audio{world, AudioBackendKind::Silent};
};

// timeScale is the world's own scale. It must not affect the frame count, which follows from the
// clip's length and dt alone.
struct OneShotCase {
    float timeScale;
    float dt;
    int framesToEnd;  // frames of dt after which a 0.5 s clip has ended
};

TEST_F(AudioPlayback, AClipPlayedOnceEndsAfterItsLengthOfRealTimeWhateverTheTimeScale) {
    // Each count is 0.5 s divided by dt: 0.5 / 0.1 = 5 and 0.5 / 0.25 = 2. A scale of 0 stops game
    // time, yet the clip still ends. Thirty float steps of 1/60 need not add up to exactly 0.5, so
    // the end has to be reached despite rounding.
    const OneShotCase cases[] = {
        {1, 0.1f, 5}, {0, 0.1f, 5}, {1, 1 / 60.0f, 30}, {0.5f, Time::kFixedStep, 25}, {0, 0.25f, 2}};
    auto clip = Tone(0.5f);
    for (const OneShotCase& c : cases) {
        SCOPED_TRACE("time scale " + std::to_string(c.timeScale) + ", dt " + std::to_string(c.dt));
        world.time().SetTimeScale(c.timeScale);
        AudioSource& s = Speaker(clip);
        s.Play();
        EXPECT_TRUE(s.isPlaying());
        // Stops one frame short of the end, so the single frame after it must be the one that ends
        // the clip. In the first case that is 0.4 s in.
        AudioFrames(world, audio, c.framesToEnd - 1, c.dt);
        EXPECT_TRUE(s.isPlaying());
        EXPECT_NEAR(s.time(), (c.framesToEnd - 1) * c.dt, 1e-4);
        AudioFrame(world, audio, c.dt);
        EXPECT_FALSE(s.isPlaying());
        EXPECT_EQ(s.time(), 0);
        EXPECT_EQ(audio.activeVoiceCount(), 0) << "an ended clip gives its voice back";
        // Removes the speaker so that the next case starts with no source left over.
        world.Destroy(s.object());
    }
}

TEST_F(AudioPlayback, ALoopedClipKeepsPlayingWithItsTimeWrappingUntilTheLoopIsTurnedOff) {
    AudioSource& s = Speaker(Tone(0.5f), true);
    s.Play();
    for (int frame = 1; frame <= 7; ++frame) {
        AudioFrame(world, audio, 0.15f);
        ASSERT_TRUE(s.isPlaying()) << "frame " << frame;
        // The position is total time modulo the length: frame 4 is at 0.6 s, which is 0.1 s into
        // the second pass.
        EXPECT_NEAR(s.time(), std::fmod(frame * 0.15, 0.5), 1e-4) << "frame " << frame;
    }
    // 1.05 s in: 0.05 s into the third pass. Without the loop it ends when this pass does.
    s.loop = false;
    AudioFrames(world, audio, 3, 0.15f);  // 0.5 s into the pass: its end
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioPlayback, PitchScalesHowFastTheClipPlays) {
    struct Case {
        float pitch;
        float timeAfterHalfASecond;
        bool playingThen;
    };
    // Half a second at pitch 2 covers the whole 1 s clip, so it has ended and its time is back at
    // 0. At 0.5 it has covered 0.25 s. Zero and negative pitch hold the position at 0 but never
    // reach an end, so the source still counts as playing.
    const Case cases[] = {{1, 0.5f, true}, {2, 0, false}, {0.5f, 0.25f, true},
                          {0, 0, true},    {-1, 0, true}, {10, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE("pitch " + std::to_string(c.pitch));
        AudioSource& s = Speaker(Tone(1.0f));
        s.pitch = c.pitch;
        s.Play();
        AudioFrames(world, audio, 5, 0.1f);
        EXPECT_EQ(s.isPlaying(), c.playingThen);
        EXPECT_NEAR(s.time(), c.timeAfterHalfASecond, 1e-4);
        world.Destroy(s.object());
    }
}

TEST_F(AudioPlayback, PauseHoldsThePositionSeekingMovesItAndStopRewinds) {
    AudioSource& s = Speaker(Tone(1.0f));
    s.Play();
    AudioFrames(world, audio, 2, 0.1f);
    // A paused source reports that it is not playing but keeps its place: the 0.5 s that pass now
    // must not count, and after UnPause one frame leads from 0.2 to 0.3 s.
    s.Pause();
    EXPECT_FALSE(s.isPlaying());
    AudioFrames(world, audio, 5, 0.1f);
    EXPECT_NEAR(s.time(), 0.2, 1e-4);
    s.UnPause();
    AudioFrame(world, audio, 0.1f);
    EXPECT_TRUE(s.isPlaying());
    EXPECT_NEAR(s.time(), 0.3, 1e-4);

    s.SetTime(0.9f);
    AudioFrame(world, audio, 0.05f);
    EXPECT_NEAR(s.time(), 0.95, 1e-4);
    // The source is still playing at this point, so Play also restarts a clip that is under way.
    s.Play();
    EXPECT_EQ(s.time(), 0) << "Play starts the clip over";

    s.Stop();
    EXPECT_FALSE(s.isPlaying());
    EXPECT_EQ(s.time(), 0);
    s.SetTime(0.6f);  // while stopped: where the next Play starts
    s.Play();
    AudioFrame(world, audio, 0.1f);
    EXPECT_NEAR(s.time(), 0.7, 1e-4);
    s.SetTime(5);  // past the end: clamped to it, so the clip ends
    AudioFrame(world, audio, 0.01f);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(AudioPlayback, OneShotsLayerOverTheClipAndCountAsPlayingUntilTheyEnd) {
    AudioSource& music = Speaker(Tone(2.0f), true);
    music.Play();
    auto blip = Tone(0.3f);
    music.PlayOneShot(blip);
    music.PlayOneShot(blip, 0.5f);
    // One voice for the looped clip and one for each one-shot. Playing the same clip twice gives
    // two sounds, not a restart of the first.
    EXPECT_EQ(audio.activeVoiceCount(), 3);
    AudioFrames(world, audio, 3, 0.1f);
    EXPECT_EQ(audio.activeVoiceCount(), 1) << "the one-shots ended, the looped clip goes on";
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.time(), 0.3, 1e-4) << "one-shots do not move the clip's position";

    // A source with no clip of its own is playing exactly while a one-shot is.
    AudioSource& ui = Speaker(nullptr);
    ui.PlayOneShot(blip);
    EXPECT_TRUE(ui.isPlaying());
    AudioFrames(world, audio, 3, 0.1f);
    EXPECT_FALSE(ui.isPlaying());

    // Starts a one-shot over the clip again, so that Stop has two voices to end.
    music.PlayOneShot(blip);
    music.Stop();
    EXPECT_EQ(audio.activeVoiceCount(), 0) << "Stop ends the one-shots too";
}

TEST_F(AudioPlayback, ASourceAddedAtRunTimePlaysOnStartOnlyWhenAskedAndStopsWhenDisabled) {
    auto clip = Tone(1.0f);
    Object& o = world.CreateObject("Door");
    auto& on = o.AddComponent<AudioSource>();
    on.clip = Asset<AudioClip>(clip, "");
    on.loop = true;
    // The reference to the first source stays in use after this second one is added, so adding a
    // component must not move those already on the object.
    auto& off = o.AddComponent<AudioSource>();
    off.clip = Asset<AudioClip>(clip, "");
    off.playOnAwake = false;
    EXPECT_FALSE(on.isPlaying()) << "play on awake waits for Start, after the creator set the source up";
    // The first frame runs Start, which begins the source that has play on awake set and leaves
    // the other alone.
    AudioFrame(world, audio, 0.1f);
    EXPECT_TRUE(on.isPlaying());
    EXPECT_FALSE(off.isPlaying());

    on.SetEnabled(false);
    EXPECT_FALSE(on.isPlaying());
    on.SetEnabled(true);
    EXPECT_TRUE(on.isPlaying()) << "enabling again replays a play-on-awake source";
    EXPECT_EQ(on.time(), 0);

    // Switching off the whole object must silence its sources just as disabling the component did,
    // and free their voices.
    o.SetActive(false);
    EXPECT_FALSE(on.isPlaying());
    EXPECT_EQ(audio.activeVoiceCount(), 0);
    o.SetActive(true);
    off.Play();
    // The references to the object and its two sources must not be used from here on; only the
    // voice count can still be asked for.
    world.Destroy(o);
    AudioFrame(world, audio, 0.1f);
    EXPECT_EQ(audio.activeVoiceCount(), 0) << "a destroyed source's sounds end with it";
}

TEST_F(AudioPlayback, MisuseIsReportedOnceAndPlaysNothing) {
    AudioSource& empty = Speaker(nullptr);
    // Two plays without a clip and one null one-shot are the same mistake made three times, and
    // one log line is expected for them together.
    empty.Play();
    empty.Play();
    empty.PlayOneShot(nullptr);
    EXPECT_FALSE(empty.isPlaying());

    AudioSource& disabled = Speaker(Tone(1.0f));
    disabled.SetEnabled(false);
    disabled.Play();
    disabled.PlayOneShot(Tone(0.1f));
    EXPECT_FALSE(disabled.isPlaying());
    EXPECT_EQ(audio.activeVoiceCount(), 0);

    int noClip = 0, inactive = 0;
    for (const auto& l : log.lines()) {
        // Each match adds 1. The two kinds are told apart by a word, so the line about the
        // disabled source must not contain "clip", or the first count would be too high.
        noClip += l.text.find("clip") != std::string::npos;
        inactive += l.text.find("disabled") != std::string::npos;
    }
    EXPECT_EQ(noClip, 1);
    EXPECT_EQ(inactive, 1);

    // Values from a bad computation play nothing and break nothing.
    AudioSource& odd = Speaker(Tone(1.0f));
    // A NaN volume must end as a gain of 0 and not spread into the output. A NaN pitch counts as
    // 1, so the position after the frame is 0.1 s.
    odd.volume = std::nanf("");
    odd.pitch = std::nanf("");
    odd.spatialBlend = std::nanf("");
    odd.minDistance = -5;
    odd.Play();
    AudioFrame(world, audio, 0.1f);
    EXPECT_EQ(odd.effectiveGain(), 0);
    EXPECT_NEAR(odd.time(), 0.1, 1e-4) << "an unreadable pitch plays at 1";
}

TEST_F(AudioPlayback, VoicesRunOutAtTheLimitWithOneWarningAndComeBackAsSoundsEnd) {
    AudioSource& s = Speaker(nullptr);
    auto blip = Tone(0.1f);
    // Asks for 20 voices more than there are. The extra one-shots are dropped without cutting off
    // those already playing, and all 20 refusals share one warning.
    for (int i = 0; i < AudioSystem::kMaxVoices + 20; ++i) s.PlayOneShot(blip);
    EXPECT_EQ(audio.activeVoiceCount(), AudioSystem::kMaxVoices);
    int warnings = 0;
    for (const auto& l : log.lines()) warnings += l.text.find("playing already") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    // The frame is as long as the clip, so every voice ends in it, and the one-shot after it shows
    // that voices can be used again.
    AudioFrame(world, audio, 0.1f);
    EXPECT_EQ(audio.activeVoiceCount(), 0);
    s.PlayOneShot(blip);
    EXPECT_EQ(audio.activeVoiceCount(), 1);
}

TEST(AudioSystemLifetime, SourcesWorkBeforeAndAfterTheSystemExists) {
    World world;
    Object& o = world.CreateObject("Speaker");
    auto& s = o.AddComponent<AudioSource>();
    s.playOnAwake = false;
    s.clip = Asset<AudioClip>(Tone(0.5f), "");
    s.Play();
    EXPECT_TRUE(s.isPlaying()) << "with no audio system the source remembers it was told to play";
    {
        // The system lives only inside this block. On creation it has to find sources that are
        // already in the world and start the one told to play.
        AudioSystem audio(world, AudioBackendKind::Silent);
        EXPECT_EQ(AudioSystem::Of(world), &audio);
        EXPECT_EQ(audio.activeVoiceCount(), 1) << "a source told to play before the system existed plays";
        AudioFrames(world, audio, 5, 0.1f);
        EXPECT_FALSE(s.isPlaying());
        // Leaves a sound running as the block closes, so the system is destroyed with a voice in
        // use. The source must then report that it is not playing.
        s.Play();
    }
    EXPECT_EQ(AudioSystem::Of(world), nullptr);
    EXPECT_FALSE(s.isPlaying());
    s.Stop();
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    // With the system gone, destroying a source that thinks it is playing must not reach for it.
    // The plain world frame is used because there is no audio system to advance.
    world.Destroy(o);
    test::RunFrame(world);
}

TEST(AudioSystemLifetime, TheRealBackendFallsBackToSilentWithOneLineWhenThereIsNoDevice) {
    // Has to exist before the system, because a fallback is reported while the system is being
    // built.
    test::LogCapture log;
    World world;
    AudioSystem audio(world, AudioBackendKind::OpenAL);
    // Either outcome passes, so the test gives the same result on machines with and without a
    // sound device; only what the log must hold differs.
    if (audio.backend() == AudioBackendKind::OpenAL) {
        EXPECT_TRUE(log.lines().empty()) << "a device opened: nothing to report";
    } else {
        EXPECT_EQ(audio.backend(), AudioBackendKind::Silent);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
        EXPECT_NE(log.lines()[0].text.find("silent"), std::string::npos) << log.lines()[0].text;
    }
    // Whichever runs, sources play on it.
    Object& o = world.CreateObject("Speaker");
    auto& s = o.AddComponent<AudioSource>();
    s.playOnAwake = false;
    // Five seconds is long enough that a real device, which runs on its own clock, will not finish
    // the clip before the check after Play.
    s.clip = Asset<AudioClip>(Tone(5.0f), "");
    s.Play();
    EXPECT_TRUE(s.isPlaying());
    s.Stop();
    EXPECT_FALSE(s.isPlaying());
}

}  // namespace
}  // namespace kw
