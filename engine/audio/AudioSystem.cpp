/*
 * Maps the sounds of audio sources onto a bounded pool of voices and drives them through one
 * backend. A voice index is both the slot in voices_ and the number the backend knows the sound
 * by. StartVoice takes a slot, Update sends it fresh parameters each frame and releases it once
 * the backend reports it stopped. While in use, a slot is listed twice: in active_ for the frame
 * loop, and in a chain of indices from the owner's firstVoice_ for per-source work. Starting and
 * releasing must keep both in step.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioListener.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"

namespace kw {

namespace {

// Only NaN differs from itself, and std::clamp would pass it through, so it is replaced by the
// given fallback. Infinities clamp to the nearer bound.
float Clamped(float v, float lo, float hi, float otherwise) { return v == v ? std::clamp(v, lo, hi) : otherwise; }

}  // namespace

const char* AudioBackendName(AudioBackendKind kind) {
    switch (kind) {
        case AudioBackendKind::Silent: return "silent";
        case AudioBackendKind::OpenAL: return "OpenAL";
        case AudioBackendKind::Auto: return "auto";
        case AudioBackendKind::Loopback: return "OpenAL loopback";
    }
    return "?";
}

AudioSystem::AudioSystem(World& world, AudioBackendKind kind) : world_(world) {
    // Every table is as large as it can get, so playing sounds never allocates.
    voices_.reserve(kMaxVoices);
    free_.reserve(kMaxVoices);
    active_.reserve(kMaxVoices);
    sources_.reserve(256);
    listeners_.reserve(4);
    if (kind != AudioBackendKind::Silent) {
        std::string why;
        backend_ = MakeOpenALBackend(kind == AudioBackendKind::Loopback, why);
        if (!backend_) {
            std::string line = std::string("audio: ") +
                               AudioBackendName(kind == AudioBackendKind::Loopback ? kind : AudioBackendKind::OpenAL) +
                               " is not available (" + why + "); sound runs silent";
            if (kind == AudioBackendKind::Auto)
                LogInfo(line);
            else
                LogWarning(line);
        }
    }
    // Covers both a request for Silent and a failed open, so backend_ is set from here on and its
    // other uses need no null check. kind_ is read back from the backend and therefore shows the
    // fallback.
    if (!backend_) backend_ = MakeSilentBackend();
    kind_ = backend_->kind();
    world_.SetService<AudioSystem>(this);

    // Listeners and sources that woke before the system existed.
    std::vector<AudioListener*> listeners;
    world_.FindAll(listeners);
    for (AudioListener* l : listeners)
        if (l->isActiveAndEnabled() && !l->system_) AddListener(*l);
    std::vector<AudioSource*> sources;
    world_.FindAll(sources);
    for (AudioSource* s : sources)
        if (s->orphan_ == AudioSource::Orphan::Playing) s->Play();
}

// Clears the back pointers and voice indices held by sources and listeners, which live on in the
// world and would otherwise point into a destroyed system.
AudioSystem::~AudioSystem() {
    for (AudioSource* s : sources_) {
        s->system_ = nullptr;
        s->sourceIndex_ = -1;
        s->voice_ = -1;
        s->firstVoice_ = -1;
    }
    for (AudioListener* l : listeners_) l->system_ = nullptr;
    // Another system may have taken over as the world's service since; its registration is left
    // alone.
    if (world_.service<AudioSystem>() == this) world_.SetService<AudioSystem>(nullptr);
    voices_.clear();
    backend_.reset();
}

AudioSystem* AudioSystem::Of(const World& world) { return world.service<AudioSystem>(); }

// ---------------------------------------------------------------- frame

void AudioSystem::Update() {
    const ListenerPose pose = listenerPose();
    // Parameters go out before Advance, so silent playback moves by this frame's pitch and loop
    // setting.
    for (int v : active_) Send(v, pose);
    backend_->Advance(world_.time().unscaledDeltaTime());
    // Backwards, since releasing moves the last entry into the freed place.
    for (size_t i = active_.size(); i-- > 0;) {
        int v = active_[i];
        // Paused voices are not Stopped, so they keep their slot.
        if (backend_->State(v) == VoiceState::Stopped) ReleaseVoice(v);
    }
}

bool AudioSystem::Render(std::span<float> out) { return backend_->Render(out); }

int AudioSystem::renderFrequency() const { return backend_->renderFrequency(); }

// ---------------------------------------------------------------- listener

const AudioListener* AudioSystem::listener() const {
    // Order is that of registration, which removal preserves, so the choice stays stable while
    // several listeners are enabled.
    for (const AudioListener* l : listeners_)
        if (l->isActiveAndEnabled()) return l;
    return nullptr;
}

ListenerPose AudioSystem::listenerPose() const {
    const AudioListener* l = listener();
    if (!l) return {};
    return {l->transform().position(), l->transform().rotation()};
}

void AudioSystem::AddListener(AudioListener& listener) {
    if (std::find(listeners_.begin(), listeners_.end(), &listener) == listeners_.end()) listeners_.push_back(&listener);
    listener.system_ = this;
}

void AudioSystem::RemoveListener(AudioListener& listener) {
    std::erase(listeners_, &listener);
    listener.system_ = nullptr;
}

// ---------------------------------------------------------------- placement

float AudioSystem::GainOf(const AudioSource& s, const ListenerPose& pose, vec3* direction, float* placement) {
    // Both outputs are written before the early returns, so a muted or flat sound still hands the
    // backend defined values.
    if (placement) *placement = Clamped(s.spatialBlend, 0, 1, 0);
    if (direction) *direction = vec3(0);
    if (s.mute) return 0;
    float gain = Clamped(s.volume, 0, 1, 0);
    if (const AudioMixerGroup* group = s.outputAudioMixerGroup.get()) gain *= group->gain();
    const float blend = Clamped(s.spatialBlend, 0, 1, 0);
    if (blend <= 0 || gain <= 0) return gain;

    // For a unit quaternion the conjugate is the inverse, so this turns the world offset into the
    // listener's frame.
    const vec3 relative = glm::conjugate(pose.rotation) * (s.transform().position() - pose.position);
    const float distance = glm::length(relative);
    const float nearest = Clamped(s.minDistance, 0.01f, 1e6f, 1);
    // Raising the far limit to at least the near one keeps the bounds of the std::clamp below in
    // order.
    const float farthest = std::max(Clamped(s.maxDistance, 0.01f, 1e6f, 500), nearest);
    const float attenuation = nearest / (std::isfinite(distance) ? std::clamp(distance, nearest, farthest) : farthest);
    // With volume 0.8, no group, blend 0.5, minDistance 2 and distance 8, attenuation is 0.25, the
    // factor is 0.5 + 0.5 x 0.25 = 0.625 and the gain 0.5.
    gain *= 1 - blend + blend * attenuation;

    // A source practically on top of the listener has no usable direction; it stays zero rather
    // than being divided by a tiny length.
    if (direction && distance > 1e-4f && std::isfinite(distance)) *direction = relative / distance;
    return gain;
}

void AudioSystem::Send(int v, const ListenerPose& pose) {
    const Voice& voice = voices_[size_t(v)];
    const AudioSource& s = *voice.owner;
    VoiceParams p;
    p.gain = GainOf(s, pose, &p.direction, &p.placement) * voice.volumeScale;
    p.pitch = Clamped(s.pitch, 0, 3, 1);
    // A looping one-shot would never stop, and Update would never get its slot back.
    p.loop = !voice.oneShot && s.loop;
    backend_->Apply(v, p);
}

// ---------------------------------------------------------------- voices

int AudioSystem::StartVoice(AudioSource& owner, std::shared_ptr<const AudioClip> clip, bool oneShot, float volumeScale,
                            double offset) {
    if (!clip) return -1;
    int v;
    // Released slots are reused before the table grows. It never grows past its reserved size, so
    // references into voices_ stay valid.
    if (!free_.empty()) {
        v = free_.back();
        free_.pop_back();
    } else if (voices_.size() < size_t(kMaxVoices)) {
        v = int(voices_.size());
        voices_.emplace_back();
    } else {
        if (!warnedFull_)
            LogWarning("audio: " + std::to_string(kMaxVoices) + " sounds are playing already; " + owner.DisplayName() +
                       " and later ones are not heard until some end");
        warnedFull_ = true;
        return -1;
    }
    Voice& voice = voices_[size_t(v)];
    voice.owner = &owner;
    voice.clip = std::move(clip);
    voice.volumeScale = Clamped(volumeScale, 0, 16, 0);
    voice.oneShot = oneShot;
    voice.next = owner.firstVoice_;
    owner.firstVoice_ = v;
    voice.activeIndex = int(active_.size());
    active_.push_back(v);
    // voice_ names the source's clip voice; one-shots are reachable only through the chain.
    if (!oneShot) owner.voice_ = v;

    VoiceParams p;
    p.gain = GainOf(owner, listenerPose(), &p.direction, &p.placement) * voice.volumeScale;
    p.pitch = Clamped(owner.pitch, 0, 3, 1);
    p.loop = !oneShot && owner.loop;
    // The slot is fully linked before the backend starts it, so on failure ReleaseVoice can undo
    // everything the usual way.
    if (!backend_->Start(v, voice.clip, std::max(0.0, offset), p)) {
        ReleaseVoice(v);
        return -1;
    }
    return v;
}

// Expects a voice that is in use, since its activeIndex is taken as valid. The backend stops
// first, while the slot still holds the clip.
void AudioSystem::ReleaseVoice(int v) {
    Voice& voice = voices_[size_t(v)];
    backend_->Stop(v);
    if (AudioSource* owner = voice.owner) {
        // link points at whichever int holds the index, firstVoice_ or a voice's next, so the head
        // of the chain and later entries are unlinked alike.
        for (int* link = &owner->firstVoice_; *link >= 0; link = &voices_[size_t(*link)].next)
            if (*link == v) {
                *link = voice.next;
                break;
            }
        if (owner->voice_ == v) owner->voice_ = -1;
    }
    // Removal without shifting: releasing 4 from {4, 7, 9} moves 9 to place 0, giving {9, 7}, and
    // voice 9's activeIndex becomes 0. If v is itself last, the assignments change nothing.
    const int last = active_.back();
    active_[size_t(voice.activeIndex)] = last;
    voices_[size_t(last)].activeIndex = voice.activeIndex;
    active_.pop_back();
    voice = Voice{};
    free_.push_back(v);
}

void AudioSystem::ReleaseVoicesOf(AudioSource& owner, bool oneShotsOnly) {
    for (int v = owner.firstVoice_; v >= 0;) {
        // Read first, because releasing resets the slot and its next with it.
        int next = voices_[size_t(v)].next;
        if (!oneShotsOnly || voices_[size_t(v)].oneShot) ReleaseVoice(v);
        v = next;
    }
}

void AudioSystem::PauseVoicesOf(AudioSource& owner, bool paused) {
    for (int v = owner.firstVoice_; v >= 0; v = voices_[size_t(v)].next) backend_->SetPaused(v, paused);
}

bool AudioSystem::AnyPlaying(const AudioSource& owner) const {
    for (int v = owner.firstVoice_; v >= 0; v = voices_[size_t(v)].next)
        if (backend_->State(v) == VoiceState::Playing) return true;
    return false;
}

double AudioSystem::VoiceTime(int v) const { return backend_->Time(v); }

void AudioSystem::SeekVoice(int v, double seconds) { backend_->Seek(v, seconds); }

void AudioSystem::Attach(AudioSource& source) {
    source.system_ = this;
    source.sourceIndex_ = int(sources_.size());
    sources_.push_back(&source);
}

void AudioSystem::Detach(AudioSource& source) {
    ReleaseVoicesOf(source, false);
    // The index is believed only if that entry really is this source, so detaching one that is not
    // listed removes nothing.
    if (source.sourceIndex_ >= 0 && size_t(source.sourceIndex_) < sources_.size() &&
        sources_[size_t(source.sourceIndex_)] == &source) {
        AudioSource* last = sources_.back();
        sources_[size_t(source.sourceIndex_)] = last;
        last->sourceIndex_ = source.sourceIndex_;
        sources_.pop_back();
    }
    source.system_ = nullptr;
    // Must follow the swap above: when the source is the last entry, the swap writes its old index
    // back into it.
    source.sourceIndex_ = -1;
}

// ---------------------------------------------------------------- registry

void RegisterAudioTypes() {
    Registry& r = Registry::Get();
    r.Of<AudioSource>();
    r.Of<AudioListener>();
}

}  // namespace kw
