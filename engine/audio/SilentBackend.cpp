// The backend with no output: it keeps each voice's position in its clip, as a device would play it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioClip.h"

namespace kw {

namespace {

// Playback here is arithmetic on a position in seconds. The clip is read only in Start, for its
// length and rate; gain and direction are ignored.
class SilentBackend final : public AudioBackend {
public:
    SilentBackend() { voices_.reserve(AudioSystem::kMaxVoices); }

    AudioBackendKind kind() const override { return AudioBackendKind::Silent; }

    bool Start(int voice, const std::shared_ptr<const AudioClip>& clip, double offset,
               const VoiceParams& params) override {
        if (voice < 0) return false;
        // Slots skipped over by the resize are default V values, which read as Stopped.
        if (size_t(voice) >= voices_.size()) voices_.resize(size_t(voice) + 1);
        V& v = voices_[size_t(voice)];
        // 24000 samples at 48000 Hz give a length of 0.5 s and a half sample of about 0.00001 s.
        v.length = double(clip->samples()) / clip->frequency();
        v.halfSample = 0.5 / clip->frequency();
        v.time = std::clamp(offset, 0.0, v.length);
        v.state = VoiceState::Playing;
        // Comes before the end check because Finish decides by the loop flag set here.
        Apply(voice, params);
        if (v.length - v.time < v.halfSample) Finish(v);  // started at its very end
        return true;
    }
    void Stop(int voice) override {
        if (V* v = Find(voice)) *v = V{};
    }
    void SetPaused(int voice, bool paused) override {
        V* v = Find(voice);
        // Without this, resuming would bring a finished voice back to Playing.
        if (!v || v->state == VoiceState::Stopped) return;
        v->state = paused ? VoiceState::Paused : VoiceState::Playing;
    }
    void Seek(int voice, double seconds) override {
        // Seeking to the end does not finish the voice; the next Advance that finds it playing
        // does.
        if (V* v = Find(voice); v && v->state != VoiceState::Stopped) v->time = std::clamp(seconds, 0.0, v->length);
    }
    void Apply(int voice, const VoiceParams& params) override {
        if (V* v = Find(voice)) {
            v->pitch = params.pitch;
            v->loop = params.loop;
        }
    }
    VoiceState State(int voice) const override {
        const V* v = Find(voice);
        return v ? v->state : VoiceState::Stopped;
    }
    double Time(int voice) const override {
        const V* v = Find(voice);
        return v ? v->time : 0;
    }
    void Advance(float realDelta) override {
        for (V& v : voices_) {
            if (v.state != VoiceState::Playing) continue;
            v.time += double(realDelta) * double(v.pitch);
            // Less than half a sample left counts as the end, so frame times that add up to the
            // clip's length end it in that frame despite rounding.
            if (v.length - v.time < v.halfSample) Finish(v);
        }
    }

private:
    struct V {
        VoiceState state = VoiceState::Stopped;
        double time = 0, length = 0, halfSample = 0;
        float pitch = 1;
        bool loop = false;
    };
    // A loop keeps its overshoot: at length 0.5, time 0.62 wraps to 0.12. Otherwise the slot is
    // reset, so it reads as Stopped at time 0. An empty clip ends even when looping, since fmod by
    // zero gives NaN.
    static void Finish(V& v) {
        if (v.loop && v.length > 0) {
            v.time = std::fmod(v.time, v.length);
            // A time just short of the end passes through fmod unchanged, so it is moved to the
            // start here.
            if (v.length - v.time < v.halfSample) v.time = 0;
        } else {
            v = V{};
        }
    }
    V* Find(int voice) { return voice >= 0 && size_t(voice) < voices_.size() ? &voices_[size_t(voice)] : nullptr; }
    const V* Find(int voice) const {
        return voice >= 0 && size_t(voice) < voices_.size() ? &voices_[size_t(voice)] : nullptr;
    }
    std::vector<V> voices_;
};

}  // namespace

std::unique_ptr<AudioBackend> MakeSilentBackend() { return std::make_unique<SilentBackend>(); }

}  // namespace kw
