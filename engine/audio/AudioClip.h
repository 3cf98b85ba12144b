#pragma once
// A sound held in memory: interleaved 16-bit samples, one or two channels, at a sample rate.
// Clips come from sound files (WAV with 8- or 16-bit integer or 32-bit float samples, Ogg Vorbis),
// from the built-in "builtin:beep", or from samples made in code with Create. A clip never changes
// once made, so any number of sources may share it.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace kw {

class AudioClip {
public:
    static constexpr const char* kAssetName = "sound";

    // A sound file (WAV or Ogg Vorbis, told apart by their first bytes, not by the name) or a
    // built-in; nullptr with the reason, naming the file, in error.
    static std::shared_ptr<const AudioClip> LoadAsset(const std::string& file, std::string& error);
    // The same from bytes in memory; name stands for the file in messages and becomes the clip's name.
    static std::shared_ptr<const AudioClip> FromMemory(std::span<const uint8_t> bytes, const std::string& name,
                                                       std::string& error);
    // A clip of interleaved samples in -1..1 (values outside are clipped). channels is 1 or 2,
    // frequency in 1..384000 Hz, and samples.size() a positive multiple of channels; otherwise the
    // result is nullptr and the reason goes to the log.
    static std::shared_ptr<const AudioClip> Create(std::string name, std::span<const float> samples, int channels,
                                                   int frequency);

    const std::string& name() const { return name_; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Length in sample frames (one frame holds a sample of every channel).
    int samples() const { return int(data_.size() / size_t(channels_)); }
    // Length in seconds.
    float length() const { return float(double(samples()) / frequency_); }
    // Interleaved samples, channels() per frame.
    std::span<const int16_t> data() const { return data_; }
    // One sample in -1..1; 0 outside the clip.
    float Sample(int frame, int channel) const;
    // Different for every clip made in this run, so caches never mistake a new clip for a freed one.
    uint64_t id() const { return id_; }

private:
    AudioClip(std::string name, std::vector<int16_t> data, int channels, int frequency);
    static std::shared_ptr<const AudioClip> Make(std::string name, std::vector<int16_t> data, int channels,
                                                 int frequency);
    static std::shared_ptr<const AudioClip> Decode(std::span<const uint8_t> bytes, const std::string& source,
                                                   std::string clipName, std::string& error);

    std::string name_;
    std::vector<int16_t> data_;
    int channels_;
    int frequency_;
    uint64_t id_;
};

}  // namespace kw
