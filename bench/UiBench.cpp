// The event system's frame work: a canvas of 300 elements (panels of images and buttons) laid out
// and hit-tested for 10 fingers that move every frame, with heap allocations counted.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kw {
namespace {

struct UiScene {
    World world;
    InputState input;
    EventSystem events{world, input};
    int elements = 0;

    UiScene() {
        world.SetService<InputState>(&input);
        Object& canvas = world.CreateObject("Canvas");
        canvas.AddComponent<RectTransform>();
        canvas.AddComponent<Canvas>();
        ++elements;
        // 12 panels of 24 elements in a grid covering the screen: 1 + 12 + 12 x 24 = 301.
        for (int p = 0; p < 12; ++p) {
            Object& panel = Add(canvas, vec2(-720 + (p % 4) * 480, -360 + (p / 4) * 360), vec2(460, 340));
            panel.AddComponent<Image>();
            for (int i = 0; i < 24; ++i) {
                Object& e = Add(panel, vec2(-200 + (i % 6) * 80, -135 + (i / 6) * 90), vec2(70, 80));
                e.AddComponent<Image>();
                if (i % 3 == 0) e.AddComponent<Button>();
            }
        }
    }
    Object& Add(Object& parent, vec2 position, vec2 size) {
        Object& o = world.CreateObject("Element", &parent.transform());
        auto& rt = o.AddComponent<RectTransform>();
        rt.SetSizeDelta(size);
        rt.SetAnchoredPosition(position);
        ++elements;
        return o;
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
