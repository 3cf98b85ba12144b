// Physics costs:
//   PhysicsBoxesSettling   1,000 boxes falling onto a floor and colliding for the first 200 steps,
//                          stepped through the engine (components, PhysicsWorld::Simulate) and by
//                          plain Bullet with the same scene; ms per step of each and their ratio.
//   PhysicsCapsuleMoves    100 character capsules walking every step among 1,000 static boxes;
//                          microseconds per Move.
//   PhysicsTriggerField    100 kinematic movers crossing 1,000 trigger volumes that count entries;
//                          ms per step with the volumes and without them (the difference is the
//                          cost of trigger overlaps and their events).
// Each also counts heap allocations per step once the scene runs steadily.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"

namespace kw {
namespace {

using Clock = std::chrono::steady_clock;

// Goes through a floating-point duration, so parts of a millisecond are kept: 250 microseconds
// give 0.25.
double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

constexpr int kBoxes = 1000;
constexpr int kCollidingSteps = 200;
// Seconds per step, used by both box scenes, the walkers and the trigger field; the 200 colliding
// steps cover 4 simulated seconds.
constexpr float kStep = 0.02f;

// Stacks of five 1 m boxes 1.1 m apart on a grid 3 m apart, slightly jittered and turned, so that
// they fall, topple and collide during the first steps.
struct BoxPlacement {
    vec3 position;
    float yaw;
};

// The seed is fixed and the generator local, so each call returns the same list. Both box scenes
// call this separately and rely on that to start out equal.
std::vector<BoxPlacement> Placements() {
    std::vector<BoxPlacement> out;
    Random random;
    random.Seed(7);
    const int stacks = kBoxes / 5;
    // Rounded up so that all stacks fit: 200 stacks have a root of about 14.14, which gives 15
    // columns, and the last row is only partly filled.
    const int side = int(std::ceil(std::sqrt(double(stacks))));
    for (int b = 0; b < kBoxes; ++b) {
        // Five consecutive boxes share a stack: box 7 is in stack 1 at level 2, so its centre
        // starts at 0.6 + 2.2 = 2.8 m.
        int stack = b / 5, level = b % 5;
        // Centres the columns on zero: with 15 of them x runs from -21 to 21 before the jitter,
        // well inside the 200 m floor.
        float gx = (float(stack % side) - (side - 1) * 0.5f) * 3.0f;
        float gz = (float(stack / side) - (side - 1) * 0.5f) * 3.0f;
        out.push_back({vec3(gx + random.Range(-0.1f, 0.1f), 0.6f + 1.1f * float(level), gz + random.Range(-0.1f, 0.1f)),
                       random.Range(0.0f, 360.0f)});
    }
    return out;
}

struct EngineBoxes {
    World world;
    // Built from a reference to the world, so it has to be declared after it.
    std::unique_ptr<PhysicsWorld> physics = std::make_unique<PhysicsWorld>(world);
    EngineBoxes() {
        Object& floor = world.CreateObject("Floor");
        // The floor is 1 m thick, so a centre at -0.5 puts its top at y = 0, where the placements
        // expect it.
        floor.transform().SetPosition(vec3(0, -0.5f, 0));
        floor.AddComponent<BoxCollider>().size = vec3(200, 1, 200);
        for (const BoxPlacement& p : Placements()) {
            Object& box = world.CreateObject("Box");
            box.transform().SetPositionAndRotation(p.position, Euler(0, p.yaw, 0));
            // Size and mass are left at the component defaults, while the plain Bullet scene
            // spells out half extents of 0.5 and a mass of 1. If the defaults change, change them
            // there too, or the ratio compares different scenes.
            box.AddComponent<BoxCollider>();
            box.AddComponent<Rigidbody>();
        }
    }
    // The physics goes first, while the world it refers to still exists.
    ~EngineBoxes() { physics.reset(); }
    void Step() { physics->Simulate(kStep); }
};

// The same scene in plain Bullet: the same world set-up, one box shape per body.
struct RawBoxes {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    // Keeps pointers to the four members above without owning them, so they must be declared
    // before it and thereby outlive it.
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    RawBoxes() {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Bullet takes half extents, so this is the 200 x 1 x 200 floor; mass 0 makes it static.
        Add(btVector3(100, 0.5f, 100), btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)), 0);
        for (const BoxPlacement& p : Placements())
            Add(btVector3(0.5f, 0.5f, 0.5f),
                btTransform(btQuaternion(btVector3(0, 1, 0), Radians(p.yaw)), ToBtVec(p.position)), 1);
    }
    // Shapes and bodies are declared after the world and so are destroyed before it. Taking the
    // bodies out here keeps the world's destructor from reaching freed ones.
    ~RawBoxes() {
        for (auto& b : bodies) world.removeRigidBody(b.get());
    }
    static btVector3 ToBtVec(vec3 v) { return btVector3(v.x, v.y, v.z); }
    void Add(btVector3 half, const btTransform& pose, float mass) {
        shapes.push_back(std::make_unique<btBoxShape>(half));
        btVector3 inertia(0, 0, 0);
        // A static body keeps zero inertia; a moving one needs it from its shape in order to turn
        // when hit.
        if (mass > 0) shapes.back()->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shapes.back().get(), inertia);
        // There is no motion state (the null above), so the starting pose has to be given here.
        info.m_startWorldTransform = pose;
        // Bullet scales the spin by (1 - damping)^dt each step. Raising the wanted factor per step
        // to 1/dt cancels that: 1 / 1.001 is about 0.999, to the power 50 about 0.951, so the
        // damping is about 0.049 and one step again scales by 0.999.
        info.m_angularDamping = 1.0f - std::pow(1.0f / (1.0f + 0.05f * kStep), 1.0f / kStep);  // as angularDrag 0.05
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    // With 0 substeps Bullet advances once by exactly the time given, with no accumulator or
    // interpolation, so one call is one step.
    void Step() { world.stepSimulation(kStep, 0, kStep); }
};

