// The reference scene: a standard workload to compare engines by.
//   scene_bench --boxes N --triggers M --behaviours K --frames F
// prints "ms_per_frame X": wall time of the headless frame loop (1/60 s frames, 0.02 s physics
// step) divided by F.
//
// The scene: a static floor box 100 x 1 x 100 with its top at y = 0; N dynamic 1 m boxes of mass 1
// in stacks of 5 (1.1 m apart vertically) on a square grid 3 m apart centred at (20, 0, 0), with
// 0.1 m of jitter and a random yaw; one character capsule (radius 0.5, height 2) moved every fixed
// step round a circle of radius 15 centred at (-25, 0, 0) at 6 m/s, with 9.8 m/s added downward;
// M trigger boxes 1.5 x 2 x 1.5, 0.1 m above the floor, evenly spaced on that circle, counting the
// capsule's entries; K behaviours in a ring of radius 15 +- 4 m round the circle's centre, each
// frame computing its distance to the capsule and a sine and writing its own position.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace kw {
namespace {

constexpr vec3 kCircleCentre{-25, 0, 0};
constexpr float kCircleRadius = 15;

class CircleWalker : public Behaviour {
public:
    KW_COMPONENT(CircleWalker, Behaviour)
    float angle = 0;
    void FixedUpdate() override {
        float dt = world().time().deltaTime();
        angle += 6.0f / kCircleRadius * dt;
        vec3 target = kCircleCentre + kCircleRadius * vec3(std::cos(angle), 0, std::sin(angle));
        vec3 here = transform().position();
        vec3 step(target.x - here.x, -9.8f * dt, target.z - here.z);
        capsule->Move(step);
    }
    CharacterCapsule* capsule = nullptr;
};

class EntryCounter : public Behaviour {
public:
    KW_COMPONENT(EntryCounter, Behaviour)
    int entries = 0;
    void OnTriggerEnter(Collider&) override { ++entries; }
};

class Watcher : public Behaviour {
public:
    KW_COMPONENT(Watcher, Behaviour)
    Transform* target = nullptr;
    vec3 home{0};
    float phase = 0;
    void Update() override {
        float d = glm::distance(home, target->position());
        float s = std::sin(float(world().time().time()) + phase);
        transform().SetPosition(home + vec3(0, 0.5f + 0.25f * s + 0.001f * d, 0));
    }
};

int Arg(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) {
            char* end = nullptr;
            long v = std::strtol(argv[i + 1], &end, 10);
            if (*end || v < 0) {
                std::fprintf(stderr, "scene_bench: %s takes a whole number >= 0\n", name);
                std::exit(1);
            }
            return int(v);
        }
    return fallback;
}

int Main(int argc, char** argv) {
    for (int i = 1; i < argc; i += 2)
        if (std::strcmp(argv[i], "--boxes") && std::strcmp(argv[i], "--triggers") &&
            std::strcmp(argv[i], "--behaviours") && std::strcmp(argv[i], "--frames")) {
            std::fprintf(stderr,
                         "scene_bench: unknown option '%s'\nusage: scene_bench --boxes N --triggers M --behaviours K "
                         "--frames F\n",
                         argv[i]);
            return 1;
        }
    const int boxes = Arg(argc, argv, "--boxes", 100);
    const int triggers = Arg(argc, argv, "--triggers", 50);
    const int behaviours = Arg(argc, argv, "--behaviours", 100);
    const int frames = Arg(argc, argv, "--frames", 3000);

    World world;
    InputState input;
    PhysicsWorld physics(world);
    FrameLoop loop(world, input, nullptr);
    loop.fixedStepHooks.push_back([&] { physics.FixedStep(); });
    Random& random = world.random();
    random.Seed(7);

    Object& floor = world.CreateObject("Floor");
    floor.transform().SetPosition(vec3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>().size = vec3(100, 1, 100);

    const int stacks = (boxes + 4) / 5;
    const int side = int(std::ceil(std::sqrt(double(stacks))));
    for (int b = 0; b < boxes; ++b) {
        int stack = b / 5, level = b % 5;
        float gx = (float(stack % side) - (side - 1) * 0.5f) * 3.0f;
        float gz = (float(stack / side) - (side - 1) * 0.5f) * 3.0f;
        Object& box = world.CreateObject("Box");
        box.transform().SetPositionAndRotation(
            vec3(20 + gx + random.Range(-0.1f, 0.1f), 0.55f + 1.1f * level, gz + random.Range(-0.1f, 0.1f)),
            Euler(0, random.Range(0.0f, 360.0f), 0));
        box.AddComponent<BoxCollider>();
        box.AddComponent<Rigidbody>().mass = 1;
    }

    Object& walker = world.CreateObject("Capsule");
    walker.transform().SetPosition(kCircleCentre + vec3(kCircleRadius, 1.0f, 0));
    auto& capsule = walker.AddComponent<CharacterCapsule>();
    capsule.radius = 0.5f;
    capsule.height = 2;
    capsule.center = vec3(0, 1, 0);
    walker.transform().SetPosition(kCircleCentre + vec3(kCircleRadius, 0.01f, 0));
    walker.AddComponent<CircleWalker>().capsule = &capsule;

    for (int t = 0; t < triggers; ++t) {
        float a = 2.0f * 3.14159265f * float(t) / float(std::max(1, triggers));
        Object& volume = world.CreateObject("Trigger");
        volume.transform().SetPosition(kCircleCentre +
                                       vec3(kCircleRadius * std::cos(a), 1.1f, kCircleRadius * std::sin(a)));
        auto& c = volume.AddComponent<BoxCollider>();
        c.size = vec3(1.5f, 2, 1.5f);
        c.isTrigger = true;
        volume.AddComponent<EntryCounter>();
    }

    for (int k = 0; k < behaviours; ++k) {
        float a = random.Range(0.0f, 6.2831853f);
        float r = kCircleRadius + random.Range(-4.0f, 4.0f);
        Object& o = world.CreateObject("Watcher");
        auto& w = o.AddComponent<Watcher>();
        w.target = &walker.transform();
        w.home = kCircleCentre + vec3(r * std::cos(a), 0, r * std::sin(a));
        w.phase = random.Range(0.0f, 6.2831853f);
    }

    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) loop.RunFrame(1.0f / 60);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();

    int entries = 0;
    std::vector<EntryCounter*> counters;
    world.FindAll(counters);
    for (EntryCounter* c : counters) entries += c->entries;
    std::fprintf(stderr, "scene_bench: %d boxes, %d triggers (%d entries), %d behaviours, %d frames\n", boxes, triggers,
                 entries, behaviours, frames);
    std::printf("ms_per_frame %.4f\n", frames > 0 ? ms / frames : 0.0);
    return 0;
}

}  // namespace
}  // namespace kw

int main(int argc, char** argv) { return kw::Main(argc, argv); }
