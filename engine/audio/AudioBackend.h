#pragma once
// What the audio system asks of a backend: voices, numbered by the system from 0, that play a clip
// with a gain, a pitch, a loop flag and a direction from the listener. Only the audio module sees
// this; everything else talks to AudioSystem and AudioSource.
#include <memory>
#include <span>
#include <string>

#include "engine/audio/AudioSystem.h"

namespace kw {

class AudioClip;

struct VoiceParams {
    float gain = 1;
    float pitch = 1;
    bool loop = false;
    // Where the sound comes from in listener space (x right, y up, z forward): a unit vector, or zero
    // for a sound at the listener.
    vec3 direction{0};
    // The spatial blend: 0 heard alike everywhere (flat), 1 heard only from the direction.
    float placement = 0;
};

enum class VoiceState { Stopped, Playing, Paused };

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual AudioBackendKind kind() const = 0;
    // Starts the voice at offset seconds into the clip; false when it cannot play.
    virtual bool Start(int voice, const std::shared_ptr<const AudioClip>& clip, double offset,
                       const VoiceParams& params) = 0;
    // Stops the voice and lets go of its clip.
    virtual void Stop(int voice) = 0;
    virtual void SetPaused(int voice, bool paused) = 0;
    virtual void Seek(int voice, double seconds) = 0;
    virtual void Apply(int voice, const VoiceParams& params) = 0;
    virtual VoiceState State(int voice) const = 0;
    virtual double Time(int voice) const = 0;
    // Once per frame with the frame's real time.
    virtual void Advance(float realDelta) = 0;
    virtual bool Render(std::span<float> interleavedStereo) { return false; }
    virtual int renderFrequency() const { return 0; }
};

std::unique_ptr<AudioBackend> MakeSilentBackend();
// OpenAL Soft on the default device, or its loopback device; nullptr with the reason in why.
std::unique_ptr<AudioBackend> MakeOpenALBackend(bool loopback, std::string& why);

}  // namespace kw
