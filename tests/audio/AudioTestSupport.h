#pragma once
// Helpers for the audio tests: frames that include the audio update, sound files written byte by
// byte, and measurements of rendered stereo output.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "tests/core/FrameHelper.h"

namespace kw::test {

// A whole frame of dt real seconds followed by the audio update, as the game's loop runs it.
inline void AudioFrame(World& world, AudioSystem& audio, float dt) {
    RunFrame(world, dt);
    audio.Update();
}

inline void AudioFrames(World& world, AudioSystem& audio, int count, float dt) {
    for (int i = 0; i < count; ++i) AudioFrame(world, audio, dt);
}

// A clip of `seconds` of a sine at `hertz`, mono, 8 kHz unless told.
inline std::shared_ptr<const AudioClip> Tone(float seconds, float hertz = 440, int frequency = 8000,
                                             float amplitude = 0.5f) {
    std::vector<float> s(size_t(std::lround(seconds * frequency)));
    for (size_t i = 0; i < s.size(); ++i) s[i] = amplitude * std::sin(6.2831853f * hertz * float(i) / float(frequency));
    return AudioClip::Create("tone", s, 1, frequency);
}

// ---------------------------------------------------------------- byte writing

inline void PutU16(std::string& out, uint32_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void PutU32(std::string& out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// A RIFF WAVE file: format tag 1 (integer) or 3 (float), and the sample bytes as given.
inline std::string Wav(int tag, int channels, int rate, int bits, const std::string& sampleBytes) {
    std::string fmt;
    PutU16(fmt, uint32_t(tag));
    PutU16(fmt, uint32_t(channels));
    PutU32(fmt, uint32_t(rate));
    PutU32(fmt, uint32_t(rate * channels * bits / 8));
    PutU16(fmt, uint32_t(channels * bits / 8));
    PutU16(fmt, uint32_t(bits));
    std::string body = "WAVE";
    body += "fmt ";
    PutU32(body, uint32_t(fmt.size()));
    body += fmt;
    // An unrelated chunk of odd length before the samples, as editors write them (padded to even).
    body += "LIST";
    PutU32(body, 3);
    body += std::string("abc\0", 4);
    body += "data";
    PutU32(body, uint32_t(sampleBytes.size()));
    body += sampleBytes;
    std::string file = "RIFF";
    PutU32(file, uint32_t(body.size()));
    return file + body;
}

// ---------------------------------------------------------------- Ogg Vorbis

// Vorbis packs fields from the least significant bit of each byte up.
class BitWriter {
public:
    void Put(uint32_t value, int bits) {
        for (int i = 0; i < bits; ++i) {
            if (bit_ == 0) bytes_.push_back(0);
            if ((value >> i) & 1u) bytes_.back() = char(uint8_t(bytes_.back()) | (1u << bit_));
            bit_ = (bit_ + 1) % 8;
        }
    }
    void PutBytes(const std::string& s) {
        for (char c : s) Put(uint8_t(c), 8);
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
    int bit_ = 0;
};

inline uint32_t OggCrc(const std::string& page) {
    uint32_t crc = 0;
    for (char c : page) {
        crc ^= uint32_t(uint8_t(c)) << 24;
        for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
    }
    return crc;
}

inline std::string OggPage(const std::vector<std::string>& packets, uint8_t flags, uint64_t granule,
                           uint32_t sequence) {
    std::string lacing, data;
    for (const std::string& p : packets) {
        size_t n = p.size();
        while (n >= 255) {
            lacing += char(255);
            n -= 255;
        }
        lacing += char(n);
        data += p;
    }
    std::string page = "OggS";
    page += char(0);
    page += char(flags);
    PutU32(page, uint32_t(granule));
    PutU32(page, uint32_t(granule >> 32));
    PutU32(page, 0x4B57);  // stream serial number
    PutU32(page, sequence);
    PutU32(page, 0);  // CRC, filled in below
    page += char(lacing.size());
    page += lacing + data;
    uint32_t crc = OggCrc(page);
    for (int i = 0; i < 4; ++i) page[22 + i] = char((crc >> (8 * i)) & 0xFF);
    return page;
}

// The smallest Ogg Vorbis stream a decoder accepts: valid headers with one trivial codebook, and
// audio packets whose floors are all unused, so they decode to `frames` frames of silence.
// (No encoder is at hand; the layout follows the Vorbis I format, section by section.)
inline std::string SilentOggVorbis(int channels, int rate, int frames) {
    const std::string vorbis = "vorbis";
    std::string id = char(1) + vorbis;
    PutU32(id, 0);  // version
    id += char(channels);
    PutU32(id, uint32_t(rate));
    PutU32(id, 0);  // maximum, nominal and minimum bit rates
    PutU32(id, 0);
    PutU32(id, 0);
    id += char(8 | (8 << 4));  // both block sizes 256
    id += char(1);             // framing

    std::string comment = char(3) + vorbis;
    PutU32(comment, 4);
    comment += "test";
    PutU32(comment, 0);
    comment += char(1);

    BitWriter setup;
    setup.Put(5, 8);
    setup.PutBytes(vorbis);
    setup.Put(0, 8);          // one codebook:
    setup.Put(0x564342, 24);  //   sync pattern
    setup.Put(1, 16);         //   dimensions
    setup.Put(2, 24);         //   entries, both one bit long
    setup.Put(0, 1);          //   not ordered
    setup.Put(0, 1);          //   not sparse
    setup.Put(0, 5);
    setup.Put(0, 5);
    setup.Put(0, 4);  //   no value lookup
    setup.Put(0, 6);  // one time-domain transform, 0
    setup.Put(0, 16);
    setup.Put(0, 6);  // one floor of type 1 with no partitions
    setup.Put(1, 16);
    setup.Put(0, 5);
    setup.Put(0, 2);  //   multiplier 1
    setup.Put(8, 4);  //   range bits
    setup.Put(0, 6);  // one residue of type 0 covering nothing
    setup.Put(0, 16);
    setup.Put(0, 24);
    setup.Put(0, 24);
    setup.Put(0, 24);
    setup.Put(0, 6);  //   one classification
    setup.Put(0, 8);  //   class book 0
    setup.Put(0, 3);  //   no cascade
    setup.Put(0, 1);
    setup.Put(0, 6);  // one mapping of type 0: one sub-map, no coupling
    setup.Put(0, 16);
    setup.Put(0, 1);
    setup.Put(0, 1);
    setup.Put(0, 2);
    setup.Put(0, 8);
    setup.Put(0, 8);  //   floor 0
    setup.Put(0, 8);  //   residue 0
    setup.Put(0, 6);  // one mode: short blocks, mapping 0
    setup.Put(0, 1);
    setup.Put(0, 16);
    setup.Put(0, 16);
    setup.Put(0, 8);
    setup.Put(1, 1);  // framing

    // Each short block after the first adds 128 frames; the last page's position trims the end.
    BitWriter silent;
    silent.Put(0, 1 + channels);  // audio packet, mode 0 (no bits), then each channel's floor unused
    std::vector<std::string> audio(size_t(frames / 128 + 2), silent.bytes());

    return OggPage({id}, 0x02, 0, 0) + OggPage({comment, setup.bytes()}, 0, 0, 1) +
           OggPage(audio, 0x04, uint64_t(frames), 2);
}

// ---------------------------------------------------------------- rendered output

struct StereoEnergy {
    double left = 0, right = 0;
};

inline StereoEnergy Energy(const std::vector<float>& interleaved) {
    StereoEnergy e;
    for (size_t i = 0; i + 1 < interleaved.size(); i += 2) {
        e.left += double(interleaved[i]) * interleaved[i];
        e.right += double(interleaved[i + 1]) * interleaved[i + 1];
    }
    return e;
}

// Sign changes of the left channel, counting only swings beyond a small threshold.
inline int ZeroCrossings(const std::vector<float>& interleaved) {
    int count = 0, sign = 0;
    for (size_t i = 0; i < interleaved.size(); i += 2) {
        float v = interleaved[i];
        int s = v > 1e-3f ? 1 : v < -1e-3f ? -1 : 0;
        if (s != 0 && sign != 0 && s != sign) ++count;
        if (s != 0) sign = s;
    }
    return count;
}

}  // namespace kw::test
