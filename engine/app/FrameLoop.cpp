#include "engine/app/FrameLoop.h"

#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/scene/SceneManager.h"

namespace kw {

FrameLoop::FrameLoop(World& world, InputState& input, SceneManager* scenes)
    : world_(world), input_(input), scenes_(scenes) {}

void FrameLoop::RunFrame(float realDelta) {
    Time& time = world_.time();

    // 1. input, once the clocks show this frame. Behaviours that became live after last frame's
    // starts (shown by a routine or a LateUpdate) start first, so a control shown last frame is set
    // up before the first touch reaches it.
    input_.BeginFrame();
    int steps = time.BeginFrame(realDelta);
    world_.RunStarts();
    for (Hook& h : inputHooks) h();

    // 2. starts (of what this frame's input made live) and fixed steps
    world_.RunStarts();
    for (int i = 0; i < steps; ++i) {
        time.BeginFixedStep();
        world_.RunFixedUpdate();
        for (Hook& h : fixedStepHooks) h();
        time.EndFixedStep();
        world_.routines().ResumeFixedStep();
    }

    // 3. update, frame routines, delayed calls
    world_.RunUpdate();
    world_.routines().ResumeFrame();
    world_.invokes().Run(time);

    // 4. animators
    for (Hook& h : animatorHooks) h();

    // 5. late update
    world_.RunLateUpdate();

    // 6. render, end of frame
    for (Hook& h : renderHooks) h();
    world_.routines().ResumeEndOfFrame();
    world_.FlushDestroys();
    if (scenes_) scenes_->FinishLoads();
}

}  // namespace kw
