#pragma once
// The per-frame input work of the frame loop's step 1: the source's events are applied, then the
// smoothed axes advance by the frame's real (unscaled) time, so menus and a paused game read the
// same smoothing as play does.
//
// Wiring: after FrameLoop's own InputState::BeginFrame, push one hook that calls Update with the
// frame's unscaled delta time. A run driven by a timeline applies the timeline in an earlier hook
// and gives no source here.
#include "engine/input/InputSource.h"

namespace kw {

class InputState;

class InputSystem {
public:
    explicit InputSystem(InputState& input, InputSource* source = nullptr) : input_(input), source_(source) {}

    void SetSource(InputSource* source) { source_ = source; }
    InputSource* source() const { return source_; }
    InputState& input() { return input_; }

    // Polls the source (if any), then advances the smoothed axes by realDelta seconds.
    void Update(float realDelta);

private:
    InputState& input_;
    InputSource* source_;
};

}  // namespace kw
