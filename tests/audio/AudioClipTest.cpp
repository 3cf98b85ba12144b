// Sound files and clips made in code: what loads, what it holds, and what bad files say.
#include <gtest/gtest.h>

#include <random>

#include "engine/audio/AudioSource.h"
#include "engine/scene/SceneManager.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

using test::PutU16;
using test::PutU32;
using test::Wav;

// Builds sound files byte by byte and clips from float arrays, then compares what AudioClip holds
// or reports with values worked out by hand. The sample helpers here produce raw little sample
// blocks, Wav and SilentOggVorbis wrap samples in a container, and Load puts the result on disk so
// that the path, the name and the reading are tested together. Bad input has its own parameterized
// suite, where one table row is one test. The later tests cover paths that give no sound, damaged
// bytes passed in from memory, and the errors a scene reports when its source names such a clip.
std::string Float32(std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        PutU32(out, bits);
    }
    return out;
}

// Each value narrows to int16_t and then to uint16_t before widening, so a negative number keeps
// its 16-bit pattern: -16384 becomes 0xC000. Widening the signed value directly would fill the
// upper half with ones, giving 0xFFFFC000.
std::string Int16(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) PutU16(out, uint32_t(uint16_t(int16_t(v))));
    return out;
}

// Writes the bytes below the temporary folder and loads them back by full path. A second call with
// the same path replaces the content, which lets the table tests reuse one file name. The result
// is null on failure, with the reason in error.
std::shared_ptr<const AudioClip> Load(const test::TempContent& files, const std::string& path, const std::string& bytes,
                                      std::string& error) {
    return AudioClip::LoadAsset(files.Write(path, bytes).string(), error);
}

TEST(AudioClipFiles, WavSamplesOfEachSupportedFormatLoad) {
    struct Case {
        const char* name;
        std::string bytes;
        int channels, frequency;
        std::vector<float> expected;  // interleaved
    };
    // 8-bit samples are unsigned with 128 as silence, so 0x00 gives (0 - 128) / 128 = -1 and 0x40
    // gives (64 - 128) / 128 = -0.5. 16-bit samples are divided by 32768, so the largest one stays
    // just below 1. The 8-bit string needs its explicit length because its first byte is zero,
    // which would otherwise end it at once.
    const Case cases[] = {
        {"8-bit mono", Wav(1, 1, 11025, 8, std::string("\x00\x80\xff\x40", 4)), 1, 11025, {-1, 0, 127 / 128.0f, -0.5f}},
        {"16-bit stereo",
         Wav(1, 2, 44100, 16, Int16({-32768, 32767, 16384, -16384})),
         2,
         44100,
         {-1, 32767 / 32768.0f, 0.5f, -0.5f}},
        {"float mono, clipped",
         Wav(3, 1, 48000, 32, Float32({0.25f, -1.0f, 2.0f, -3.0f, 0})),
         1,
         48000,
         {0.25f, -1, 1, -1, 0}},
        {"float stereo", Wav(3, 2, 22050, 32, Float32({0.5f, -0.5f})), 2, 22050, {0.5f, -0.5f}},
        // A trailing partial frame is dropped.
        {"16-bit stereo, odd tail",
         Wav(1, 2, 8000, 16, Int16({100, 200, 300})),
         2,
         8000,
         {100 / 32768.0f, 200 / 32768.0f}},
    };
    test::TempContent files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string error;
        auto clip = Load(files, "sounds/s.wav", c.bytes, error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), "s");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.frequency);
        // samples() counts frames, not single values, hence the factor. The odd tail case has
        // three 16-bit values in two channels, which is one whole frame and so two expected
        // values. This has to be an ASSERT, since the loop below reads the clip by the expected
        // count.
        ASSERT_EQ(size_t(clip->samples() * c.channels), c.expected.size());
        // The division of the two sizes gives whole frames before the rate is applied: four stereo
        // values are 2 frames, so the length is 2 / 44100 s.
        EXPECT_FLOAT_EQ(clip->length(), float(c.expected.size() / c.channels) / c.frequency);
        // Position i in the interleaved list is frame i / channels, channel i % channels, so i = 3
        // in stereo is frame 1, channel 1. The tolerance of 1/32000 is a little more than one
        // 16-bit step of 1/32768, so full scale may be held as 32767 / 32768.
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(clip->Sample(int(i) / c.channels, int(i) % c.channels), c.expected[i], 1.0f / 32000) << i;
    }
}

