// Active ragdolls standing on flat ground, one and then ten of them, stepped by the real frame loop
// one physics step per frame, and the same bodies and joints in plain Bullet beside them:
//   ragdoll_bench [--steps N] [--warmup N] [--template PATH] [--content DIR]
// (run it on one core: taskset -c 14 build/default/bench/ragdoll_bench)
// Each ragdoll is a copy of the template (default the game's, templates/ragdoll/ragdoll.json) with
// its player controller, the animation controllers of its joints, its hands, knock-down and
// balance parts and the animator of its animated skeleton, 2.5 units from the next on a flat
// floor, steered by a camera behind them (nothing is pressed, so they stand). After --warmup steps
// (default 250, 5 s) the next --steps (default 1500) are measured: the median and 95th-percentile
// cost of a whole frame (behaviours, animators, the physics step), of the physics step alone, and
// of a plain Bullet step of the same bodies and joints (RawRagdolls.h; its steps interleaved with
// the engine's, so both see the same machine), with the heap allocations per step of each. The
// pelvis heights at the end show that both still stand.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/EngineModules.h"
#include "bench/AllocationCounter.h"
#include "bench/RunMeasure.h"
#include "bench/ragdoll/RawRagdolls.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateAsset.h"
#include "engine/ui/Camera.h"
#include "game/GameTypes.h"
#include "game/ragdoll/PlayerController.h"
#include "platform/SettingsStore.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr float kSpacing = 2.5f;

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

struct Options {
    int steps = 1500;
    int warmup = 250;
    std::string templatePath = "templates/ragdoll/ragdoll.json";
    fs::path content = fs::path(KEYWAY_SOURCE_DIR) / "content";
};

struct Series {
    std::vector<double> costs;  // microseconds
    uint64_t allocations = 0;
    double median() const { return kw::bench::Percentile(costs, 0.5); }
    double p95() const { return kw::bench::Percentile(costs, 0.95); }
    double allocationsPerStep() const { return costs.empty() ? 0 : double(allocations) / double(costs.size()); }
};

struct Result {
    Series frame, physics, raw;
    int bodies = 0, joints = 0, skippedJoints = 0;
    int engineAwake = 0, rawAwake = 0;
    float engineLowest = 0, engineHighest = 0, rawLowest = 0, rawHighest = 0;  // pelvis heights at the end
};

// The engine's run: the modules of a headless game run, a floor, the copies of the template.
struct EngineRun {
    kw::World world;
    kw::InputState input;
    kw::Content content;
    kw::SettingsStore settings;
    kw::SceneManager scenes{world, content};
    kw::FrameLoop loop{world, input, &scenes};
    std::unique_ptr<kw::EngineModules> modules;
    std::vector<kw::PlayerController*> controllers;

    EngineRun(const fs::path& root, const fs::path& settingsFile)
        : content(root), settings(settingsFile, [](const std::string& line) { kw::LogWarning(line); }) {
        world.SetService<kw::SettingsStore>(&settings);
        world.SetService<kw::InputState>(&input);
        world.SetService<kw::FrameLoop>(&loop);
        modules = std::make_unique<kw::EngineModules>(world, loop, content, true);
    }
    ~EngineRun() {
        world.SetService<kw::FrameLoop>(nullptr);
        modules.reset();
    }

    bool Populate(const std::string& templatePath, int count) {
        kw::ContentErrors errors;
        auto asset = content.LoadTemplate(templatePath, errors);
        if (!asset) {
            for (const kw::ContentError& e : errors) std::fprintf(stderr, "ragdoll_bench: %s\n", e.ToString().c_str());
            return false;
        }
        kw::Object& floor = world.CreateObject("Floor");
        floor.transform().SetPosition(kw::vec3(0, -0.5f, 0));
        floor.AddComponent<kw::BoxCollider>().size = kw::vec3(200, 1, 200);
        for (int i = 0; i < count; ++i) {
            const kw::vec3 at((float(i) - float(count - 1) * 0.5f) * kSpacing, 0, 0);
            if (!world.Instantiate(kw::Template(asset), at, kw::kIdentity)) return false;
        }
        world.FindAll(controllers);
        if (int(controllers.size()) != count) {
            std::fprintf(stderr, "ragdoll_bench: %s holds %zu player controllers, not one\n", templatePath.c_str(),
                         controllers.size() / size_t(std::max(count, 1)));
            return false;
        }
        kw::Object& view = world.CreateObject("Main Camera");
        view.SetTag("MainCamera");
        view.transform().SetPositionAndRotation(kw::vec3(0, 3, -8), kw::Euler(15, 0, 0));
        kw::Camera& camera = view.AddComponent<kw::Camera>();
        for (kw::PlayerController* c : controllers) c->mainCamera = &camera;
        return true;
    }
};

// One step timed, with the heap allocations it made.
template <class F>
void Measure(Series& s, F&& step) {
    const uint64_t before = kw::bench::AllocationCount();
    const auto t0 = Clock::now();
    step();
    s.costs.push_back(Micros(Clock::now() - t0));
    s.allocations += kw::bench::AllocationCount() - before;
}

