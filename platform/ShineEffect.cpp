/*
 * Derives the light band from the clock on demand, so nothing here advances per frame. Play stores
 * a start time and raises a flag; Elapsed turns the time since then into seconds within the
 * current cycle, progress scales that to 0 to 1, and CurrentBand places the band from it or
 * returns false when there is none to draw.
 */
#include "platform/ShineEffect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void ShineEffect::Reflect(TypeBuilder<ShineEffect>& t) {
    t.Field("color", &ShineEffect::color)
        .Field("width", &ShineEffect::width)
        .Field("duration", &ShineEffect::duration)
        .Field("playOnEnable", &ShineEffect::playOnEnable)
        .Field("loop", &ShineEffect::loop)
        .Field("interval", &ShineEffect::interval)
        .Method("Play", &ShineEffect::Play)
        .Method("Stop", &ShineEffect::Stop);
}

double ShineEffect::Now() const { return world().time().unscaledTime(); }

void ShineEffect::Play() {
    playing_ = true;
    start_ = Now();
}

void ShineEffect::Stop() { playing_ = false; }

void ShineEffect::OnEnable() {
    if (playOnEnable) Play();
}

void ShineEffect::OnDisable() { Stop(); }

double ShineEffect::Elapsed() const {
    double t = Now() - start_;
    if (!(t > 0)) return 0;
    if (loop) {
        // With duration 0.8 and interval 1.0 the cycle is 1.8 s: 2.0 s after Play wraps to 0.2 s,
        // a progress of 0.25. From 0.8 to 1.8 s progress stays at 1, which hides the band during
        // the pause.
        const double cycle = std::max(double(duration), 0.0) + std::max(double(interval), 0.0);
        if (cycle > 0 && std::isfinite(cycle)) t = std::fmod(t, cycle);
    }
    return t;
}

float ShineEffect::progress() const {
    if (!playing_) return 0;
    // A zero, negative, NaN or infinite duration counts as finished at once, which also keeps it
    // out of the division below.
    if (!(duration > 0) || !std::isfinite(duration)) return 1;
    return float(std::min(Elapsed() / duration, 1.0));
}

bool ShineEffect::isPlaying() const { return playing_ && (loop || progress() < 1); }

bool ShineEffect::CurrentBand(LightBand& band) const {
    const float p = progress();
    if (!playing_ || p >= 1) return false;
    const float w = std::isfinite(width) ? std::max(width, 0.0f) : 0.0f;
    if (w <= 0) return false;
    // From wholly before the lower-left corner to wholly past the upper-right one.
    band.center = -w * 0.5f + (1 + w) * p;
    band.width = w;
    band.color = color;
    return true;
}

}  // namespace kw