TEST(AudioClipFiles, OggVorbisStreamsLoadWithTheirChannelsRateAndLength) {
    struct Case {
        int channels, rate, frames;
    };
    // The frame count is per channel and must come back exactly, for instance 4410 frames at 44100
    // Hz, a tenth of a second, whatever block size the codec works in.
    const Case cases[] = {{1, 22050, 1000}, {2, 44100, 4410}, {1, 8000, 128}};
    test::TempContent files;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        std::string error;
        auto clip = Load(files, "music/theme.ogg", test::SilentOggVorbis(c.channels, c.rate, c.frames), error);
        ASSERT_TRUE(clip) << error;
        EXPECT_EQ(clip->name(), "theme");
        EXPECT_EQ(clip->channels(), c.channels);
        EXPECT_EQ(clip->frequency(), c.rate);
        EXPECT_EQ(clip->samples(), c.frames);
        float loudest = 0;
        // The conversion to float comes first so that both arguments of std::max have the same
        // type as loudest, and so that -32768 has a positive counterpart.
        for (int16_t s : clip->data()) loudest = std::max(loudest, std::abs(float(s)));
        EXPECT_EQ(loudest, 0) << "the stream holds silence";
    }
    // The format is told by the bytes, not the name.
    std::string error;
    // WAV bytes under an .ogg name must load as WAV. A loader that chose its decoder by extension
    // would fail here.
    auto wavNamedOgg = Load(files, "sounds/odd.ogg", Wav(1, 1, 8000, 16, Int16({1, 2})), error);
    ASSERT_TRUE(wavNamedOgg) << error;
    EXPECT_EQ(wavNamedOgg->samples(), 2);
}

TEST(AudioClipFiles, ClipsMadeInCodeHoldTheirSamplesAndBadArgumentsMakeNone) {
    // Six values in two channels make three frames: (0, 0.5), (-0.5, 1) and (1.5, -1). Sample(1,
    // 0) is therefore -0.5, and Sample(2, 0) is the 1.5 that gets clipped to 1.
    const float samples[] = {0, 0.5f, -0.5f, 1, 1.5f, -1};
    auto clip = AudioClip::Create("made", samples, 2, 16000);
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples(), 3);
    EXPECT_FLOAT_EQ(clip->length(), 3 / 16000.0f);
    EXPECT_NEAR(clip->Sample(1, 0), -0.5f, 1e-4);
    EXPECT_NEAR(clip->Sample(2, 0), 1.0f, 1e-4) << "clipped to full scale";
    EXPECT_EQ(clip->Sample(3, 0), 0) << "outside the clip";
    // Equal content does not make equal clips: every Create in this comparison must hand out its
    // own id.
    EXPECT_NE(clip->id(), AudioClip::Create("made", samples, 2, 16000)->id());

    // Create has no error string to fill, so its refusals are read from the log. The message must
    // carry both the clip's name and the reason.
    test::LogCapture log;
    struct Bad {
        std::span<const float> samples;
        int channels, frequency;
        const char* message;
    };
    // Five values in two channels leave half a frame over, and an empty span holds no frame at
    // all. Both are refused with the same message. The channel rows lie on either side of the
    // accepted 1 and 2.
    const Bad bad[] = {
        {samples, 3, 16000, "channels"},
        {samples, 0, 16000, "channels"},
        {samples, 1, 0, "frequency"},
        {samples, 1, 1000000, "frequency"},
        {std::span(samples, 5), 2, 16000, "whole frames"},
        {{}, 1, 16000, "whole frames"},
    };
    for (const Bad& b : bad) {
        EXPECT_FALSE(AudioClip::Create("bad", b.samples, b.channels, b.frequency)) << b.message;
        EXPECT_TRUE(log.HasError({"bad", b.message})) << b.message;
    }
}

// One row of the bad file table. The name becomes part of the test's name, so it may hold only
// letters and digits; the message is a piece of the expected error, not the whole text.
struct BadSound {
    const char* name;
    std::string bytes;
    std::string message;
};

// Drops the last cut bytes while any sizes written in the header stay as they were. Four 16-bit
// samples take 8 bytes, so cutting 3 leaves 5 where the header still promises 8. cut must not
// exceed the length, or the subtraction wraps and the whole string comes back.
std::string Truncated(std::string s, size_t cut) { return s.substr(0, s.size() - cut); }
// XOR with a value other than zero changes the byte whatever it was, so the damage is certain and
// the length stays the same. at must lie inside the string.
std::string Damaged(std::string s, size_t at) {
    s[at] = char(s[at] ^ 0x5A);
    return s;
}

