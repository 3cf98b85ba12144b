// The event system's frame work: a canvas of 300 elements (panels of images and buttons) laid out
// and hit-tested for 10 fingers that move every frame, with heap allocations counted.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "bench/CanvasGrid.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace kw {
namespace {

struct UiScene {
    World world;
    InputState input;
    EventSystem events{world, input};
    int elements = 0;

    UiScene() {
        world.SetService<InputState>(&input);
        // Images throughout, every third element a button too.
        elements = bench::BuildCanvasGrid(world, Color{}, [](Object& e, int, int i) {
            e.AddComponent<Image>();
            if (i % 3 == 0) e.AddComponent<Button>();
        });
    }
};

void UiHitTestTenFingers(benchmark::State& state) {
    UiScene scene;
    InputState& input = scene.input;
    auto fingerAt = [](int finger, int frame) {
        // Each finger sweeps its own band of the screen, crossing elements as it goes.
        return vec2(float((frame * 7 + finger * 191) % 1900 + 10), float(finger * 105 + 30 + (frame % 20)));
    };
    int frame = 0;
    for (int f = 0; f < 10; ++f) input.SetTouch(f, TouchPhase::Began, fingerAt(f, frame));
    for (int i = 0; i < 200; ++i) {  // past every first-time allocation
        input.BeginFrame();
        ++frame;
        for (int f = 0; f < 10; ++f) input.SetTouch(f, TouchPhase::Moved, fingerAt(f, frame));
        scene.events.ProcessPointers();
    }
    uint64_t allocations = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        uint64_t before = bench::AllocationCount();
        input.BeginFrame();
        ++frame;
        for (int f = 0; f < 10; ++f) input.SetTouch(f, TouchPhase::Moved, fingerAt(f, frame));
        scene.events.ProcessPointers();
        allocations += bench::AllocationCount() - before;
        ++frames;
    }
    state.counters["elements"] = scene.elements;
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
}
BENCHMARK(UiHitTestTenFingers)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kw
