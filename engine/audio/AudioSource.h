#pragma once
// A sound emitter on an object: plays its clip (once or looped) and any number of one-shots at the
// object's world position, through an output group of the audio mixer. Sources may be placed in
// scenes or added at run time; fields set after AddComponent take effect before Start, where
// playOnAwake starts the clip.
//
//   {"type": "AudioSource", "clip": "sounds/door.wav", "outputAudioMixerGroup": "audio/main.mixer.json#SFX",
//    "loop": false, "playOnAwake": false, "volume": 1, "pitch": 1, "spatialBlend": 1}
//
// Disabling the source (or deactivating its object) stops it; enabling it again replays the clip
// when playOnAwake is set. Volume is used within 0..1, pitch within 0..3 (0 holds the sound still),
// spatial blend within 0..1. Changes to the fields reach playing sounds at the next audio update.
// In a world with no AudioSystem a source remembers whether it was told to play, but no time passes.
#include <memory>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Reflect.h"

namespace kw {

class AudioSystem;

class AudioSource : public Behaviour {
public:
    KW_COMPONENT(AudioSource, Behaviour)
    static void Reflect(TypeBuilder<AudioSource>& t);

    Asset<AudioClip> clip;
    Asset<AudioMixerGroup> outputAudioMixerGroup;  // none: straight to the output at full level
    bool loop = false;
    bool playOnAwake = true;
    bool mute = false;
    float volume = 1;
    float pitch = 1;
    float spatialBlend = 0;   // 0 flat, 1 fully placed in 3D
    float minDistance = 1;    // full level within this distance of the listener
    float maxDistance = 500;  // no further fading beyond it

    ~AudioSource() override;

    // Plays the clip from the start (or from a time set while stopped); a clip already playing
    // restarts. One-shots go on.
    void Play();
    // Stops the clip and every one-shot.
    void Stop();
    // Holds the clip and one-shots where they are; UnPause (or Play, from the start) goes on.
    void Pause();
    void UnPause();
    // Plays a clip once over whatever the source plays, at volume x volumeScale, with the source's
    // pitch, placement and group; Stop ends it, changing `clip` does not.
    void PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale = 1);
    void PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);

    // The clip or a one-shot is audible now (playing, not paused).
    bool isPlaying() const;
    // Playback position of the clip in seconds; 0 once it has ended or been stopped.
    float time() const;
    // Seeks a playing or paused clip; on a stopped source the next Play starts there.
    void SetTime(float seconds);
    // The gain the clip plays at with the fields, mixer and listener as they are now: volume,
    // output group, and distance attenuation blended by spatialBlend; 0 when muted.
    float effectiveGain() const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class AudioSystem;
    enum class Orphan { Stopped, Playing, Paused };
    AudioSystem* Attach();
    void DetachFromSystem();
    // Warns once per source and kind ("inactive", "no clip").
    void Warn(const char* kind, const char* what);
    void SetPlaying(bool play);  // for the registry: true plays, false stops

    AudioSystem* system_ = nullptr;
    int sourceIndex_ = -1;             // in the system's list of sources
    int voice_ = -1;                   // the clip's voice
    int firstVoice_ = -1;              // the clip's and the one-shots' voices, linked
    double startAt_ = 0;               // where the next Play starts
    Orphan orphan_ = Orphan::Stopped;  // what Play and Stop asked for while no system exists
    bool startedOnce_ = false;
};

}  // namespace kw
