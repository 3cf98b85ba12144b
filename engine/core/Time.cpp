#include "engine/core/Time.h"

#include <algorithm>
#include <cmath>

namespace kw {

int Time::BeginFrame(float realDelta) {
    realDelta = std::max(0.0f, realDelta);
    ++frameCount_;
    unscaledDeltaTime_ = realDelta;
    unscaledTime_ += realDelta;
    // The cap is on scaled time, so a hitch at a fast time scale owes no more steps than at 1.
    deltaTime_ = std::min(realDelta * timeScale_, kMaximumDeltaTime);
    time_ += deltaTime_;
    fixedBacklog_ += deltaTime_;
    // A tiny tolerance keeps 0.02 s steps from drifting a frame late through rounding.
    int steps = int(std::floor((fixedBacklog_ + 1e-7) / fixedDeltaTime_));
    fixedBacklog_ = std::max(0.0, fixedBacklog_ - steps * double(fixedDeltaTime_));
    return steps;
}

void Time::BeginFixedStep() {
    inFixedStep_ = true;
    ++fixedStepCount_;
    fixedTime_ += fixedDeltaTime_;
}

}  // namespace kw