// Each iteration builds both scenes afresh, because a settled pile can't be used again for the
// falling phase. Building them lies outside the Clock readings, so the counters, not the
// benchmark's own time, give the cost of a step.
void PhysicsBoxesSettling(benchmark::State& state) {
    double engineMs = 0, rawMs = 0;
    uint64_t allocations = 0, steadySteps = 0, collidingAllocations = 0;
    int runs = 0;
    for (auto _ : state) {
        // Interleaved, so that both see the same machine.
        {
            RawBoxes raw;
            auto t0 = Clock::now();
            for (int i = 0; i < kCollidingSteps; ++i) raw.Step();
            rawMs += Milliseconds(Clock::now() - t0);
        }
        {
            EngineBoxes engine;
            uint64_t before = bench::AllocationCount();
            auto t0 = Clock::now();
            for (int i = 0; i < kCollidingSteps; ++i) engine.Step();
            engineMs += Milliseconds(Clock::now() - t0);
            collidingAllocations += bench::AllocationCount() - before;
            // Once everything lies still: heap allocations of a step.
            for (int i = 0; i < 400; ++i) engine.Step();
            // A new baseline after 400 untimed steps, 8 simulated seconds beyond the colliding
            // phase, so that phase's allocations stay out of the figure at rest.
            before = bench::AllocationCount();
            for (int i = 0; i < 100; ++i) engine.Step();
            allocations += bench::AllocationCount() - before;
            steadySteps += 100;
        }
        ++runs;
    }
    const double steps = double(runs) * kCollidingSteps;
    state.counters["engine_ms_per_step"] = engineMs / steps;
    state.counters["raw_bullet_ms_per_step"] = rawMs / steps;
    // A ratio of the summed times; above 1 the engine is slower than plain Bullet.
    state.counters["engine_over_raw"] = engineMs / rawMs;
    state.counters["allocations_per_step_at_rest"] = double(allocations) / double(steadySteps);
    // While they collide Bullet grows its contact pools as new pairs appear.
    state.counters["allocations_per_step_colliding"] = double(collidingAllocations) / steps;
}
BENCHMARK(PhysicsBoxesSettling)->Unit(benchmark::kMillisecond)->Iterations(3);

