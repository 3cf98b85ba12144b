/*
 * Turns WAV files, Ogg Vorbis files, float samples and one built-in tone into clips of interleaved
 * 16-bit samples. LoadAsset reads a file and hands its bytes to Decode, which picks a decoder by
 * the leading bytes, not by the file extension; FromMemory enters at Decode directly. Create takes
 * floats and checks them itself. Both ways end in Make, which checks nothing, so channel count,
 * rate and length must have been validated before it. Decoders report a bare reason, and Decode
 * puts the source name in front of it.
 */
#include "engine/audio/AudioClip.h"
#include "engine/core/Files.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/Log.h"

// libstb carries the decoder itself; the header is wanted for its declarations only.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace kw {

namespace {

// Upper limit in Hz for the WAV, Ogg and Create paths alike.
constexpr int kMaxFrequency = 384000;

// Atomic, so clips made on different threads still get different ids; the first clip gets 1.
std::atomic<uint64_t> gNextClipId{1};

// Assembled byte by byte, so the result depends neither on the host's byte order nor on the
// alignment of p. The caller checks that the bytes exist.
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

int16_t FromFloat(float v) {
    if (!(v == v)) return 0;  // NaN
    v = std::clamp(v, -1.0f, 1.0f);
    return int16_t(std::lround(v * 32767.0f));
}

// Compares only when the whole tag fits, so empty and very short input simply yields false.
bool StartsWith(std::span<const uint8_t> bytes, size_t at, const char* tag) {
    size_t n = std::strlen(tag);
    return bytes.size() >= at + n && std::memcmp(bytes.data() + at, tag, n) == 0;
}

// Unprintable bytes become '?', which keeps the error message readable when a damaged file has
// garbage where a chunk name belongs.
std::string ChunkName(const uint8_t* p) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += (p[i] >= 32 && p[i] < 127) ? char(p[i]) : '?';
    return s;
}

// The fields of the "fmt " chunk that decoding needs. A tag of 1 means integer samples and 3 means
// float.
struct WavFormat {
    uint16_t tag = 0;
    int channels = 0;
    uint32_t frequency = 0;
    int bits = 0;
};

