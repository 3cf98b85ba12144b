// Particle simulation, as headless runs see it: emission, bursts, cycles, lifetimes, stopping,
// the scaled clock, motion and simulation spaces. No GL.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/render/ParticleSystem.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

// Each test builds a fresh World, adds emitters through MakeSystem, advances simulated time in
// sixtieths of a second with Frames, then reads counts, flags or positions off the system. Nothing
// waits on real time, so a span of seconds means a number of frames. Expected values come from
// rate, burst and lifetime arithmetic, and check times sit clear of births and deaths where a
// count must be exact. Settings have to be in place before the object is activated, because
// activation may already start the system.
constexpr float kDt = 1.0f / 60.0f;

// Frames of the world with the particle step after LateUpdate, as the runner's modules add it.
void Frames(World& world, float seconds) {
    // Rounding, not truncation: 0.5 s must give 30 frames even if the float quotient lands just
    // below 30.
    const int n = int(std::lround(seconds / kDt));
    for (int i = 0; i < n; ++i) {
        test::RunFrame(world, kDt);
        // The step is given no time of its own, so it has to follow the world's clock, which is
        // how the time scale reaches it.
        StepParticleSystems(world);
    }
}

// A system set up by `configure` before it is first enabled (so playOnAwake sees the settings).
ParticleSystem& MakeSystem(World& world, const std::function<void(ParticleSystem&)>& configure,
                           Transform* parent = nullptr, const char* name = "Effect") {
    Object& o = world.CreateObject(name, parent);
    o.SetActive(false);
    auto& s = o.AddComponent<ParticleSystem>();
    // Set before configure so that a test can shorten it. No test here runs as long as 100 s, so
    // unless one does, no particle dies of age and the count is the number born.
    s.startLifetime = 100;
    configure(s);
    o.SetActive(true);
    return s;
}

TEST(RenderParticles, EmissionRateBurstsAndCycles) {
    struct Case {
        const char* name;
        std::function<void(ParticleSystem&)> configure;
        // Times count from the start, not from the previous entry, and must ascend, as the loop
        // runs only the difference between neighbours.
        std::vector<std::pair<float, int>> countAt;  // (seconds since start, live particles)
        bool emittingAtEnd;
    };
    const Case cases[] = {
        {"rate 10 per second",
         [](ParticleSystem& s) { s.emissionRate = 10; },
         {{0.5f, 5}, {1.0f, 10}, {3.0f, 30}},
         true},
        {"bursts of one cycle",
         [](ParticleSystem& s) {
             s.emissionRate = 0;
             s.loop = false;
             s.duration = 1;
             // Each pair is a time within the cycle and a count. At 0.25 s only the first has
             // fired, giving 5; by 0.75 s there are 5 + 7 = 12, and with no second cycle it stays
             // 12.
             s.bursts = {{0, 5}, {0.5f, 7}};
         },
         {{0.25f, 5}, {0.75f, 12}, {2.0f, 12}},
         false},
        {"a burst every cycle of a loop",
         [](ParticleSystem& s) {
             s.emissionRate = 0;
             s.duration = 1;
             // Cycles begin at 0, 1 and 2 s, so the mid-cycle samples see 4, 8 and 12.
             s.bursts = {{0, 4}};
         },
         {{0.5f, 4}, {1.5f, 8}, {2.5f, 12}},
         true},
        {"rate stops with the cycle of a system that does not loop",
         [](ParticleSystem& s) {
             s.emissionRate = 10;
             s.loop = false;
             // Two seconds at 10 per second make 20, and the sample at 4 s shows that no more
             // followed.
             s.duration = 2;
         },
         {{1.0f, 10}, {2.0f, 20}, {4.0f, 20}},
         false},
        {"no more than maxParticles",
         [](ParticleSystem& s) {
             s.emissionRate = 1000;
             // Half a second at this rate would make 500. Reaching the cap does not end emission,
             // so the system still reports that it is emitting.
             s.maxParticles = 25;
         },
         {{0.5f, 25}, {1.0f, 25}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        ParticleSystem& s = MakeSystem(world, c.configure);
        EXPECT_TRUE(s.isPlaying());
        float now = 0;
        for (const auto& [at, count] : c.countAt) {
            Frames(world, at - now);
            now = at;
            // One either way, because a sample can fall just when a particle is due: at 10 per
            // second the fifth is due at 0.5 s, and float rounding may put it in the next frame.
            EXPECT_NEAR(s.particleCount(), count, 1) << "at " << at << " s";
        }
        EXPECT_EQ(s.isEmitting(), c.emittingAtEnd);
        EXPECT_TRUE(s.isPlaying());  // the particles live on
    }
}

TEST(RenderParticles, ParticlesDieAtTheEndOfTheirLifetime) {
    World world;
    ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
        p.emissionRate = 0;
        p.loop = false;
        // Emission is long over by the first check, so there only the living particles keep
        // isPlaying true.
        p.duration = 0.1f;
        p.bursts = {{0, 6}};
        p.startLifetime = 1;
    });
    // The checks fall at 0.9 s and 1.1 s, on either side of the 1 s lifetime, so rounding in the
    // ages cannot decide the result.
    Frames(world, 0.9f);
    EXPECT_EQ(s.particleCount(), 6);
    EXPECT_FALSE(s.isEmitting());
    EXPECT_TRUE(s.isPlaying());
    Frames(world, 0.2f);
    EXPECT_EQ(s.particleCount(), 0);
    EXPECT_FALSE(s.isPlaying());
}