// A walker turning along a circle of its own among the boxes; gravity added by the caller.
struct Walker {
    // Not owned: the component belongs to its object in the world, which must outlive the walker.
    CharacterCapsule* capsule;
    // Radians, and radians per second. At 4 m/s the circle has a radius of 4 / |turn| metres, so a
    // turn of 1 gives 4 m.
    float angle, turn;
    float vertical = 0;
    void Step(float dt) {
        angle += turn * dt;
        // Without this the fall speed would keep growing on the ground, by nearly 20 m/s in 2 s.
        // Staying at -2 rather than 0 still presses the capsule down: with gravity added it moves
        // about 4.4 cm downwards per step.
        if (capsule->isGrounded() && vertical < 0) vertical = -2;
        vertical += -9.81f * dt;
        capsule->Move(vec3(std::cos(angle) * 4 * dt, vertical * dt, std::sin(angle) * 4 * dt));
    }
};

void PhysicsCapsuleMoves(benchmark::State& state) {
    World world;
    auto physics = std::make_unique<PhysicsWorld>(world);
    Random& random = world.random();
    random.Seed(11);
    Object& floor = world.CreateObject("Floor");
    floor.transform().SetPosition(vec3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>().size = vec3(200, 1, 200);
    for (int i = 0; i < 1000; ++i) {
        Object& box = world.CreateObject("Block");
        vec3 size(random.Range(0.5f, 2.0f), random.Range(0.2f, 2.0f), random.Range(0.5f, 2.0f));
        // Half its height above the floor, so each block stands on it: one 1.2 m tall is centred
        // at 0.6.
        box.transform().SetPositionAndRotation(
            vec3(random.Range(-50.0f, 50.0f), size.y * 0.5f, random.Range(-50.0f, 50.0f)),
            Euler(0, random.Range(0.0f, 360.0f), 0));
        box.AddComponent<BoxCollider>().size = size;
    }
    std::vector<Walker> walkers;
    for (int i = 0; i < 100; ++i) {
        Object& o = world.CreateObject("Walker");
        // Starting at 3 m clears the tallest block, 2 m, so no walker begins inside one.
        o.transform().SetPosition(vec3(random.Range(-45.0f, 45.0f), 3, random.Range(-45.0f, 45.0f)));
        CharacterCapsule& c = o.AddComponent<CharacterCapsule>();
        c.center = vec3(0, 1, 0);
        walkers.push_back({&c, random.Range(0.0f, 6.28f), random.Range(-1.0f, 1.0f)});
    }
    physics->Simulate(kStep);
    // 100 steps are 2 s; a free fall of 3 m takes about 0.8 s.
    for (int i = 0; i < 100; ++i) {  // land and get going
        for (Walker& w : walkers) w.Step(kStep);
        physics->Simulate(kStep);
    }
    double moveMs = 0;
    uint64_t moves = 0, allocations = 0;
    for (auto _ : state) {
        uint64_t before = bench::AllocationCount();
        for (int s = 0; s < 100; ++s) {
            // Only the walkers' steps are timed. The Simulate that follows is left out of the time
            // but counted in the allocations.
            auto t0 = Clock::now();
            for (Walker& w : walkers) w.Step(kStep);
            moveMs += Milliseconds(Clock::now() - t0);
            moves += walkers.size();
            physics->Simulate(kStep);
        }
        allocations += bench::AllocationCount() - before;
    }
    state.counters["us_per_move"] = moveMs * 1000.0 / double(moves);
    // Moves divided by walkers gives the number of steps: 50,000 moves by 100 walkers are 500
    // steps.
    state.counters["allocations_per_step"] = double(allocations) / (double(moves) / double(walkers.size()));
    physics.reset();
}
BENCHMARK(PhysicsCapsuleMoves)->Unit(benchmark::kMillisecond)->Iterations(5);

// Sits on the volumes, not on the movers, so one crossing adds an entry and later an exit to that
// volume's counter.
class EntryCounter : public Behaviour {
public:
    KW_COMPONENT(EntryCounter, Behaviour)
    int entries = 0, exits = 0;
    void OnTriggerEnter(Collider&) override { ++entries; }
    void OnTriggerExit(Collider&) override { ++exits; }
};

// 100 kinematic boxes sweeping back and forth across a field of volumes (or an empty field).
double TriggerFieldMsPerStep(bool withVolumes, uint64_t& allocationsPerStep, double& eventsPerStep) {
    World world;
    auto physics = std::make_unique<PhysicsWorld>(world);
    Random& random = world.random();
    random.Seed(5);
    // Stays empty without volumes, so the event sums below are then zero.
    std::vector<EntryCounter*> counters;
    if (withVolumes)
        for (int i = 0; i < 1000; ++i) {
            Object& v = world.CreateObject("Volume");
            v.transform().SetPosition(vec3(random.Range(-50.0f, 50.0f), 1, random.Range(-50.0f, 50.0f)));
            auto& c = v.AddComponent<BoxCollider>();
            c.size = vec3(1.5f, 2, 1.5f);
            c.isTrigger = true;
            counters.push_back(&v.AddComponent<EntryCounter>());
        }
    std::vector<Transform*> movers;
    for (int i = 0; i < 100; ++i) {
        Object& m = world.CreateObject("Mover");
        m.transform().SetPosition(vec3(-50 + float(i), 1, random.Range(-50.0f, 50.0f)));
        m.AddComponent<BoxCollider>();
        // Kinematic, so the path comes from the positions set in advance() and not from forces or
        // collisions.
        m.AddComponent<Rigidbody>().isKinematic = true;
        movers.push_back(&m.transform());
    }
    int step = 0;
    auto advance = [&] {
        float phase = float(step++) * kStep;
        for (size_t i = 0; i < movers.size(); ++i) {
            vec3 p = movers[i]->position();
            // Replaces z outright, so the random starting z is gone after the first call and the
            // movers follow the same paths with and without volumes. The top speed is 45 * 0.3 =
            // 13.5 m/s, or 0.27 m per step, too little to jump over a 1.5 m volume between two
            // steps.
            p.z = 45.0f * std::sin(phase * 0.3f + float(i));
            movers[i]->SetPosition(p);
        }
        physics->Simulate(kStep);
    };
    for (int i = 0; i < 100; ++i) advance();
    int eventsBefore = 0;
    // The warm-up has already raised the counters, so its total is kept and taken off again below.
    for (EntryCounter* c : counters) eventsBefore += c->entries + c->exits;
    uint64_t before = bench::AllocationCount();
    // The time includes setting the movers' positions as well as Simulate. Both variants do the
    // same, so it drops out of their difference.
    auto t0 = Clock::now();
    constexpr int kSteps = 500;
    for (int i = 0; i < kSteps; ++i) advance();
    double ms = Milliseconds(Clock::now() - t0);
    allocationsPerStep = (bench::AllocationCount() - before) / kSteps;
    int events = -eventsBefore;
    for (EntryCounter* c : counters) events += c->entries + c->exits;
    eventsPerStep = double(events) / kSteps;
    physics.reset();
    return ms / kSteps;
}

void PhysicsTriggerField(benchmark::State& state) {
    double with = 0, without = 0, events = 0;
    uint64_t allocations = 0;
    int runs = 0;
    // Both variants run within each iteration, so a slow spell of the machine is likelier to touch
    // both than to distort their difference.
    for (auto _ : state) {
        uint64_t a = 0, b = 0;
        double e = 0, ignored = 0;
        with += TriggerFieldMsPerStep(true, a, e);
        without += TriggerFieldMsPerStep(false, b, ignored);
        allocations += a;
        events += e;
        ++runs;
    }
    // Each call already returns a value per step, so dividing by the runs gives the mean.
    state.counters["ms_per_step_with_volumes"] = with / runs;
    state.counters["ms_per_step_without_volumes"] = without / runs;
    state.counters["events_per_step"] = events / runs;
    state.counters["allocations_per_step"] = double(allocations) / runs;
}
BENCHMARK(PhysicsTriggerField)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace kw