// A RIFF WAVE file: a "fmt " chunk describing the samples and a "data" chunk holding them; other
// chunks (lists, cue points) are skipped.
bool DecodeWav(std::span<const uint8_t> bytes, std::vector<int16_t>& out, int& channels, int& frequency,
               std::string& error) {
    // Doubles as the "seen" flag: it stays null until a "fmt " chunk has been read into fmt.
    const WavFormat* format = nullptr;
    WavFormat fmt;
    const uint8_t* data = nullptr;
    size_t dataSize = 0;
    // Skips "RIFF", the size field and "WAVE", which Decode has already matched. The RIFF size
    // itself is not consulted; the walk is bounded by the real byte count.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const uint8_t* header = bytes.data() + at;
        size_t size = U32(header + 4);
        size_t body = at + 8;
        // Written as a subtraction so that a huge size cannot wrap the sum; body is at most
        // bytes.size() here because of the loop condition.
        if (size > bytes.size() - body) {
            error = "the '" + ChunkName(header) + "' chunk runs past the end of the file (the file is cut short)";
            return false;
        }
        const uint8_t* p = bytes.data() + body;
        if (std::memcmp(header, "fmt ", 4) == 0) {
            if (size < 16) {
                error = "the 'fmt ' chunk is too short";
                return false;
            }
            fmt.tag = U16(p);
            fmt.channels = U16(p + 2);
            fmt.frequency = U32(p + 4);
            fmt.bits = U16(p + 14);
            // WAVE_FORMAT_EXTENSIBLE names the real format in the first two bytes of its sub-format.
            if (fmt.tag == 0xFFFE) {
                if (size < 40) {
                    error = "the extensible 'fmt ' chunk is too short";
                    return false;
                }
                fmt.tag = U16(p + 24);
            }
            format = &fmt;
        } else if (std::memcmp(header, "data", 4) == 0 && !data) {
            // Only the position is noted, since the format may not be known yet; conversion waits
            // until the walk is over. The first "data" chunk wins.
            data = p;
            dataSize = size;
        }
        // For example, a 16-byte "fmt " chunk at 12 has its body at 20, so the next header is at
        // 36. A 5-byte chunk advances by 6 bytes after its header.
        at = body + size + (size & 1);  // chunks are padded to an even length
    }
    if (!format) {
        error = "the file has no 'fmt ' chunk";
        return false;
    }
    if (!data) {
        error = "the file has no 'data' chunk";
        return false;
    }
    if (fmt.channels != 1 && fmt.channels != 2) {
        error = std::to_string(fmt.channels) + " channels (mono and stereo are supported)";
        return false;
    }
    if (fmt.frequency == 0 || fmt.frequency > uint32_t(kMaxFrequency)) {
        error = "sample rate " + std::to_string(fmt.frequency) + " Hz is out of range";
        return false;
    }
    const bool pcm8 = fmt.tag == 1 && fmt.bits == 8, pcm16 = fmt.tag == 1 && fmt.bits == 16,
               float32 = fmt.tag == 3 && fmt.bits == 32;
    if (!pcm8 && !pcm16 && !float32) {
        const char* supported = " (8- or 16-bit integer and 32-bit float samples are)";
        if (fmt.tag == 1 || fmt.tag == 3)
            error = std::to_string(fmt.bits) + "-bit " + (fmt.tag == 1 ? "integer" : "float") +
                    " samples are not supported" + supported;
        else
            error = "sample format " + std::to_string(fmt.tag) + " (compressed) is not supported" + supported;
        return false;
    }
    // The checks above leave 1, 2 or 4 bytes per sample and 1 or 2 channels, so the division below
    // cannot be by zero. An incomplete last frame is dropped: 10 bytes of 16-bit stereo make 2
    // frames.
    const size_t bytesPerSample = size_t(fmt.bits / 8);
    const size_t frames = dataSize / (bytesPerSample * size_t(fmt.channels));
    if (frames == 0) {
        error = "the file holds no samples";
        return false;
    }
    // Keeps the total number of samples, not just of frames, within int.
    if (frames > size_t(INT_MAX) / size_t(fmt.channels)) {
        error = "the file is too long";
        return false;
    }
    const size_t count = frames * size_t(fmt.channels);
    out.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* s = data + i * bytesPerSample;
        // 8-bit samples are unsigned with silence at 128: 128 becomes 0, 0 becomes -32768 and 255
        // becomes 32512.
        if (pcm8)
            out[i] = int16_t((int(s[0]) - 128) * 256);
        else if (pcm16)
            out[i] = int16_t(U16(s));
        else {
            uint32_t bits = U32(s);
            float v;
            // Copying the bits reinterprets them as a float without breaking the aliasing rules.
            std::memcpy(&v, &bits, sizeof v);
            out[i] = FromFloat(v);
        }
    }
    channels = fmt.channels;
    frequency = int(fmt.frequency);
    return true;
}

// CRC-32 of Ogg pages: polynomial 0x04C11DB7, most significant bit first, no reflection.
struct OggCrcTable {
    uint32_t entries[256];
    // Each entry is the CRC of one byte value, worked out bit by bit, so that the page check can
    // go a byte at a time. Entry 1 is the polynomial itself: its single bit reaches the top after
    // seven shifts and is replaced on the eighth.
    OggCrcTable() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            entries[i] = r;
        }
    }
};

