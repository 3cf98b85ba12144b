#pragma once
// The world's clocks. The scaled clock stops at time scale 0; the real clock never does.
// Inside a fixed step, deltaTime() reads the fixed step, as fixed-step code expects.
#include <cstdint>

namespace kw {

class Time {
public:
    static constexpr float kFixedStep = 0.02f;
    static constexpr float kMaximumDeltaTime = 0.3333f;  // cap on one frame's scaled time (fixed-step backlog)

    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double unscaledTime() const { return unscaledTime_; }
    // The scaled clock of the frame, also inside a fixed step.
    double frameTime() const { return time_; }
    double fixedTime() const { return fixedTime_; }
    float fixedDeltaTime() const { return fixedDeltaTime_; }
    float timeScale() const { return timeScale_; }
    int64_t frameCount() const { return frameCount_; }
    int64_t fixedStepCount() const { return fixedStepCount_; }
    int targetFrameRate() const { return targetFrameRate_; }
    bool inFixedStep() const { return inFixedStep_; }

    void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    void SetFixedDeltaTime(float step) { fixedDeltaTime_ = step > 0 ? step : kFixedStep; }

    // Frame loop only: starts a frame of realDelta seconds and returns how many fixed steps it owes.
    int BeginFrame(float realDelta);
    void BeginFixedStep();
    void EndFixedStep() { inFixedStep_ = false; }

private:
    float deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, unscaledTime_ = 0, fixedTime_ = 0;
    double fixedBacklog_ = 0;
    float fixedDeltaTime_ = kFixedStep;
    float timeScale_ = 1;
    int64_t frameCount_ = 0, fixedStepCount_ = 0;
    int targetFrameRate_ = 60;
    bool inFixedStep_ = false;
};

}  // namespace kw
