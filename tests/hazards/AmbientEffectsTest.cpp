// Drifting clouds and player-triggered particles.
#include <gtest/gtest.h>

#include "engine/physics/Rigidbody.h"
#include "game/hazards/Cloud.h"
#include "game/hazards/TriggerPlayParticles.h"
#include "tests/hazards/TimedHazardWorld.h"

namespace kw {
namespace {

using test::TimedHazardWorld;

// Checks that a cloud waits for a running game, drifts on game time and then removes itself, and
// that a trigger volume stops its particle effects at start and plays them when the player enters.
// The cloud tests change the time scale between runs and watch a Ref that turns empty once the
// object is gone. The particle test moves a tagged body in and out of the volume and looks at the
// effects after each move.
struct CloudCase {
    const char* name;
    float pausedFor;  // real seconds at time scale 0 after the cloud is made
    float timeScale;  // then
};

class Clouds : public ::testing::TestWithParam<CloudCase> {};

TEST_P(Clouds, WaitForARunningGameThenDriftForTenSecondsOfGameTime) {
    const CloudCase& c = GetParam();
    TimedHazardWorld w;
    w.SetTimeScale(0);
    Object& cloud = w.world.CreateObject("Cloud");
    cloud.transform().SetPosition(vec3(5, 20, 5));
    Cloud& drift = cloud.AddComponent<Cloud>();
    Ref<Object> alive = cloud;
    w.RunFor(c.pausedFor);
    EXPECT_FALSE(drift.start);
    EXPECT_EQ(cloud.transform().position(), vec3(5, 20, 5));

    w.SetTimeScale(c.timeScale);
    w.Frame();
    ASSERT_TRUE(drift.start);
    const double from = w.world.time().frameTime();
    double gone = -1;
    vec3 last = cloud.transform().position();
    // The limit of 5000 frames lets a cloud that never goes fail the assertion below instead of
    // hanging the run.
    for (int i = 0; i < 5000 && alive; ++i) {
        // Taken before the frame, because the frame may destroy the cloud and its transform could
        // not be read afterwards.
        last = cloud.transform().position();
        w.Frame();
        if (!alive) gone = w.world.time().frameTime();
    }
    ASSERT_FALSE(alive);
    // The end can only be seen at a frame's edge, so one frame of slack is allowed. It scales with
    // the game's speed: 0.0105 s at half speed.
    EXPECT_NEAR(gone - from, Cloud::kLifetime, 0.021 * c.timeScale + 1e-4);
    // (-1, 0, 1) units per second of game time, in world space.
    EXPECT_NEAR(glm::distance(last, vec3(5, 20, 5) + vec3(-1, 0, 1) * float(gone - from)), 0, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Starts, Clouds,
                         ::testing::Values(CloudCase{"MadeDuringAPause", 2, 1}, CloudCase{"MadeWhilePlaying", 0, 1},
                                           CloudCase{"SlowedGame", 1, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CloudsPaused, DuringTheDriftAPauseHoldsItAndItsClock) {
    TimedHazardWorld w;
    Object& cloud = w.world.CreateObject("Cloud");
    cloud.AddComponent<Cloud>().dir = vec3(2, 0, 0);
    Ref<Object> alive = cloud;
    w.RunFor(5);
    const vec3 at = cloud.transform().position();
    w.SetTimeScale(0);
    // Thirty real seconds are far more than the cloud's lifetime, so a clock that ran on real time
    // would end it here. The 5 s before and 5.1 s after add up to just over ten.
    w.RunFor(30);
    EXPECT_TRUE(alive);
    EXPECT_EQ(cloud.transform().position(), at);
    w.SetTimeScale(1);
    w.RunFor(5.1f);
    EXPECT_FALSE(alive);
}

struct TouchCase {
    const char* name;
    const char* tag;
    bool plays;
};

class PlayerParticles : public ::testing::TestWithParam<TouchCase> {};

TEST_P(PlayerParticles, StopAtStartAndPlayOnEachPlayerEntry) {
    TimedHazardWorld w;
    Object& zone = w.s.Trigger("Zone", vec3(0, 1, 0), vec3(2, 2, 2));
    ParticleSystem& own = TimedHazardWorld::Effect(zone, 0.2f);
    // "Sparks" has no effect of its own, so finding two systems shows that the search goes below
    // the direct children.
    Object& child = w.world.CreateObject("Sparks", &zone.transform());
    ParticleSystem& below = TimedHazardWorld::Effect(w.world.CreateObject("Deep", &child.transform()), 0.2f);
    own.Play();  // playing before the first frame, as a playOnAwake effect would
    below.Play();
    auto& trigger = zone.AddComponent<TriggerPlayParticles>();
    Object& walker = w.s.Box("Walker", vec3(10, 1, 0), vec3(0.5f));
    walker.AddComponent<Rigidbody>().isKinematic = true;
    walker.SetTag(GetParam().tag);
    w.Frame();
    ASSERT_EQ(trigger.particleSystems.size(), 2u);
    EXPECT_FALSE(own.isEmitting());
    EXPECT_FALSE(below.isEmitting());
    // The second entry shows that the effects play again after a finished cycle, not just once.
    for (int entry = 0; entry < 2; ++entry) {
        walker.transform().SetPosition(vec3(0, 1, 0));
        w.Frame();
        EXPECT_EQ(own.isEmitting(), GetParam().plays) << entry;
        EXPECT_EQ(below.isEmitting(), GetParam().plays) << entry;
        walker.transform().SetPosition(vec3(10, 1, 0));
        w.RunFor(0.5f);  // out again; the effects have played their cycle
        EXPECT_FALSE(own.isEmitting());
    }
}

INSTANTIATE_TEST_SUITE_P(Tags, PlayerParticles,
                         ::testing::Values(TouchCase{"Player", "Player", true},
                                           TouchCase{"Untagged", "Untagged", false}, TouchCase{"Key", "Key", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
