#pragma once
// A world with physics, driven through the real frame loop one fixed step per frame (or in frames of
// any rate), plus small builders for the shapes tests need and a behaviour that records physics
// callbacks.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/core/FrameHelper.h"

namespace kw::test {

// Records the trigger and collision callbacks its object receives, as "enter Name" / "exit Name"
// / "hit Name", and keeps the last collision.
class EventLog : public Behaviour {
public:
    KW_COMPONENT(EventLog, Behaviour)
    std::vector<std::string> events;
    Collision last;
    int collisions = 0;

    void OnTriggerEnter(Collider& other) override { events.push_back("enter " + other.object().name()); }
    void OnTriggerExit(Collider& other) override { events.push_back("exit " + other.object().name()); }
    void OnCollisionEnter(const Collision& c) override {
        events.push_back("hit " + c.collider->object().name());
        last = c;
        ++collisions;
    }
    int Count(const std::string& e) const { return int(std::count(events.begin(), events.end(), e)); }
};

struct PhysicsScene {
    LogCapture log;  // first, so that what the world logs while ending is captured too
    World world;
    InputState input;
    PhysicsWorld physics{world};
    FrameLoop loop{world, input, nullptr};

    PhysicsScene() {
        loop.fixedStepHooks.push_back([this] { physics.FixedStep(); });
    }

    // Frames of one fixed step each.
    void Steps(int n) {
        for (int i = 0; i < n; ++i) loop.RunFrame(Time::kFixedStep);
    }
    // Frames of 1/fps seconds each for `seconds` (fixed steps run as the frame loop's backlog allows).
    void RunFor(float seconds, float fps) {
        for (int i = 0, n = int(std::lround(seconds * fps)); i < n; ++i) loop.RunFrame(1.0f / fps);
    }

    Object& Box(const std::string& name, vec3 position, vec3 size, Transform* parent = nullptr) {
        Object& o = world.CreateObject(name, parent);
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }
    // A static floor whose top is at y = top.
    Object& Floor(float top = 0) { return Box("Floor", vec3(0, top - 0.5f, 0), vec3(200, 1, 200)); }
    Object& Trigger(const std::string& name, vec3 position, vec3 size) {
        Object& o = Box(name, position, size);
        o.GetComponent<BoxCollider>()->isTrigger = true;
        return o;
    }
    Rigidbody& DynamicBox(const std::string& name, vec3 position, vec3 size = vec3(1), float mass = 1) {
        Object& o = Box(name, position, size);
        Rigidbody& r = o.AddComponent<Rigidbody>();
        r.mass = mass;
        return r;
    }
    Rigidbody& Ball(const std::string& name, vec3 position, float radius = 0.5f) {
        Object& o = world.CreateObject(name);
        o.transform().SetPosition(position);
        o.AddComponent<SphereCollider>().radius = radius;
        return o.AddComponent<Rigidbody>();
    }
    // A character capsule standing with its feet (the object's position) at feet.
    CharacterCapsule& Character(const std::string& name, vec3 feet, float radius = 0.5f, float height = 2) {
        Object& o = world.CreateObject(name);
        o.transform().SetPosition(feet);
        CharacterCapsule& c = o.AddComponent<CharacterCapsule>();
        c.radius = radius;
        c.height = height;
        c.center = vec3(0, height * 0.5f, 0);
        return c;
    }
};

// Calls `step` at every fixed step, as movement code does, or `frame` in every frame's Update, on
// the frame's own time.
class StepDriver : public Behaviour {
public:
    KW_COMPONENT(StepDriver, Behaviour)
    std::function<void()> step;
    std::function<void()> frame;
    void FixedUpdate() override {
        if (step) step();
    }
    void Update() override {
        if (frame) frame();
    }
};

inline void EveryStep(PhysicsScene& s, std::function<void()> f, const char* name = "Driver") {
    s.world.CreateObject(name).AddComponent<StepDriver>().step = std::move(f);
}

inline void EveryFrame(PhysicsScene& s, std::function<void()> f, const char* name = "Driver") {
    s.world.CreateObject(name).AddComponent<StepDriver>().frame = std::move(f);
}

}  // namespace kw::test
