// Animators stepping: 200 characters, each playing a five-state controller (idle, a walk/run blend,
// jump, fall, land) with cross-fades, whose parameters change every frame so that they keep
// changing state. Reports the time per animator per frame and the heap allocations of steady frames
// (the target is none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "bench/AllocationCounter.h"
#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/World.h"

namespace kw {
namespace {

// Arm and Arm/Hand keyed in position and rotation, over length seconds.
std::string Clip(float length, bool loop, float lift) {
    // to_string writes plain decimals such as 0.700000, which can go straight into the JSON.
    auto f = [](float v) { return std::to_string(v); };
    // Three keys per curve: start, middle and end, with the end equal to the start so that a
    // looping clip does not jump. For Run, with length 0.7 and lift 0.6, the arm goes from height
    // 1 to 1.6 at 0.35 s and back, while its rotation peaks at 18 and the hand's at 27.
    std::string half = f(length / 2), end = f(length);
    return R"({"loop": )" + std::string(loop ? "true" : "false") + R"(, "curves": [
        {"path": "Arm", "property": "position", "keys": [[0, [0, 1, 0]], [)" +
           half + ", [0, " + f(1 + lift) + ", 0]], [" + end + R"(, [0, 1, 0]]]},
        {"path": "Arm", "property": "rotation", "keys": [[0, [0, 0, 0]], [)" +
           half + ", [" + f(30 * lift) + ", 10, 0]], [" + end + R"(, [0, 0, 0]]]},
        {"path": "Arm/Hand", "property": "rotation", "keys": [[0, [0, 0, 0]], [)" +
           half + ", [0, 0, " + f(45 * lift) + "]], [" + end + R"(, [0, 0, 0]]]}]})";
}

std::filesystem::path WriteController() {
    auto dir = std::filesystem::temp_directory_path() / "keyway-bench-animators";
    std::filesystem::create_directories(dir);
    // The name is fixed, so each run overwrites the file of the one before.
    auto file = dir / "character.json";
    // The stream is a temporary that lives until the end of this statement, so the file is flushed
    // and closed before its path is returned to be loaded.
    std::ofstream(file) << R"({"format": "keyway-animator/1",
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Jump", "type": "trigger"},
                       {"name": "Grounded", "type": "bool", "default": true}],
        "clips": {"Idle": )"
                        << Clip(2, true, 0.1f) << R"(, "Walk": )" << Clip(1, true, 0.3f) << R"(,
                  "Run": )"
                        << Clip(0.7f, true, 0.6f) << R"(, "Jump": )" << Clip(0.6f, false, 1) << R"(,
                  "Fall": )"
                        << Clip(1, true, 0.8f) << R"(, "Land": )" << Clip(0.4f, false, 0.5f) << R"(},
        "states": [
            {"name": "Idle", "motion": "Idle", "transitions": [
                {"to": "Move", "duration": 0.2, "conditions": [{"parameter": "Speed", "mode": "Greater", "value": 0.1}]},
                {"to": "Jump", "duration": 0.1, "conditions": [{"parameter": "Jump", "mode": "If"}]}]},
            {"name": "Move", "motion": {"type": "blend1d", "parameter": "Speed",
                                        "children": [{"clip": "Walk", "threshold": 0}, {"clip": "Run", "threshold": 1}]},
             "transitions": [
                {"to": "Idle", "duration": 0.2, "conditions": [{"parameter": "Speed", "mode": "Less", "value": 0.1}]},
                {"to": "Jump", "duration": 0.1, "conditions": [{"parameter": "Jump", "mode": "If"}]}]},
            {"name": "Jump", "motion": "Jump", "transitions": [
                {"to": "Fall", "exitTime": 1, "duration": 0.1, "conditions": [{"parameter": "Grounded", "mode": "IfNot"}]},
                {"to": "Land", "exitTime": 1, "duration": 0.1, "conditions": [{"parameter": "Grounded", "mode": "If"}]}]},
            {"name": "Fall", "motion": "Fall", "transitions": [
                {"to": "Land", "duration": 0.1, "conditions": [{"parameter": "Grounded", "mode": "If"}]}]},
            {"name": "Land", "motion": "Land", "transitions": [{"to": "Idle", "exitTime": 1, "duration": 0.2}]}
        ]})";
    return file;
}

void Animators200(benchmark::State& state) {
    std::string error;
    auto controller = AnimatorController::LoadAsset(WriteController().string(), error);
    if (!controller) {
        state.SkipWithError(error.c_str());
        return;
    }
    World world;
    // Declared after the world it refers to, so it is destroyed before it.
    AnimationSystem animation(world);
    const int n = 200;
    std::vector<Animator*> animators;
    for (int i = 0; i < n; ++i) {
        // The names of the children matter: the clips' curves address "Arm" and "Arm/Hand" by path
        // below the object with the Animator.
        Object& o = world.CreateObject("Character");
        Object& arm = world.CreateObject("Arm", &o.transform());
        world.CreateObject("Hand", &arm.transform());
        Animator& a = o.AddComponent<Animator>();
        a.SetController(controller);
        animators.push_back(&a);
    }
    // Hashed once here, so that the measured frames do not include hashing the names.
    const int speed = Animator::StringToHash("Speed"), jump = Animator::StringToHash("Jump"),
              grounded = Animator::StringToHash("Grounded");
    const float dt = 1.0f / 60;
    int frame = 0;
    // What the game does each frame: feed the parameters, then the animator step.
    auto runFrame = [&] {
        for (int i = 0; i < n; ++i) {
            Animator& a = *animators[size_t(i)];
            // Each animator is 7 frames ahead of the one before, so they do not all change state
            // in the same frame.
            float phase = float(frame + i * 7) * dt;
            // Swings between -0.1 and 1.1, so it crosses the 0.1 at which Idle and Move change
            // over, and covers the whole walk/run blend from 0 to 1. One swing takes about 7.9 s,
            // or 471 frames.
            a.SetFloat(speed, 0.5f + 0.6f * std::sin(phase * 0.8f));
            // Each animator jumps every 240 frames, or 4 s: the first at frame 0, the second at
            // frame 227, as 227 + 13 is 240. The offsets differ for all 200 animators, so at most
            // one of them jumps in any frame.
            if ((frame + i * 13) % 240 == 0) {
                a.SetTrigger(jump);
                a.SetBool(grounded, false);
            }
            // Grounded comes back 70 frames after the jump. The Jump clip lasts 0.6 s, or 36
            // frames, so its exit time comes while Grounded is still false and leads to Fall; a
            // much shorter gap would go straight to Land and leave Fall out.
            if ((frame + i * 13) % 240 == 70) a.SetBool(grounded, true);
        }
        animation.Advance(dt);
        ++frame;
    };
    // 600 frames hold two jumps of every animator and more than one full swing of Speed. The frame
    // number runs on into the measured loop, so the parameters continue without a break.
    for (int i = 0; i < 600; ++i) runFrame();  // bound, and every state visited
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        // Read right around the frame, so that allocations made by the benchmark library between
        // iterations are not counted.
        uint64_t before = bench::AllocationCount();
        runFrame();
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    // Seconds per animator per frame, shown in ns.
    state.counters["per_animator"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // The test avoids dividing by zero when no iteration ran.
    state.counters["allocations_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
}
// The unit applies to the time of a whole frame of 200 animators, not to the per_animator counter.
BENCHMARK(Animators200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kw
