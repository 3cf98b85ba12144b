// Heap allocations of steady frames: behaviours updating, routines waiting on both clocks,
// delayed calls repeating. The target is none at all.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "game/demo/Metronome.h"

namespace kw {
namespace {

// The load for one object: three overridden update hooks, of which two write the transform every
// time they run, and a counter raised by a delayed call.
class Drifter : public Behaviour {
public:
    KW_COMPONENT(Drifter, Behaviour)
    int calls = 0;
    void Update() override { transform().Translate(vec3(0, 0, world().time().deltaTime())); }
    void LateUpdate() override { transform().Rotate(vec3(0, 1, 0)); }
    void FixedUpdate() override {}
    void Ping() { ++calls; }
    // InvokeRepeating is given the text "Ping", so the name registered here must stay equal to
    // that string.
    static void Reflect(TypeBuilder<Drifter>& t) { t.Method("Ping", &Drifter::Ping); }
};

void SteadyFrameAllocations(benchmark::State& state) {
    World world;
    InputState input;
    FrameLoop loop(world, input, nullptr);
    for (int i = 0; i < 1000; ++i) {
        Object& o = world.CreateObject("D");
        o.AddComponent<Drifter>().InvokeRepeating("Ping", 0.1f, 0.25f);
        // Indices 0, 10, 20 and so on get one, which makes 100 Metronomes beside 1,000 Drifters.
        if (i % 10 == 0) o.AddComponent<Metronome>().interval = 0.1f;
    }
    // 100 frames are about 1.67 simulated seconds, longer than the 0.1 s and 0.25 s periods used
    // above.
    for (int i = 0; i < 100; ++i) loop.RunFrame(1.0f / 60);  // past every start-up
    uint64_t allocations = 0;
    for (auto _ : state) {
        uint64_t before = bench::AllocationCount();
        for (int i = 0; i < 1000; ++i) loop.RunFrame(1.0f / 60);
        allocations += bench::AllocationCount() - before;
    }
    // The mean per batch of 1,000 frames, so a result of 1 means one allocation in a whole batch.
    state.counters["allocations_per_1000_frames"] = double(allocations) / double(state.iterations());
}
BENCHMARK(SteadyFrameAllocations)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kw