// Checks that the file is a run of whole Ogg pages with good checksums. The decoder trusts what it
// reads and can fail badly on damaged streams; a damaged or cut-short file stops here instead.
bool CheckOggPages(std::span<const uint8_t> bytes, std::string& error) {
    static const OggCrcTable table;
    size_t at = 0;
    int pages = 0;
    while (at < bytes.size()) {
        const size_t left = bytes.size() - at;
        const uint8_t* page = bytes.data() + at;
        // 27 bytes is the fixed part of a page header. The length test comes first so that the
        // comparisons and page[26] stay inside the buffer.
        if (left < 27 || std::memcmp(page, "OggS", 4) != 0 || page[4] != 0) {
            error = left < 27 ? "the file is cut short" : "damaged Ogg page " + std::to_string(pages + 1);
            return false;
        }
        const size_t segments = page[26];
        if (left < 27 + segments) {
            error = "the file is cut short";
            return false;
        }
        size_t body = 0;
        // The segment table after the header gives the body length as a sum: two segments of 255
        // and 10 bytes make a page of 27 + 2 + 265 = 294 bytes.
        for (size_t i = 0; i < segments; ++i) body += page[27 + i];
        const size_t size = 27 + segments + body;
        if (left < size) {
            error = "the file is cut short";
            return false;
        }
        uint32_t crc = 0;
        for (size_t i = 0; i < size; ++i) {
            uint8_t b = (i >= 22 && i < 26) ? 0 : page[i];  // the checksum counts itself as zero
            crc = (crc << 8) ^ table.entries[((crc >> 24) ^ b) & 0xFF];
        }
        if (crc != U32(page + 22)) {
            error = "damaged Ogg page " + std::to_string(pages + 1) + " (checksum mismatch)";
            return false;
        }
        at += size;
        ++pages;
    }
    return true;
}

bool DecodeOgg(std::span<const uint8_t> bytes, std::vector<int16_t>& out, int& channels, int& frequency,
               std::string& error) {
    // The decoder takes its length as an int, so the cast below must not overflow.
    if (bytes.size() > size_t(INT_MAX)) {
        error = "the file is too large";
        return false;
    }
    if (!CheckOggPages(bytes, error)) return false;
    int ch = 0, rate = 0;
    short* decoded = nullptr;
    int frames = stb_vorbis_decode_memory(bytes.data(), int(bytes.size()), &ch, &rate, &decoded);
    // Frees the decoder's malloc'ed buffer on every return below; a null pointer is harmless to
    // free.
    struct Free {
        short* p;
        ~Free() { std::free(p); }
    } owner{decoded};
    if (frames < 0 || !decoded) {
        error = "not a readable Ogg Vorbis stream (corrupt, cut short, or another codec)";
        return false;
    }
    if (ch != 1 && ch != 2) {
        error = std::to_string(ch) + " channels (mono and stereo are supported)";
        return false;
    }
    if (rate <= 0 || rate > kMaxFrequency) {
        error = "sample rate " + std::to_string(rate) + " Hz is out of range";
        return false;
    }
    if (frames == 0) {
        error = "the stream holds no samples";
        return false;
    }
    out.assign(decoded, decoded + size_t(frames) * size_t(ch));
    channels = ch;
    frequency = rate;
    return true;
}

// A quarter of a second (11025 frames) of an 880 Hz sine, peaking at about half of full scale. The
// fade is 0 on the first and last frame.
std::shared_ptr<const AudioClip> Beep() {
    constexpr int kRate = 44100, kFrames = kRate / 4;
    std::vector<float> s(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        float t = float(i) / kRate;
        float fade = std::min({1.0f, float(i) / 441.0f, float(kFrames - 1 - i) / 441.0f});  // 10 ms edges, no clicks
        s[i] = 0.5f * fade * std::sin(2.0f * 3.14159265f * 880.0f * t);
    }
    return AudioClip::Create("beep", s, 1, kRate);
}

}  // namespace

AudioClip::AudioClip(std::string name, std::vector<int16_t> data, int channels, int frequency)
    : name_(std::move(name)), data_(std::move(data)), channels_(channels), frequency_(frequency), id_(gNextClipId++) {}

