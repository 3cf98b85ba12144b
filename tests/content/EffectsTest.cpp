// The effect templates that game code copies into levels: one-shot bursts (a key, the start, a
// lever, a ball bursting, the ball launcher's puff) play at once and remove themselves once spent;
// the box and block marker waits for code and loops until stopped; the exit gate's effect bursts
// when it is switched on.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/EngineModules.h"
#include "engine/render/ParticleSystem.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"
#include "game/GameTypes.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

// Plays effect templates from the project's content in a bare world, with no level or game flow
// around them. Each test builds its own EffectWorld, makes copies of templates at the origin, lets
// simulated time pass in fixed frames and then looks at the particle systems. The world and input
// come before the loop because the loop is built from them, and members are constructed in the
// order they are declared.
struct EffectWorld {
    test::LogCapture log;
    World world;
    InputState input;
    FrameLoop loop{world, input, nullptr};
    Content content{fs::path(KEYWAY_SOURCE_DIR) / "content"};

    EffectWorld() {
        RegisterEngineTypes();
        RegisterGameTypes();
        // Particles advance through this hook, once per frame the loop runs, so effects age only
        // while Seconds is running.
        loop.renderHooks.push_back([this] { StepParticleSystems(world); });
    }
    // Load errors fail the test here, but a template that didn't load still returns null, so
    // callers assert on the result before using it.
    Object* Make(const std::string& path) {
        ContentErrors errors;
        auto t = content.LoadTemplate(path, errors);
        EXPECT_TRUE(errors.empty()) << Describe(errors);
        return t ? world.Instantiate(Template(t), vec3(0), kIdentity) : nullptr;
    }
    void Seconds(float s) {
        // Frames of 0.02 s make 50 to the second: 0.1 s is 5 frames and 3 s is 150. The cast drops
        // any part of a frame.
        for (int i = 0; i < int(s * 50); ++i) loop.RunFrame(0.02f);
    }
};

TEST(ContentEffects, OneShotBurstsPlayAtOnceAndRemoveThemselves) {
    for (const char* path : {"templates/effects/key_burst.json", "templates/effects/start_burst.json",
                             "templates/effects/lever_burst.json", "templates/effects/ball_burst.json",
                             "templates/effects/muzzle_puff.json"}) {
        SCOPED_TRACE(path);
        EffectWorld w;
        Object* o = w.Make(path);
        ASSERT_NE(o, nullptr);
        // The effect removes itself during the run, so the raw pointer can't be used to ask
        // whether it still exists; the Ref turns false once the object is gone.
        Ref<Object> copy = o;
        w.Seconds(0.1f);
        ASSERT_TRUE(copy);
        auto* system = copy->GetComponent<ParticleSystem>();
        ASSERT_NE(system, nullptr);
        EXPECT_GE(system->particleCount(), 20) << "a burst";
        w.Seconds(3);
        EXPECT_FALSE(copy) << "the spent effect is gone";
    }
}

TEST(ContentEffects, TheMarkerWaitsForCodeThenLoopsUntilStopped) {
    EffectWorld w;
    Object* o = w.Make("templates/effects/kup_marker.json");
    ASSERT_NE(o, nullptr);
    auto* marker = o->GetComponent<ParticleSystem>();
    ASSERT_NE(marker, nullptr);
    // Nothing has called Play yet, so a marker that started by itself would show up within these
    // 50 frames.
    w.Seconds(1);
    EXPECT_FALSE(marker->isPlaying());
    marker->Play();
    w.Seconds(6);
    EXPECT_TRUE(marker->isEmitting()) << "still going after more than one cycle";
    EXPECT_GT(marker->particleCount(), 5);
    marker->Stop();
    w.Seconds(2);
    EXPECT_FALSE(marker->isPlaying());
}

TEST(ContentEffects, TheGateEffectBurstsWhenSwitchedOnAndTheGoalSparklesMeanwhile) {
    for (const char* style : {"wood", "stone"}) {
        SCOPED_TRACE(style);
        EffectWorld w;
        Object* gate = w.Make(std::string("templates/props/gate_") + style + ".json");
        Object* goal = w.Make(std::string("templates/props/goal_") + style + ".json");
        ASSERT_TRUE(gate && goal);
        Transform* effect = gate->transform().Find("Effect");
        ASSERT_NE(effect, nullptr);
        // Guards the loop below, which takes children 0 and 1 without checking them.
        ASSERT_GE(effect->childCount(), 2) << "the door's confeti is the effect's second child";
        w.Seconds(0.5f);
        auto* sparkles = goal->transform().Find("Sparkles")->object().GetComponent<ParticleSystem>();
        EXPECT_TRUE(sparkles->isPlaying());
        // Activation alone has to start the burst; the test never calls Play on these systems.
        effect->object().SetActive(true);
        w.Seconds(0.1f);
        for (int i = 0; i < 2; ++i)
            EXPECT_GT(effect->GetChild(i)->object().GetComponent<ParticleSystem>()->particleCount(), 10);
        // With the earlier waits this makes 10.6 s, or 530 frames, in which nothing reaches the
        // goal.
        w.Seconds(10);
        EXPECT_TRUE(sparkles->isPlaying()) << "the goal sparkles until the goal is reached";
    }
}

}  // namespace
}  // namespace kw