TEST(RenderParticles, StopLetsLiveParticlesFinishAndClearEndsThem) {
    World world;
    ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
        p.emissionRate = 20;
        p.startLifetime = 1;
    });
    Frames(world, 0.5f);
    // The count actually reached is kept, since the comparisons after Stop are exact while the
    // expected 10 is only good to within one.
    const int live = s.particleCount();
    EXPECT_NEAR(live, 10, 1);
    s.Stop();
    EXPECT_FALSE(s.isEmitting());
    EXPECT_TRUE(s.isPlaying());
    Frames(world, 0.3f);
    EXPECT_EQ(s.particleCount(), live);  // none born, none old enough to die
    // Now 1.1 s in: particles born in the first tenth of a second have passed their 1 s, those
    // born later up to 0.5 s have not.
    Frames(world, 0.3f);
    EXPECT_GT(s.particleCount(), 0);
    EXPECT_LT(s.particleCount(), live);  // the oldest are gone
    // At 1.6 s even the last one, born by 0.5 s, is past its lifetime.
    Frames(world, 0.5f);
    EXPECT_EQ(s.particleCount(), 0);
    EXPECT_FALSE(s.isPlaying());

    // Play starts a new cycle; Clear removes the live ones at once and emission goes on.
    s.Play();
    Frames(world, 0.5f);
    EXPECT_GT(s.particleCount(), 0);
    s.Clear();
    EXPECT_EQ(s.particleCount(), 0);
    // Still playing with no particles alive, because emission alone is enough to count as playing.
    EXPECT_TRUE(s.isPlaying());
    Frames(world, 0.5f);
    EXPECT_NEAR(s.particleCount(), 10, 1);
}

TEST(RenderParticles, PlayOnAwakeEnablingAndDisabling) {
    World world;
    // The rate is left alone here, so the 5 expected half a second after Play relies on a default
    // emissionRate of about 10 per second.
    ParticleSystem& idle = MakeSystem(world, [](ParticleSystem& p) { p.playOnAwake = false; });
    Frames(world, 0.5f);
    EXPECT_FALSE(idle.isPlaying());
    EXPECT_EQ(idle.particleCount(), 0);
    idle.Play();
    Frames(world, 0.5f);
    EXPECT_NEAR(idle.particleCount(), 5, 1);

    ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) { p.emissionRate = 10; });
    Frames(world, 0.5f);
    EXPECT_GT(s.particleCount(), 0);
    s.object().SetActive(false);  // disabling stops and clears
    EXPECT_FALSE(s.isPlaying());
    Frames(world, 0.5f);
    s.object().SetActive(true);  // and playOnAwake plays again from the start
    EXPECT_TRUE(s.isEmitting());
    // Read before any frame has run: enabling starts emission, but particles are only born in the
    // step.
    EXPECT_EQ(s.particleCount(), 0);
    Frames(world, 0.5f);
    EXPECT_NEAR(s.particleCount(), 5, 1);
}