class AudioClipErrors : public ::testing::TestWithParam<BadSound> {};

TEST_P(AudioClipErrors, FailWithTheFileAndTheReason) {
    const BadSound& c = GetParam();
    test::TempContent files;
    std::string error;
    // The path is kept as a string because the same spelling is loaded and then looked for in the
    // error. Ogg rows also use this .wav name, as the bytes decide the format.
    const auto file = files.Write("sounds/bad.wav", c.bytes).string();
    EXPECT_FALSE(AudioClip::LoadAsset(file, error));
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// Renames a chunk in place of removing it, so its size field and content stay and a reader can
// still step over it as an unknown chunk. The tag must occur in the file: otherwise find returns
// npos and replace throws.
std::string WavWithout(const char* chunk) {
    std::string s = Wav(1, 1, 8000, 16, Int16({1, 2, 3}));
    size_t at = s.find(chunk);
    s.replace(at, 4, "junk");
    return s;
}

// Sizes are picked so that one rule fails per row. Nine bytes are three whole 24-bit samples, so
// only the depth is wrong, while three bytes are less than one 4-byte stereo frame, so nothing is
// left after the partial frame is dropped. The short format chunk is built with an explicit length
// because it contains zero bytes. Ogg pages carry a checksum, which is how one altered byte is
// noticed.
INSTANTIATE_TEST_SUITE_P(
    AudioBadSounds, AudioClipErrors,
    ::testing::Values(BadSound{"Empty", "", "empty"},
                      BadSound{"Text", "not a sound at all", "not a WAV or Ogg Vorbis file"},
                      BadSound{"RiffButNotWave", "RIFF\x04\0\0\0AVI LIST", "not a WAV"},
                      BadSound{"NoFormatChunk", WavWithout("fmt "), "no 'fmt ' chunk"},
                      BadSound{"NoDataChunk", WavWithout("data"), "no 'data' chunk"},
                      BadSound{"CutShort", Truncated(Wav(1, 1, 8000, 16, Int16({1, 2, 3, 4})), 3), "cut short"},
                      BadSound{"ShortFormatChunk", std::string("RIFF\x10\0\0\0WAVEfmt \x04\0\0\0\x01\0\x01\0", 24),
                               "too short"},
                      BadSound{"TwentyFourBit", Wav(1, 1, 8000, 24, std::string(9, '\0')),
                               "24-bit integer samples are not supported"},
                      BadSound{"Compressed", Wav(2, 1, 8000, 4, std::string(8, '\0')), "sample format 2"},
                      BadSound{"FourChannels", Wav(1, 4, 8000, 16, std::string(16, '\0')), "4 channels"},
                      BadSound{"ZeroRate", Wav(1, 1, 0, 16, std::string(4, '\0')), "sample rate 0"},
                      BadSound{"NoSamples", Wav(1, 2, 8000, 16, std::string(3, '\0')), "no samples"},
                      BadSound{"OggGarbage", "OggS and then nothing that decodes", "damaged Ogg page 1"},
                      BadSound{"OggCutShort", test::SilentOggVorbis(1, 8000, 1000).substr(0, 90), "cut short"},
                      BadSound{"OggDamaged", Damaged(test::SilentOggVorbis(1, 8000, 1000), 100), "checksum"},
                      BadSound{"OggOtherCodec", test::OggPage({"OpusHead\x01\x01\x38\x01\x80\xbb\0\0\0\0"}, 0x02, 0, 0),
                               "not a readable Ogg Vorbis stream"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClipFiles, MissingFilesAndBuiltInsAreNamed) {
    test::TempContent files;
    std::string error;
    EXPECT_FALSE(AudioClip::LoadAsset((files.root() / "sounds/none.wav").string(), error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    EXPECT_NE(error.find("sounds/none.wav"), std::string::npos) << error;
    // The string is shared by all the calls, and the next check looks for the same words. Without
    // clearing it, text left by the first failure could satisfy the second check.
    error.clear();
    EXPECT_FALSE(AudioClip::LoadAsset(files.root().string(), error)) << "a folder is no sound";
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
    error.clear();
    // The prefix selects a sound made by the engine, so no file from the temporary folder takes
    // part. An unknown name after the prefix must be named in the error.
    auto beep = AudioClip::LoadAsset("builtin:beep", error);
    ASSERT_TRUE(beep) << error;
    EXPECT_NEAR(beep->length(), 0.25f, 1e-3);
    EXPECT_FALSE(AudioClip::LoadAsset("builtin:boop", error));
    EXPECT_NE(error.find("boop"), std::string::npos) << error;
}

TEST(AudioClipFiles, DamagedFilesNeverCrashTheLoader) {
    // Every prefix of a good file, and many copies with random bytes overwritten.
    const std::string good[] = {Wav(1, 2, 8000, 16, Int16({1, -2, 3, -4, 5, -6})),
                                Wav(3, 1, 8000, 32, Float32({0.1f, 0.2f})), test::SilentOggVorbis(2, 8000, 600)};
    // The fixed seed makes the generator yield the same sequence on every run, so a failing copy
    // can be produced again.
    std::mt19937 random(7);
    int loaded = 0;
    for (const std::string& file : good) {
        std::vector<std::string> damaged;
        // The prefixes run from the empty string up to one byte short of the whole file, which
        // puts a cut inside every header field once.
        for (size_t n = 0; n < file.size(); ++n) damaged.push_back(file.substr(0, n));
        for (int copy = 0; copy < 300; ++copy) {
            std::string d = file;
            // copy % 4 gives one to four overwritten bytes. Positions may repeat and a new byte
            // may equal the old one, so a copy can have fewer real changes than that.
            for (int k = 0; k < 1 + copy % 4; ++k) d[random() % d.size()] = char(random() & 0xFF);
            damaged.push_back(d);
        }
        for (const std::string& d : damaged) {
            std::string error;
            // The span only views d, which stays alive for this pass of the loop. Loading from
            // memory keeps these many attempts off the disk.
            auto bytes = std::span(reinterpret_cast<const uint8_t*>(d.data()), d.size());
            auto clip = AudioClip::FromMemory(bytes, "damaged", error);
            // A null clip and a filled error must go together: failing without a reason and
            // succeeding with a message are both wrong.
            EXPECT_EQ(clip == nullptr, !error.empty());
            if (clip) {
                ++loaded;
                // Damage may change what a file claims, but a clip that does load must still have
                // one or two channels and at least one frame.
                EXPECT_TRUE(clip->channels() == 1 || clip->channels() == 2);
                EXPECT_GT(clip->samples(), 0);
            }
        }
    }
    EXPECT_GT(loaded, 0) << "damage to sample bytes alone leaves a playable file";
}

TEST(AudioClipFiles, ASceneWithAMissingOrBrokenSoundNamesFileObjectAndKey) {
    // The scene names its component by the string AudioSource, so the audio types have to be
    // registered before the scene is loaded.
    RegisterAudioTypes();
    test::TempContent files;
    files.Write("sounds/broken.wav", "RIFF....WAVEjunk");
    struct Case {
        const char* clip;
        const char* message;
    };
    const Case cases[] = {{"sounds/missing.wav", "cannot read"}, {"sounds/broken.wav", "no 'fmt ' chunk"}};
    for (const Case& c : cases) {
        files.Write("scenes/s.json", std::string(R"({"format": "keyway-scene/1", "objects": [
            {"id": "gate", "children": [{"id": "door", "components": [{"type": "AudioSource", "clip": ")") +
                                         c.clip + R"("}]}]}]})");
        // World, content and scene manager are new for each case, so nothing loaded or reported
        // for the missing file can reach the broken one.
        World world;
        Content content(files.root());
        SceneManager scenes(world, content);
        ContentErrors errors;
        EXPECT_FALSE(scenes.LoadScenePath("scenes/s.json", -1, &errors));
        // Exactly one error is expected, and the checks below index it, so a different count must
        // stop the test here.
        ASSERT_EQ(errors.size(), 1u) << Describe(errors);
        EXPECT_EQ(errors[0].file, "scenes/s.json");
        // The object is given as the path of ids from the scene's root: door is a child of gate,
        // hence /gate/door.
        EXPECT_EQ(errors[0].object, "/gate/door");
        EXPECT_NE(errors[0].key.find("clip"), std::string::npos) << errors[0].ToString();
        EXPECT_NE(errors[0].message.find(c.clip), std::string::npos) << errors[0].ToString();
        EXPECT_NE(errors[0].message.find(c.message), std::string::npos) << errors[0].ToString();
    }
}

}  // namespace
}  // namespace kw
