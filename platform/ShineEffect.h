#pragma once
// A sweep of light across a UI image: Play() runs a diagonal band of `color` from beyond the
// image's lower-left corner to beyond its upper-right corner in `duration` seconds of the real
// clock, so it also runs while the game is paused. The canvas renderer draws the band over the
// image on the same object, clipped to the picture (see UiLightBand).
//
// With `loop` set, a finished sweep starts again after `interval` real seconds, until Stop().
// With `playOnEnable` set, enabling the component (or activating its object) plays it.
// Disabling the component or deactivating its object stops the sweep.
#include "engine/render/UiLightBand.h"

namespace kw {

class ShineEffect : public UiLightBand {
public:
    KW_COMPONENT(ShineEffect, UiLightBand)
    static void Reflect(TypeBuilder<ShineEffect>& t);

    Color color{1, 1, 1, 0.6f};
    float width = 0.25f;    // of the image, in sweep units (see UiLightBand)
    float duration = 0.8f;  // real seconds of one sweep
    bool playOnEnable = false;
    bool loop = false;
    float interval = 1.0f;  // real seconds between looped sweeps

    void Play();
    void Stop();
    // A sweep is running now, or a loop waits for its next sweep.
    bool isPlaying() const;
    // How far the current sweep is, 0 to 1: 0 before any Play and after Stop, 1 once a sweep has
    // finished (for loops, until the next sweep starts).
    float progress() const;

    bool CurrentBand(LightBand& band) const override;

    void OnEnable() override;
    void OnDisable() override;

private:
    double Now() const;
    // Seconds into the current sweep (for loops, into the current sweep-and-pause cycle).
    double Elapsed() const;

    bool playing_ = false;  // played and not stopped (a finished single sweep stays played)
    double start_ = 0;
};

}  // namespace kw
