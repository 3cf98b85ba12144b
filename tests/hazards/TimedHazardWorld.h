#pragma once
// A world for the timed hazards: physics, animators, silent audio and particle systems through
// the real frame loop, a level manager with the shared clips and the cube marker effect, frames
// of any real length at any time scale, and builders for the parts the hazards use.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Template.h"
#include "engine/render/ParticleSystem.h"
#include "game/GameTypes.h"
#include "game/common/GameManager.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw::test {

// A template made in code: each copy is an object named "Marker" with a looping particle system,
// placed at local (0, 3, 0) under its parent.
class MarkerTemplate final : public TemplateSource {
public:
    const std::string& path() const override { return path_; }
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject("Marker", parent);
        o.transform().SetLocalPosition(vec3(0, 3, 0));
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        o.AddComponent<ParticleSystem>().playOnAwake = false;
        return &o;
    }

private:
    std::string path_ = "templates/cube_marker.json";
};

struct TimedHazardWorld {
    static constexpr float kFrame = Time::kFixedStep;

    PhysicsScene s;
    World& world = s.world;
    AnimationSystem animation{world};
    AudioSystem audio{world, AudioBackendKind::Silent};
    TempContent files;
    GameManager* manager = nullptr;

    TimedHazardWorld() {
        RegisterHazardTypes();  // the state behaviours that controller files name
        s.loop.animatorHooks.push_back([this] { animation.Advance(); });
        s.loop.renderHooks.push_back([this] {
            StepParticleSystems(world);
            audio.Update();
        });
        Object& holder = world.CreateObject("GameManager");
        holder.SetActive(false);  // its records only
        manager = &holder.AddComponent<GameManager>();
        manager->trapClip = Clip("trap");
        manager->flameClip = Clip("flame");
        manager->kupParticle = Template(std::make_shared<MarkerTemplate>());
        GameManager::manager = *manager;
    }
    ~TimedHazardWorld() { GameManager::manager = nullptr; }

    // A clip of a tenth of a second, so that each play can be seen on its own.
    static Asset<AudioClip> Clip(const std::string& name) {
        std::vector<float> samples(800, 0.2f);
        return Asset<AudioClip>(AudioClip::Create(name, samples, 1, 8000), "sounds/" + name + ".wav");
    }

    void Frame(float realDelta = kFrame) { s.loop.RunFrame(realDelta); }
    void Frames(int n, float realDelta = kFrame) {
        for (int i = 0; i < n; ++i) Frame(realDelta);
    }
    // Frames of kFrame real seconds for about `seconds`.
    void RunFor(float seconds) { Frames(int(std::lround(seconds / kFrame))); }
    double realTime() const { return world.time().unscaledTime(); }
    void SetTimeScale(float scale) { world.time().SetTimeScale(scale); }

    // A particle system that does not play by itself: one cycle of `duration` seconds when played.
    static ParticleSystem& Effect(Object& on, float duration = 0.1f, bool loop = false) {
        ParticleSystem& p = on.AddComponent<ParticleSystem>();
        p.playOnAwake = false;
        p.loop = loop;
        p.duration = duration;
        p.startLifetime = 0.05f;
        p.Stop();  // it played when it was added to an active object, before playOnAwake was cleared
        p.Clear();
        return p;
    }

    // Loads a controller file written into the content folder; fails the test when it does not load.
    std::shared_ptr<const AnimatorController> Controller(const std::string& body) {
        auto file = files.Write("animators/trap.json", R"({"format": "keyway-animator/1", )" + body + "}");
        std::string error;
        auto c = AnimatorController::LoadAsset(file.string(), error);
        EXPECT_NE(c, nullptr) << error;
        return c;
    }

    // Error lines that contain every part.
    int Errors(std::initializer_list<std::string_view> parts) const {
        int n = 0;
        for (const std::string& e : s.log.errors()) {
            bool all = true;
            for (std::string_view p : parts) all = all && e.find(p) != std::string::npos;
            n += all;
        }
        return n;
    }
};

}  // namespace kw::test