TEST(RenderParticles, TheScaledClockDrivesThem) {
    World world;
    ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
        p.emissionRate = 10;
        p.startLifetime = 1;
    });
    Frames(world, 0.5f);
    const int live = s.particleCount();
    // Needs at least one live particle; about five have been born by now.
    const float age = s.particles()[0].age;
    world.time().SetTimeScale(0);
    Frames(world, 3.0f);
    EXPECT_EQ(s.particleCount(), live);
    // Exact equality holds because a stopped clock adds nothing to the age, even over 180 frames.
    EXPECT_EQ(s.particles()[0].age, age);
    world.time().SetTimeScale(2);
    Frames(world, 0.25f);  // half a second of game time
    // 0.5 s before the pause plus 15 frames at double speed make 1 s of game time, so 10 births,
    // and the first is still younger than its 1 s lifetime.
    EXPECT_NEAR(s.particleCount(), 10, 1);
}

TEST(RenderParticles, MotionFollowsTheEmittersAxisSpeedAndGravity) {
    struct Case {
        const char* name;
        vec3 rotation;
        float gravityModifier;
        // Measured from the holder's position. Without gravity its length is 1 m: speed 2 for 0.5
        // s.
        vec3 offsetAfterHalfSecond;
    };
    const Case cases[] = {
        {"up its +Y axis", vec3(0), 0, vec3(0, 1, 0)},
        {"turned onto -X", vec3(0, 0, 90), 0, vec3(-1, 0, 0)},
        {"turned onto +Z", vec3(90, 0, 0), 0, vec3(0, 0, 1)},
        // Falling: 1 m up, less half of g t^2 (the step integrates it to within a few centimetres).
        {"with gravity", vec3(0), 1, vec3(0, 1 - 0.5f * ParticleSystem::kGravity * 0.25f, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        Object& holder = world.CreateObject("Holder");
        holder.transform().SetPosition(vec3(3, 4, 5));
        holder.transform().SetEulerAngles(c.rotation);
        ParticleSystem& s = MakeSystem(
            world,
            [&](ParticleSystem& p) {
                p.emissionRate = 0;
                p.bursts = {{0, 3}};
                p.loop = false;
                p.startSpeed = 2;
                // A zero angle sends all three particles straight along the axis, so one expected
                // offset serves them all.
                p.shapeAngle = 0;
                p.gravityModifier = c.gravityModifier;
            },
            &holder.transform());
        Frames(world, 0.5f);
        ASSERT_EQ(s.particleCount(), 3);
        for (int i = 0; i < 3; ++i) {
            // WorldPosition gives world coordinates in either simulation space, so the check does
            // not depend on which one is the default.
            const vec3 p = s.WorldPosition(s.particles()[i]) - vec3(3, 4, 5);
            // The tolerance covers more than a frame of travel, which at 2 m/s is about 0.033 m.
            EXPECT_NEAR(p.x, c.offsetAfterHalfSecond.x, 0.06f);
            EXPECT_NEAR(p.y, c.offsetAfterHalfSecond.y, 0.06f);
            EXPECT_NEAR(p.z, c.offsetAfterHalfSecond.z, 0.06f);
        }
    }
}

TEST(RenderParticles, ConeSpreadStaysWithinItsAngle) {
    World world;
    ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
        p.emissionRate = 0;
        p.bursts = {{0, 200}};
        p.shapeAngle = 30;
        p.startSpeed = 1;
    });
    // One frame is enough, as a burst at time 0 is born in the first step.
    Frames(world, kDt);
    ASSERT_EQ(s.particleCount(), 200);
    float widest = 0;
    for (int i = 0; i < 200; ++i) {
        const vec3 v = glm::normalize(s.particles()[i].velocity);
        // The emitter is not rotated, so y of the unit velocity is the cosine of its angle from
        // the axis. The clamp keeps a value rounded just above 1 from turning acos into NaN.
        widest = std::max(widest, Degrees(std::acos(std::clamp(v.y, -1.0f, 1.0f))));
    }
    EXPECT_LE(widest, 30.01f);
    EXPECT_GT(widest, 20.0f);  // they spread, not all straight up
}