bool Run(const Options& o, const fs::path& settingsFile, int count, Result& r) {
    EngineRun engine(o.content, settingsFile);
    if (!engine.Populate(o.templatePath, count)) return false;
    // The raw mirror is read before the first step, from the placement the engine's joints start from,
    // once the behaviours have started (the player controller sets the limbs' drives then).
    engine.world.RunStarts();
    kw::bench::RawRagdolls raw(engine.world);
    std::vector<kw::Rigidbody*> rigidbodies;
    engine.world.FindAll(rigidbodies);
    r.bodies = raw.bodyCount() / count;
    r.joints = raw.jointCount() / count;
    r.skippedJoints = raw.skippedJoints();

    // The physics step is the frame loop's own fixed step, timed where it runs.
    kw::PhysicsWorld& physics = engine.modules->physics();
    physics.autoSimulation = false;
    Series* physicsSeries = nullptr;
    engine.loop.fixedStepHooks.push_back([&] {
        if (!physicsSeries) return physics.Simulate(engine.world.time().fixedDeltaTime());
        Measure(*physicsSeries, [&] { physics.Simulate(engine.world.time().fixedDeltaTime()); });
    });
    const float step = engine.world.time().fixedDeltaTime();
    for (int i = 0; i < o.warmup; ++i) {
        engine.loop.RunFrame(step);
        raw.Step(step);
    }
    // Interleaved, so that both see the same machine.
    for (Series* s : {&r.frame, &r.physics, &r.raw}) s->costs.reserve(size_t(o.steps));
    physicsSeries = &r.physics;
    for (int i = 0; i < o.steps; ++i) {
        Measure(r.frame, [&] { engine.loop.RunFrame(step); });
        Measure(r.raw, [&] { raw.Step(step); });
    }
    physicsSeries = nullptr;
    if (r.physics.costs.size() != r.frame.costs.size()) {
        std::fprintf(stderr, "ragdoll_bench: %zu physics steps in %zu frames\n", r.physics.costs.size(),
                     r.frame.costs.size());
        return false;
    }

    r.engineLowest = r.rawLowest = 1e9f;
    r.engineHighest = r.rawHighest = -1e9f;
    for (kw::PlayerController* c : engine.controllers) {
        kw::Rigidbody* pelvis = c->physicsBody.Get();
        if (!pelvis) continue;
        const float y = pelvis->position().y;
        r.engineLowest = std::min(r.engineLowest, y);
        r.engineHighest = std::max(r.engineHighest, y);
        const auto at = std::find(rigidbodies.begin(), rigidbodies.end(), pelvis) - rigidbodies.begin();
        const float rawY = raw.BodyPosition(int(at)).y;
        r.rawLowest = std::min(r.rawLowest, rawY);
        r.rawHighest = std::max(r.rawHighest, rawY);
    }
    r.engineAwake = int(std::count_if(rigidbodies.begin(), rigidbodies.end(), [](kw::Rigidbody* b) { return !b->IsSleeping(); }));
    r.rawAwake = raw.awakeCount();
    return true;
}

void Row(const char* name, const Series& s) {
    std::printf("  %-26s %10.1f %10.1f %12.3f\n", name, s.median(), s.p95(), s.allocationsPerStep());
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 < argc && a == "--steps") o.steps = std::max(1, std::atoi(argv[++i]));
        else if (i + 1 < argc && a == "--warmup") o.warmup = std::max(0, std::atoi(argv[++i]));
        else if (i + 1 < argc && a == "--template") o.templatePath = argv[++i];
        else if (i + 1 < argc && a == "--content") o.content = argv[++i];
        else {
            std::fprintf(stderr, "ragdoll_bench: unknown option '%s'\n", a.c_str());
            return 1;
        }
    }
    kw::RegisterGameTypes();
    const fs::path scratch = fs::temp_directory_path() / ("keyway-ragdoll-bench-" + std::to_string(::getpid()));
    fs::create_directories(scratch);

    Result one, ten;
    const bool ok = Run(o, scratch / "settings.json", 1, one) && Run(o, scratch / "settings.json", 10, ten);
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    if (!ok) return 1;

    std::printf("ragdoll_bench: %s, %d bodies and %d configurable joints a ragdoll (%d other joints not mirrored)\n",
                o.templatePath.c_str(), one.bodies, one.joints, one.skippedJoints);
    std::printf("  one physics step (%.0f ms) per frame; %d warm-up steps, then %d measured\n\n",
                double(kw::Time::kFixedStep) * 1000, o.warmup, o.steps);
    std::printf("  %-26s %10s %10s %12s\n", "microseconds per step", "median", "p95", "allocations");
    for (const auto& [title, r] : {std::pair{"one ragdoll", &one}, std::pair{"ten ragdolls", &ten}}) {
        std::printf("%s\n", title);
        Row("engine frame", r->frame);
        Row("engine physics step", r->physics);
        Row("raw Bullet step", r->raw);
    }
    std::printf("\nat the end: pelvis heights, engine %.2f to %.2f, raw Bullet %.2f to %.2f; bodies awake, engine %d "
                "and %d, raw %d and %d (one, ten)\n",
                ten.engineLowest, ten.engineHighest, ten.rawLowest, ten.rawHighest, one.engineAwake,
                ten.engineAwake, one.rawAwake, ten.rawAwake);
    return 0;
}
