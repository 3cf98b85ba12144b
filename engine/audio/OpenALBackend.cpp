// OpenAL Soft output, on the default device or a loopback device that renders into memory.
//
// Every source is placed relative to a listener fixed at the origin: the audio system has already
// turned the world into the listener's frame and worked out the distance gain, so OpenAL's own
// distance model and Doppler shift are off and both backends agree on what a voice's gain is.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Log.h"

namespace kw {

namespace {

constexpr int kLoopbackFrequency = 48000;
// How far out a fully placed source sits, in units of the spread radius: far enough that it is
// heard almost as a point, so spatial blends just below 1 sound like 1.
constexpr float kPlacedDistance = 1.5f;

class OpenALBackend final : public AudioBackend {
public:
    ~OpenALBackend() override {
        if (context_) {
            Current();
            for (ALuint s : sources_)
                if (s) {
                    alSourceStop(s);
                    alDeleteSources(1, &s);
                }
            for (auto& [id, b] : buffers_) alDeleteBuffers(1, &b.name);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context_);
        }
        if (device_) alcCloseDevice(device_);
    }

    bool Open(bool loopback, std::string& why) {
        loopback_ = loopback;
        if (loopback) {
            if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) {
                why = "the OpenAL library has no loopback extension (ALC_SOFT_loopback)";
                return false;
            }
            auto open =
                reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
            render_ = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
            auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
                alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
            if (!open || !render_ || !supported) {
                why = "the OpenAL library does not export the loopback functions";
                return false;
            }
            device_ = open(nullptr);
            if (!device_) {
                why = "the loopback device could not be opened";
                return false;
            }
            if (!supported(device_, kLoopbackFrequency, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
                why = "the loopback device cannot render 48 kHz stereo float samples";
                return false;
            }
            // Plain stereo panning, no head-related filtering, so left and right stay predictable.
            const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT,
                                    ALC_STEREO_SOFT,
                                    ALC_FORMAT_TYPE_SOFT,
                                    ALC_FLOAT_SOFT,
                                    ALC_FREQUENCY,
                                    kLoopbackFrequency,
                                    ALC_HRTF_SOFT,
                                    ALC_FALSE,
                                    0};
            context_ = alcCreateContext(device_, attrs);
            frequency_ = kLoopbackFrequency;
        } else {
            device_ = alcOpenDevice(nullptr);
            if (!device_) {
                why = "no sound device could be opened";
                return false;
            }
            context_ = alcCreateContext(device_, nullptr);
        }
        if (!context_) {
            why = "the OpenAL context could not be created";
            return false;
        }
        Current();
        alDistanceModel(AL_NONE);
        alDopplerFactor(0);
        alListener3f(AL_POSITION, 0, 0, 0);
        const ALfloat orientation[] = {0, 0, -1, 0, 1, 0};
        alListenerfv(AL_ORIENTATION, orientation);
        alListenerf(AL_GAIN, 1);
        hasRadius_ = alIsExtensionPresent("AL_EXT_SOURCE_RADIUS");
        alGetError();
        sources_.reserve(AudioSystem::kMaxVoices);
        buffers_.reserve(64);
        return true;
    }

    AudioBackendKind kind() const override { return loopback_ ? AudioBackendKind::Loopback : AudioBackendKind::OpenAL; }

