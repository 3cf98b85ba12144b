/*
 * Carries out play, stop, pause and seek requests by passing them to the world's audio system,
 * which the source joins when it first plays something. Until then, or when the world has none, it
 * keeps the request itself: orphan_ holds the play state and startAt_ the position for the next
 * start. Disabling stops the sound; destruction leaves the system.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/audio/AudioSystem.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
    t.Field("clip", &AudioSource::clip)
        .Field("outputAudioMixerGroup", &AudioSource::outputAudioMixerGroup)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake)
        .Field("mute", &AudioSource::mute)
        .Field("volume", &AudioSource::volume)
        .Field("pitch", &AudioSource::pitch)
        .Field("spatialBlend", &AudioSource::spatialBlend)
        .Field("minDistance", &AudioSource::minDistance)
        .Field("maxDistance", &AudioSource::maxDistance)
        // Read for traces; writing true plays and false stops, as the operations do.
        .Property("isPlaying", &AudioSource::isPlaying, &AudioSource::SetPlaying)
        .Property("time", &AudioSource::time, &AudioSource::SetTime)
        .Method("Play", &AudioSource::Play)
        .Method("Stop", &AudioSource::Stop)
        .Method("Pause", &AudioSource::Pause)
        .Method("UnPause", &AudioSource::UnPause);
}

AudioSource::~AudioSource() { DetachFromSystem(); }

// Joining is put off until a sound is to start. system_ is read back after the call because it is
// the system's Attach that sets it; the result is null in a world without an AudioSystem.
AudioSystem* AudioSource::Attach() {
    if (!system_)
        if (AudioSystem* s = world().service<AudioSystem>()) s->Attach(*this);
    return system_;
}

void AudioSource::DetachFromSystem() {
    if (system_) system_->Detach(*this);
}

void AudioSource::Warn(const char* kind, const char* what) {
    if (world().FirstReport(*this, kind)) LogWarning(DisplayName() + ": " + what);
}

void AudioSource::Play() {
    if (!isActiveAndEnabled()) {
        Warn("inactive", "cannot play while the source is disabled or its object inactive");
        return;
    }
    // Taken and cleared first, so a time set by SetTime serves one Play only, even one that then
    // finds no clip.
    const double at = startAt_;
    startAt_ = 0;
    if (AudioSystem* s = Attach(); s && voice_ >= 0) s->ReleaseVoice(voice_);
    orphan_ = Orphan::Stopped;
    if (!clip) {
        Warn("no clip", "has no clip to play");
        return;
    }
    if (AudioSystem* s = Attach())
        s->StartVoice(*this, clip.shared(), false, 1, at);
    else
        orphan_ = Orphan::Playing;
}

void AudioSource::Stop() {
    startAt_ = 0;
    orphan_ = Orphan::Stopped;
    if (system_) system_->ReleaseVoicesOf(*this, false);
}

void AudioSource::Pause() {
    // Only a playing source becomes paused, so UnPause cannot start one that was stopped.
    if (orphan_ == Orphan::Playing) orphan_ = Orphan::Paused;
    if (system_) system_->PauseVoicesOf(*this, true);
}

void AudioSource::UnPause() {
    if (orphan_ == Orphan::Paused) orphan_ = Orphan::Playing;
    if (system_) system_->PauseVoicesOf(*this, false);
}

void AudioSource::PlayOneShot(const Asset<AudioClip>& oneShot, float volumeScale) {
    PlayOneShot(oneShot.shared(), volumeScale);
}

void AudioSource::PlayOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    if (!isActiveAndEnabled()) {
        Warn("inactive", "cannot play while the source is disabled or its object inactive");
        return;
    }
    if (!oneShot) {
        Warn("no clip", "was given no clip to play once");
        return;
    }
    if (AudioSystem* s = Attach()) s->StartVoice(*this, std::move(oneShot), true, volumeScale, 0);
}

void AudioSource::SetPlaying(bool play) {
    if (play)
        Play();
    else
        Stop();
}

bool AudioSource::isPlaying() const {
    if (!system_) return orphan_ == Orphan::Playing;
    return system_->AnyPlaying(*this);
}

float AudioSource::time() const {
    if (system_ && voice_ >= 0) return float(system_->VoiceTime(voice_));
    return float(startAt_);
}

void AudioSource::SetTime(float seconds) {
    const double length = clip ? double(clip->length()) : 0.0;
    // The self-comparison fails only for NaN, which becomes 0 instead of passing through the
    // clamp. With a 3 second clip, 5 gives 3 and -1 gives 0; without a clip the result is 0.
    const double t = seconds == seconds ? std::clamp(double(seconds), 0.0, length) : 0.0;
    if (system_ && voice_ >= 0)
        system_->SeekVoice(voice_, t);
    else
        startAt_ = t;
}

float AudioSource::effectiveGain() const {
    // Looks the system up without joining it, so asking for the gain leaves an unattached source
    // as it is; with no system a default listener pose is used.
    const AudioSystem* s = system_ ? system_ : world().service<AudioSystem>();
    return AudioSystem::GainOf(*this, s ? s->listenerPose() : ListenerPose{});
}

void AudioSource::Start() {
    // Set here and not in OnEnable, so the first enable does not play and the clip is not started
    // twice.
    startedOnce_ = true;
    if (playOnAwake) Play();
}

void AudioSource::OnEnable() {
    // The first time, Start plays, after whoever added the source has set it up.
    if (startedOnce_ && playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() { DetachFromSystem(); }

}  // namespace kw
