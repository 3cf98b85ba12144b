#pragma once
// The one place that decides the order of a frame. Headless and windowed runs both call RunFrame;
// other modules plug their work in through the hook lists below and never call world phases
// themselves.
//
// One frame of realDelta seconds:
//   1. input.BeginFrame() forgets last frame's edges; the clocks advance (Time::BeginFrame, so the
//      frame number and the real time read this frame's values from here on); Start of behaviours
//      that became live since the last starts (so pointer events never reach a behaviour before
//      its Start); inputHooks apply this frame's events (platform events, a scripted timeline).
//   2. Start of behaviours that became live; then each fixed step owed: FixedUpdate,
//      fixedStepHooks (physics step, then trigger and collision callbacks), routines waiting for
//      the fixed step.
//   3. Update; routines waiting for a frame, for seconds or for a condition; delayed calls by name.
//   4. animatorHooks (transitions, state-entry behaviours).
//   5. LateUpdate.
//   6. renderHooks (camera rig, audio, and drawing in windowed runs); end-of-frame routines;
//      deferred destroys; scene loads that finished are switched in.
#include <functional>
#include <vector>

namespace kw {

class World;
class InputState;
class SceneManager;

class FrameLoop {
public:
    using Hook = std::function<void()>;

    // scenes may be null for worlds built in code.
    FrameLoop(World& world, InputState& input, SceneManager* scenes);

    std::vector<Hook> inputHooks;      // step 1, after the clocks advanced
    std::vector<Hook> fixedStepHooks;  // step 2, after FixedUpdate of each fixed step
    std::vector<Hook> animatorHooks;   // step 4
    std::vector<Hook> renderHooks;     // step 6, before end-of-frame routines

    void RunFrame(float realDelta);

    // Ends the run after the current frame (a timeline's quit, the game's own quit button).
    void RequestQuit() { quitRequested_ = true; }
    bool quitRequested() const { return quitRequested_; }

    World& world() { return world_; }
    InputState& input() { return input_; }

private:
    World& world_;
    InputState& input_;
    SceneManager* scenes_;
    bool quitRequested_ = false;
};

}  // namespace kw