    bool Start(int voice, const std::shared_ptr<const AudioClip>& clip, double offset,
               const VoiceParams& params) override {
        Current();
        ALuint source = SourceFor(voice);
        ALuint buffer = source ? BufferFor(clip) : 0;
        if (!source || !buffer) return false;
        alSourceStop(source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        Apply(voice, params);
        if (offset > 0) alSourcef(source, AL_SEC_OFFSET, ALfloat(std::min(offset, double(clip->length()))));
        alSourcePlay(source);
        return alGetError() == AL_NO_ERROR;
    }
    void Stop(int voice) override {
        if (ALuint s = Existing(voice)) {
            Current();
            alSourceStop(s);
            alSourcei(s, AL_BUFFER, 0);
        }
    }
    void SetPaused(int voice, bool paused) override {
        ALuint s = Existing(voice);
        if (!s) return;
        Current();
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        if (paused && state == AL_PLAYING)
            alSourcePause(s);
        else if (!paused && state == AL_PAUSED)
            alSourcePlay(s);
    }
    void Seek(int voice, double seconds) override {
        if (ALuint s = Existing(voice)) {
            Current();
            alSourcef(s, AL_SEC_OFFSET, ALfloat(std::max(0.0, seconds)));
            alGetError();  // past the end of the buffer: the position stays
        }
    }
    void Apply(int voice, const VoiceParams& p) override {
        ALuint s = Existing(voice);
        if (!s) return;
        Current();
        alSourcef(s, AL_GAIN, p.gain);
        alSourcef(s, AL_PITCH, std::max(p.pitch, 0.0f));  // 0 holds the sound where it is
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // A partly placed sound is a wide one: OpenAL spreads a source whose radius reaches past the
        // listener over more of the circle the nearer it is, all the way round at distance zero.
        // Distance here only shapes that spread; the gain is already worked out.
        const float blend = std::clamp(p.placement, 0.0f, 1.0f);
        const float reach = blend * kPlacedDistance;
        if (hasRadius_) alSourcef(s, AL_SOURCE_RADIUS, blend < 1 ? 1.0f : 0.0f);
        // OpenAL is right-handed with -z ahead; the engine's listener space has +z ahead.
        alSource3f(s, AL_POSITION, p.direction.x * reach, p.direction.y * reach, -p.direction.z * reach);
    }
    VoiceState State(int voice) const override {
        ALuint s = Existing(voice);
        if (!s) return VoiceState::Stopped;
        Current();
        ALint state = AL_STOPPED;
        alGetSourcei(s, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING  ? VoiceState::Playing
               : state == AL_PAUSED ? VoiceState::Paused
                                    : VoiceState::Stopped;
    }
    double Time(int voice) const override {
        ALuint s = Existing(voice);
        if (!s || State(voice) == VoiceState::Stopped) return 0;
        ALfloat t = 0;
        alGetSourcef(s, AL_SEC_OFFSET, &t);
        return t;
    }
    void Advance(float) override {}  // the device plays in real time; the loopback device when rendered

    bool Render(std::span<float> out) override {
        if (!loopback_ || out.size() < 2) return false;
        Current();
        render_(device_, out.data(), ALCsizei(out.size() / 2));
        return true;
    }
    int renderFrequency() const override { return frequency_; }

private:
    struct Buffer {
        ALuint name = 0;
        std::weak_ptr<const AudioClip> clip;
    };

    // Each backend has its own context; several may live at once (tests), so make ours current.
    void Current() const {
        if (alcGetCurrentContext() != context_) alcMakeContextCurrent(context_);
    }
    ALuint Existing(int voice) const {
        return voice >= 0 && size_t(voice) < sources_.size() ? sources_[size_t(voice)] : 0;
    }
    ALuint SourceFor(int voice) {
        if (voice < 0) return 0;
        if (size_t(voice) >= sources_.size()) sources_.resize(size_t(voice) + 1, 0);
        ALuint& s = sources_[size_t(voice)];
        if (s) return s;
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            s = 0;
            if (!warnedSources_) LogWarning("OpenAL has no more sources; further sounds are not played");
            warnedSources_ = true;
            return 0;
        }
        alSourcei(s, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, 0);
        alSourcef(s, AL_MAX_GAIN, 16);  // mixer levels above 0 dB may raise a voice beyond 1
        return s;
    }
    ALuint BufferFor(const std::shared_ptr<const AudioClip>& clip) {
        if (auto it = buffers_.find(clip->id()); it != buffers_.end()) return it->second.name;
        // Clips no longer held by anyone are no longer attached to any voice either: drop their data.
        for (auto it = buffers_.begin(); it != buffers_.end();) {
            if (it->second.clip.expired()) {
                alDeleteBuffers(1, &it->second.name);
                it = buffers_.erase(it);
            } else {
                ++it;
            }
        }
        auto data = clip->data();
        if (data.size_bytes() > size_t(INT32_MAX)) {
            LogWarning("sound '" + clip->name() + "' is too long for OpenAL");
            return 0;
        }
        Buffer b;
        b.clip = clip;
        alGetError();
        alGenBuffers(1, &b.name);
        alBufferData(b.name, clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, data.data(),
                     ALsizei(data.size_bytes()), clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            if (b.name) alDeleteBuffers(1, &b.name);
            LogWarning("OpenAL could not take the samples of sound '" + clip->name() + "'");
            return 0;
        }
        buffers_[clip->id()] = b;
        return b.name;
    }

    ALCdevice* device_ = nullptr;
    ALCcontext* context_ = nullptr;
    bool loopback_ = false;
    LPALCRENDERSAMPLESSOFT render_ = nullptr;
    int frequency_ = 0;
    std::vector<ALuint> sources_;  // by voice; 0 until first used
    std::unordered_map<uint64_t, Buffer> buffers_;
    bool warnedSources_ = false;
    bool hasRadius_ = false;  // without it, partly placed sounds are heard as points
};

}  // namespace

std::unique_ptr<AudioBackend> MakeOpenALBackend(bool loopback, std::string& why) {
    auto backend = std::make_unique<OpenALBackend>();
    if (!backend->Open(loopback, why)) return nullptr;
    return backend;
}

}  // namespace kw
