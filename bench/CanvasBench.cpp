// The canvas renderer's CPU step (Build: layout, vertices and batches) for a canvas of 300 elements
// (panels of images, buttons and texts, one shining), still and with every element moving each
// frame, with heap allocations counted. No GL: the submit is measured with the whole frame in
// RenderBench.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "bench/CanvasGrid.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/render/CanvasRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "platform/ShineEffect.h"

namespace kw {
namespace {

struct CanvasScene {
    World world;
    InputState input;
    EventSystem events{world, input};
    CanvasRenderer canvas{world};
    std::vector<RectTransform*> moving;
    int elements = 0;

    CanvasScene() {
        world.SetService<InputState>(&input);
        input.SetScreenSize(vec2(1280, 720));
        // Every fourth element a 10-letter text, the others images, every fourth of them a button.
        elements = bench::BuildCanvasGrid(world, Color{0.2f, 0.2f, 0.3f, 0.9f}, [&](Object& e, int p, int i) {
            if (i % 4 == 3) {
                Text& t = e.AddComponent<Text>();
                t.text = "Level " + std::to_string(p * 24 + i);
                t.fontSize = 20;
                t.alignment = TextAnchor::MiddleCenter;
            } else {
                e.AddComponent<Image>();
                if (i % 4 == 0) e.AddComponent<Button>();
            }
            moving.push_back(e.GetComponent<RectTransform>());
        });
        ShineEffect& shine = moving[0]->object().AddComponent<ShineEffect>();
        shine.loop = true;
        shine.Play();
    }
};

void Run(benchmark::State& state, bool move) {
    CanvasScene scene;
    for (int i = 0; i < 50; ++i) scene.canvas.Build();  // past the font bake and first-time growth
    uint64_t allocations = 0;
    int64_t frames = 0;
    float t = 0;
    for (auto _ : state) {
        if (move) {  // game code moving the elements is not the canvas's work
            state.PauseTiming();
            t += 0.1f;
            for (RectTransform* r : scene.moving) r->SetAnchoredPosition(r->anchoredPosition() + vec2(std::sin(t), 0));
            state.ResumeTiming();
        }
        const uint64_t before = bench::AllocationCount();
        scene.canvas.Build();
        allocations += bench::AllocationCount() - before;
        ++frames;
        benchmark::DoNotOptimize(scene.canvas.vertices().data());
    }
    state.counters["elements"] = scene.elements;
    state.counters["vertices"] = double(scene.canvas.vertices().size());
    state.counters["batches"] = double(scene.canvas.batches().size());
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
}

void CanvasBuildStill(benchmark::State& state) { Run(state, false); }
void CanvasBuildMoving(benchmark::State& state) { Run(state, true); }
BENCHMARK(CanvasBuildStill)->Unit(benchmark::kMicrosecond);
BENCHMARK(CanvasBuildMoving)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kw
