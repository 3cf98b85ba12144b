#pragma once
// The world's audio: plays the sounds of audio sources through one backend, chosen once when the
// system is made, places them relative to the listener, and applies the mixer's group levels.
//
// Backends:
//   Silent   plays nothing but keeps every voice's state as a device would: playing or not, the
//            playback position advancing with real time and pitch, loops wrapping, one-shots
//            ending. Headless runs and tests use it.
//   OpenAL   OpenAL Soft on the default sound device. Where the machine has none it falls back to
//            Silent, saying so in one line of the log.
//   Auto     the same as OpenAL; the fallback line is informational rather than a warning.
//   Loopback OpenAL Soft rendering into memory on request (Render), with no device: what a
//            listener would hear, faster than real time, for tests and captures. Falls back to
//            Silent where the OpenAL library lacks the loopback extension.
//
// The frame loop calls Update once per frame, after LateUpdate. It advances silent playback by the
// frame's real (unscaled) time, so sounds go on while the game is paused at time scale 0, and sends
// every playing voice its gain, pitch, loop and place relative to the listener.
//
// Placement: the listener is the first enabled AudioListener (on the main camera); with none the
// world origin listens, facing +Z. A source with spatial blend b plays at
//   gain = volume x group gain x (1 - b + b x attenuation)
// where attenuation is 1 within the source's minDistance and minDistance / distance beyond it (held
// at maxDistance). It is heard from its direction as seen by the listener: as a point at b = 1, as
// an ever wider sound as b falls, and from everywhere alike (flat) at b = 0.
//
// The system must be destroyed before its world.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

class World;
class AudioClip;
class AudioMixer;
class AudioSource;
class AudioListener;
class AudioBackend;

enum class AudioBackendKind { Silent, OpenAL, Auto, Loopback };

const char* AudioBackendName(AudioBackendKind kind);

// Where the listener is, for placing sources.
struct ListenerPose {
    vec3 position{0};
    quat rotation{1, 0, 0, 0};
};

class AudioSystem {
public:
    // Attaches itself to the world as its audio service and opens the backend.
    AudioSystem(World& world, AudioBackendKind kind = AudioBackendKind::Auto);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // The audio of a world; nullptr when none was attached.
    static AudioSystem* Of(const World& world);

    // The backend that runs: Silent, OpenAL or Loopback (never Auto).
    AudioBackendKind backend() const { return kind_; }

    // Once per frame, after LateUpdate.
    void Update();

    // The game's mixer, for the runner's "mixer:NAME" traces and for settings. Sources do not need
    // it: each hears its own output group's mixer.
    void SetMixer(std::shared_ptr<const AudioMixer> mixer) { mixer_ = std::move(mixer); }
    const AudioMixer* mixer() const { return mixer_.get(); }

    // The listener now: the first enabled AudioListener, else the world origin.
    const AudioListener* listener() const;
    ListenerPose listenerPose() const;

    // Voices (a source's clip or one of its one-shots) that are playing or paused.
    int activeVoiceCount() const { return int(active_.size()); }

    // Loopback only: renders frames = out.size() / 2 of interleaved stereo float samples, moving
    // every playing sound on by that much. False (out untouched) on other backends.
    bool Render(std::span<float> out);
    // Loopback only: the rate Render produces, in Hz; 0 on other backends.
    int renderFrequency() const;

    static constexpr int kMaxVoices = 255;

private:
    friend class AudioSource;
    friend class AudioListener;
    struct Voice {
        AudioSource* owner = nullptr;
        std::shared_ptr<const AudioClip> clip;
        float volumeScale = 1;
        bool oneShot = false;
        int next = -1;  // the owner's next voice
        int activeIndex = -1;
    };

    // For sources: starts a voice of the owner; its index, or -1 when none could start.
    int StartVoice(AudioSource& owner, std::shared_ptr<const AudioClip> clip, bool oneShot, float volumeScale,
                   double offset);
    void ReleaseVoice(int voice);
    void ReleaseVoicesOf(AudioSource& owner, bool oneShotsOnly);
    void PauseVoicesOf(AudioSource& owner, bool paused);
    bool AnyPlaying(const AudioSource& owner) const;
    double VoiceTime(int voice) const;
    void SeekVoice(int voice, double seconds);
    void Attach(AudioSource& source);
    void Detach(AudioSource& source);
    void AddListener(AudioListener& listener);
    void RemoveListener(AudioListener& listener);
    void Send(int voice, const ListenerPose& pose);
    // The gain a source's clip plays at for this listener, where it is heard from and how placed.
    static float GainOf(const AudioSource& source, const ListenerPose& pose, vec3* direction = nullptr,
                        float* placement = nullptr);

    World& world_;
    AudioBackendKind kind_ = AudioBackendKind::Silent;
    std::unique_ptr<AudioBackend> backend_;
    std::shared_ptr<const AudioMixer> mixer_;
    std::vector<Voice> voices_;
    std::vector<int> free_;
    std::vector<int> active_;
    std::vector<AudioSource*> sources_;  // sources that hold a pointer to this system
    std::vector<AudioListener*> listeners_;
    bool warnedFull_ = false;
};

// Registers the audio components (AudioSource, AudioListener) for scenes.
void RegisterAudioTypes();

}  // namespace kw