TEST(RenderParticles, LocalParticlesMoveWithTheirParentWorldOnesStay) {
    World world;
    Object& parent = world.CreateObject("Cart");
    auto still = [](ParticleSystem& p) {
        p.emissionRate = 0;
        p.bursts = {{0, 1}};
        // With no speed of its own, a particle can only be moved by its parent.
        p.startSpeed = 0;
    };
    ParticleSystem& local = MakeSystem(
        world,
        [&](ParticleSystem& p) {
            still(p);
            p.simulationSpace = ParticleSpace::Local;
        },
        &parent.transform(), "LocalEffect");
    ParticleSystem& worldly = MakeSystem(
        world,
        [&](ParticleSystem& p) {
            still(p);
            p.simulationSpace = ParticleSpace::World;
        },
        &parent.transform(), "WorldEffect");
    // Both emitters are placed before the first frame, so the particles are born at (0, 1, 0).
    local.transform().SetLocalPosition(vec3(0, 1, 0));
    worldly.transform().SetLocalPosition(vec3(0, 1, 0));
    Frames(world, 0.1f);
    ASSERT_EQ(local.particleCount(), 1);
    ASSERT_EQ(worldly.particleCount(), 1);

    parent.transform().SetPosition(vec3(5, 0, 0));
    // The quarter turn takes the local offset (0, 1, 0) to (-1, 0, 0), and adding the parent's (5,
    // 0, 0) gives 4.
    parent.transform().SetEulerAngles(vec3(0, 0, 90));  // the emitters now sit at (4, 0, 0)
    Frames(world, 0.1f);
    const vec3 l = local.WorldPosition(local.particles()[0]);
    const vec3 w = worldly.WorldPosition(worldly.particles()[0]);
    EXPECT_NEAR(l.x, 4, 1e-4f);
    EXPECT_NEAR(l.y, 0, 1e-4f);
    EXPECT_NEAR(w.x, 0, 1e-4f);
    EXPECT_NEAR(w.y, 1, 1e-4f);
}

TEST(RenderParticles, RunsRepeatExactly) {
    // Each call has its own World, so the second run can match only if nothing carries over from
    // the first.
    auto positions = [] {
        World world;
        ParticleSystem& s = MakeSystem(world, [](ParticleSystem& p) {
            p.emissionRate = 30;
            p.shapeAngle = 40;
            p.shapeRadius = 0.5f;
        });
        Frames(world, 1.0f);
        std::vector<vec3> out;
        for (int i = 0; i < s.particleCount(); ++i) out.push_back(s.particles()[i].position);
        return out;
    };
    const auto a = positions(), b = positions();
    // Two empty runs would compare equal and prove nothing.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a, b);
}

TEST(RenderParticles, StopActionDisablesOrDestroysTheObjectWhenDone) {
    for (ParticleStopAction action : {ParticleStopAction::Disable, ParticleStopAction::Destroy}) {
        World world;
        ParticleSystem& s = MakeSystem(world, [&](ParticleSystem& p) {
            p.emissionRate = 0;
            p.loop = false;
            p.duration = 0.2f;
            p.bursts = {{0, 3}};
            p.startLifetime = 0.5f;
            p.stopAction = action;
        });
        // The Ref tests false once the object is destroyed, whereas the reference s would dangle,
        // so s is not used after this.
        Ref<Object> object = &s.object();
        // Emission ended at 0.2 s but the particles live until 0.5 s, so the action must not have
        // happened yet. The next check, at 0.7 s, is past both.
        Frames(world, 0.4f);
        ASSERT_TRUE(object);
        EXPECT_TRUE(object->activeSelf());
        Frames(world, 0.3f);
        if (action == ParticleStopAction::Disable) {
            ASSERT_TRUE(object);
            EXPECT_FALSE(object->activeSelf());
        } else {
            EXPECT_FALSE(object);
        }
    }
}

}  // namespace
}  // namespace kw
