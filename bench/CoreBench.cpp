// The runtime core's costs: update dispatch, template copies, scene loading.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {
namespace {

class Spinner : public Behaviour {
public:
    KW_COMPONENT(Spinner, Behaviour)
    float angle = 0;
    float speed = 1;
    void Update() override { angle += speed * world().time().deltaTime(); }
    static void Reflect(TypeBuilder<Spinner>& t) { t.Field("angle", &Spinner::angle).Field("speed", &Spinner::speed); }
};

// Cost of calling Update on every behaviour: report the time per behaviour per frame.
void UpdateDispatch(benchmark::State& state) {
    World world;
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) world.CreateObject("S").AddComponent<Spinner>();
    world.time().BeginFrame(1.0f / 60);
    world.RunStarts();
    for (auto _ : state) world.RunUpdate();
    // Seconds per behaviour call, shown in ns.
    state.counters["per_behaviour"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(UpdateDispatch)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A behaviour with one routine waiting for ever, as blinking lights and patrolling bots have.
class Waiter : public Behaviour {
public:
    KW_COMPONENT(Waiter, Behaviour)
    void Start() override { StartRoutine(Wait()); }
    Routine Wait() {
        for (;;) co_await Seconds(1000);
    }
};

// Ending a world of N objects whose behaviours each run a routine: per object, the time should not
// grow with N.
void TeardownWithRoutines(benchmark::State& state) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        std::vector<Object*> objects;
        for (int i = 0; i < n; ++i) {
            objects.push_back(&world->CreateObject("W"));
            objects.back()->AddComponent<Waiter>();
        }
        world->time().BeginFrame(1.0f / 60);
        world->RunStarts();
        state.ResumeTiming();
        for (Object* o : objects) world->Destroy(*o);
        world->FlushDestroys();
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["per_object"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(TeardownWithRoutines)->Arg(2000)->Arg(20000)->Unit(benchmark::kMillisecond);

// Unloading a scene of N objects with a behaviour each, all of them roots (a level of loose pieces)
// or all children of one root (a level grouped under one object): per object, the time should not
// grow with N.
void UnloadScene(benchmark::State& state, bool grouped) {
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        const int scene = world->CreateScene("", -1);
        world->SetActiveScene(scene);
        Transform* group = grouped ? &world->CreateObject("Group").transform() : nullptr;
        for (int i = 0; i < n; ++i) world->CreateObject("O", group).AddComponent<Spinner>();
        state.ResumeTiming();
        world->UnloadScene(scene);
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["per_object"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(UnloadScene, roots, false)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(UnloadScene, children, true)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

std::filesystem::path BenchContent() {
    auto root = std::filesystem::temp_directory_path() / "keyway-bench-content";
    std::filesystem::create_directories(root / "templates");
    std::filesystem::create_directories(root / "scenes");
    std::ofstream(root / "templates/box.json") << R"({"format": "keyway-scene/1", "objects": [
        {"id": "box", "name": "Box", "components": [{"type": "Spinner", "speed": 2}],
         "children": [{"name": "Lid", "position": [0, 1, 0], "components": [{"type": "Spinner"}]}]}]})";
    std::ofstream scene(root / "scenes/big.json");
    scene << R"({"format": "keyway-scene/1", "objects": [)";
    for (int i = 0; i < 5000; ++i) {
        scene << (i ? "," : "") << R"({"id": "o)" << i << R"(", "position": [)" << i % 100 << ", 0, " << i / 100
              << R"(], "rotation": [0, )" << (i * 7) % 360 << R"(, 0], "components": [{"type": "Spinner", "speed": )"
              << (i % 10) * 0.5 << "}]}";
    }
    scene << "]}";
    return root;
}

// Creating and destroying 1,000 copies of a two-object template.
void TemplateCopies(benchmark::State& state) {
    Registry::Get().Of<Spinner>();
    Content content(BenchContent());
    World world;
    ContentErrors errors;
    Template box(content.LoadTemplate("templates/box.json", errors));
    std::vector<Object*> copies;
    copies.reserve(1000);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) copies.push_back(world.Instantiate(box, vec3(float(i), 0, 0), kIdentity));
        for (Object* o : copies) world.Destroy(*o);
        world.FlushDestroys();
        copies.clear();
    }
}
BENCHMARK(TemplateCopies)->Unit(benchmark::kMillisecond);

// Reading, building and waking a 5,000-object scene file.
void LoadScene5000(benchmark::State& state) {
    Registry::Get().Of<Spinner>();
    auto root = BenchContent();
    for (auto _ : state) {
        auto content = std::make_unique<Content>(root);
        auto world = std::make_unique<World>();
        SceneManager scenes(*world, *content);
        if (!scenes.LoadScenePath("scenes/big.json")) state.SkipWithError("load failed");
        benchmark::DoNotOptimize(world->objectCount());
        state.PauseTiming();  // ending the world is not part of a load
        world.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw

BENCHMARK_MAIN();