std::shared_ptr<const AudioClip> AudioClip::Make(std::string name, std::vector<int16_t> data, int channels,
                                                 int frequency) {
    return std::shared_ptr<const AudioClip>(new AudioClip(std::move(name), std::move(data), channels, frequency));
}

// Samples are interleaved, so frame 2 of channel 1 in a stereo clip is at index 2 * 2 + 1 = 5.
// Anything out of range reads as silence. Dividing by 32768 keeps the result within -1 to just
// below 1.
float AudioClip::Sample(int frame, int channel) const {
    if (frame < 0 || frame >= samples() || channel < 0 || channel >= channels_) return 0;
    return float(data_[size_t(frame) * size_t(channels_) + size_t(channel)]) / 32768.0f;
}

std::shared_ptr<const AudioClip> AudioClip::Create(std::string name, std::span<const float> samples, int channels,
                                                   int frequency) {
    std::string why;
    // The channel count is tested first because the modulo further down relies on it being
    // nonzero. Five samples for two channels are refused, as is an empty span. Failure is logged
    // and returns null, as there is no error parameter here.
    if (channels != 1 && channels != 2)
        why = "channels must be 1 or 2, not " + std::to_string(channels);
    else if (frequency <= 0 || frequency > kMaxFrequency)
        why = "frequency " + std::to_string(frequency) + " Hz is out of range";
    else if (samples.empty() || samples.size() % size_t(channels) != 0)
        why = std::to_string(samples.size()) + " samples do not make whole frames of " + std::to_string(channels) +
              " channels";
    else if (samples.size() > size_t(INT_MAX))
        why = "too many samples";
    if (!why.empty()) {
        LogError("cannot create audio clip '" + name + "': " + why);
        return nullptr;
    }
    std::vector<int16_t> data(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) data[i] = FromFloat(samples[i]);
    return Make(std::move(name), std::move(data), channels, frequency);
}

std::shared_ptr<const AudioClip> AudioClip::FromMemory(std::span<const uint8_t> bytes, const std::string& name,
                                                       std::string& error) {
    return Decode(bytes, name, name, error);
}

std::shared_ptr<const AudioClip> AudioClip::Decode(std::span<const uint8_t> bytes, const std::string& source,
                                                   std::string clipName, std::string& error) {
    std::vector<int16_t> data;
    int channels = 0, frequency = 0;
    std::string why;
    bool ok;
    // "WAVE" sits after the 4-byte RIFF size, at offset 8, so other RIFF files are turned away.
    if (StartsWith(bytes, 0, "RIFF") && StartsWith(bytes, 8, "WAVE"))
        ok = DecodeWav(bytes, data, channels, frequency, why);
    else if (StartsWith(bytes, 0, "OggS"))
        ok = DecodeOgg(bytes, data, channels, frequency, why);
    else {
        ok = false;
        why = bytes.empty() ? "the file is empty" : "not a WAV or Ogg Vorbis file";
    }
    if (!ok) {
        error = source + ": " + why;
        return nullptr;
    }
    return Make(std::move(clipName), std::move(data), channels, frequency);
}

std::shared_ptr<const AudioClip> AudioClip::LoadAsset(const std::string& file, std::string& error) {
    // Built-in sounds are synthesised anew on each call and never touch the disk; 8 is the length
    // of the prefix.
    if (file.starts_with("builtin:")) {
        std::string name = file.substr(8);
        if (name == "beep") return Beep();
        error = "no built-in sound named \"" + name + "\" (there is beep)";
        return nullptr;
    }
    auto text = ReadFile(file, file, error);
    if (!text) return nullptr;
    std::vector<uint8_t> bytes(text->begin(), text->end());
    // Errors carry the whole path but the clip is named by the stem: "sounds/click.wav" becomes
    // "click".
    return Decode(bytes, file, std::filesystem::path(file).stem().string(), error);
}

}  // namespace kw
