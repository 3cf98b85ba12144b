// The two winds: how fast they sweep on which clock, their pauses at the ends, and what is on
// (effect, sound, collider) while they sweep and while they wait.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "game/common/GameManager.h"
#include "game/mechanisms/Tornado.h"
#include "game/mechanisms/Tornado2.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;

// A track with a wind object on it: a box collider on the wind, its effect on a child.
template <class T>
struct WindWorld {
    LogCapture log;
    World world;
    Object& holder = world.CreateObject("GameManager");
    Object& track = world.CreateObject("Track");
    Object& wind = world.CreateObject("Wind", &track.transform());
    Object& swirl = world.CreateObject("Swirl", &wind.transform());
    BoxCollider& collider = wind.AddComponent<BoxCollider>();
    ParticleSystem& effect = swirl.AddComponent<ParticleSystem>();
    Object& device = world.CreateObject("Tornado");
    T& tornado = device.AddComponent<T>();
    GameManager* manager = nullptr;

    WindWorld() {
        holder.SetActive(false);  // its records only
        manager = &holder.AddComponent<GameManager>();
        manager->windClip = Asset<AudioClip>(AudioClip::Create("wind", std::vector<float>(800, 0.1f), 1, 8000), "wind");
        GameManager::manager = manager;
        effect.playOnAwake = false;
        wind.transform().SetLocalPosition(vec3(-2, 0, 0));  // put back to 0 at start
        tornado.wind = wind;
    }
    ~WindWorld() { GameManager::manager = nullptr; }
    float x() const { return wind.transform().localPosition().x; }
    AudioSource* sound() const { return wind.GetComponent<AudioSource>(); }
};

struct SweepCase {
    const char* name;
    float frame;  // seconds per frame
    float step;   // physics step length
    float unitsPerSecond;
};
std::ostream& operator<<(std::ostream& os, const SweepCase& c) { return os << c.name; }

class TornadoSweep : public ::testing::TestWithParam<SweepCase> {};

// The wind moves by one physics step length per frame, so its speed follows the frame rate.
TEST_P(TornadoSweep, MovesOnePhysicsStepLengthPerFrame) {
    const SweepCase& c = GetParam();
    WindWorld<Tornado> w;
    w.world.time().SetFixedDeltaTime(c.step);
    int frames = int(1 / c.frame + 0.5f);
    RunFrames(w.world, frames, c.frame);
    EXPECT_NEAR(w.x(), -c.unitsPerSecond, 1e-4f);
    EXPECT_NEAR(w.world.time().time(), 1, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, TornadoSweep,
                         ::testing::Values(SweepCase{"At60fpsAndStep0_02", 1.0f / 60, 0.02f, 1.2f},
                                           SweepCase{"At30fpsAndStep0_02", 1.0f / 30, 0.02f, 0.6f},
                                           SweepCase{"At50fpsAndStep0_01", 0.02f, 0.01f, 0.5f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Tornado, SetsUpTheWindAtTheOriginWithASilentLoopingSound) {
    WindWorld<Tornado> w;
    RunFrame(w.world, 1.0f / 60);
    EXPECT_EQ(w.tornado.windT.Get(), &w.wind.transform());
    EXPECT_EQ(w.tornado.windP.Get(), &w.effect);
    EXPECT_EQ(w.tornado.collider.Get(), &w.collider);
    EXPECT_TRUE(w.effect.isEmitting());
    EXPECT_TRUE(w.tornado.play);
    EXPECT_NEAR(w.x(), -0.02f, 1e-6f);  // from 0, one step
    AudioSource* s = w.sound();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(w.tornado.audioSource.Get(), s);
    EXPECT_EQ(s->clip.get(), w.manager->windClip.get());
    EXPECT_FLOAT_EQ(s->volume, 0.2f);
    EXPECT_FLOAT_EQ(s->pitch, 0.3f);
    EXPECT_FLOAT_EQ(s->spatialBlend, 1);
    EXPECT_TRUE(s->loop);
    EXPECT_FALSE(s->playOnAwake);
    EXPECT_FALSE(s->isPlaying());
}

// Two whole cycles at 60 frames per second: the first sweep silent, then the sound, the effect and
// the collider on exactly while the wind sweeps; each pause lasts WaitTime; each end is passed by
// at most one step.
TEST(Tornado, WindIsOnExactlyWhileItSweepsAfterASilentFirstSweep) {
    WindWorld<Tornado> w;
    const float dt = 1.0f / 60, step = 0.02f;
    int pauses = 0;
    bool wasPlaying = true;
    double pauseBegan = 0;
    float lowest = 0, highest = -10;
    for (int i = 0; i < 60 * 40 && pauses < 4; ++i) {
        RunFrame(w.world, dt);
        bool play = w.tornado.play;
        lowest = std::min(lowest, w.x());
        if (pauses >= 1) highest = std::max(highest, w.x());
        if (wasPlaying && !play) {
            ++pauses;
            pauseBegan = w.world.time().time();
        } else if (!wasPlaying && play) {
            EXPECT_NEAR(w.world.time().time() - pauseBegan, 3, dt + 1e-4f) << "pause " << pauses;
        }
        wasPlaying = play;
        if (pauses == 0)
            EXPECT_FALSE(w.sound()->isPlaying()) << "frame " << i;
        else
            EXPECT_EQ(w.sound()->isPlaying(), play) << "frame " << i;
        EXPECT_EQ(w.effect.isEmitting(), play) << "frame " << i;
        EXPECT_EQ(w.collider.enabled(), play) << "frame " << i;
        EXPECT_EQ(w.tornado.reverse, pauses % 2 == 1) << "frame " << i;
    }
    EXPECT_EQ(pauses, 4);
    EXPECT_GE(lowest, -5 - step - 1e-4f);
    EXPECT_LT(lowest, -5 + 1e-4f);
    EXPECT_LE(highest, step + 1e-4f);
    EXPECT_GT(highest, -1e-4f);
}

TEST(Tornado, StandsStillWhileTheGameIsPaused) {
    WindWorld<Tornado> w;
    RunFrames(w.world, 30, 1.0f / 60);
    float x = w.x();
    w.world.time().SetTimeScale(0);
    RunFrames(w.world, 30, 1.0f / 60);
    EXPECT_EQ(w.x(), x);
    w.world.time().SetTimeScale(1);
    RunFrame(w.world, 1.0f / 60);
    EXPECT_NEAR(w.x(), x - 0.02f, 1e-5f);
}

// At 64 frames per second a step is 1/64 unit, so the 320th frame lands exactly on -5.
TEST(Tornado2, SweepsFiveSecondsThenWaitsThreeWithTheWindStillBlowing) {
    WindWorld<Tornado2> w;
    const float dt = 1.0f / 64;
    RunFrames(w.world, 320, dt);
    EXPECT_EQ(w.x(), -5);
    EXPECT_DOUBLE_EQ(w.world.time().time(), 5);
    EXPECT_TRUE(w.tornado.play);
    RunFrame(w.world, dt);  // the end test sees -5: the pause begins, nothing moves
    EXPECT_FALSE(w.tornado.play);
    EXPECT_EQ(w.tornado.dir, -1);
    double began = w.world.time().time();
    while (!w.tornado.play && w.world.time().time() < 20) {
        EXPECT_EQ(w.x(), -5);
        EXPECT_TRUE(w.effect.isEmitting());
        EXPECT_TRUE(w.sound()->isPlaying());
        RunFrame(w.world, dt);
    }
    EXPECT_NEAR(w.world.time().time() - began, 3, dt + 1e-6);
    EXPECT_TRUE(w.collider.enabled());
    RunFrames(w.world, 320, dt);  // back: the pause ended after this frame's update
    EXPECT_EQ(w.x(), 0);
    EXPECT_TRUE(w.tornado.play);
    RunFrame(w.world, dt);
    EXPECT_FALSE(w.tornado.play);
    EXPECT_EQ(w.tornado.dir, 1);
}

TEST(Tornado2, SetsUpALoopingSoundPlayingAtOnce) {
    WindWorld<Tornado2> w;
    RunFrame(w.world, 0.02f);
    AudioSource* s = w.sound();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_TRUE(s->loop);
    EXPECT_FLOAT_EQ(s->volume, 0.2f);
    EXPECT_FLOAT_EQ(s->pitch, 0.3f);
    EXPECT_FLOAT_EQ(s->spatialBlend, 1);
    EXPECT_EQ(s->clip.get(), w.manager->windClip.get());
    EXPECT_EQ(w.tornado.windP.Get(), &w.effect);
    EXPECT_TRUE(w.effect.isEmitting());
    EXPECT_NEAR(w.x(), -0.02f, 1e-6f);
}

TEST(Tornado2, OvershootsAnEndByAtMostOneStep) {
    WindWorld<Tornado2> w;
    w.tornado.Speed = 0.7f;  // steps of 0.014: no frame lands on -5
    float lowest = 0;
    while (w.tornado.play || w.world.time().time() < 1) {
        RunFrame(w.world, 0.02f);
        lowest = std::min(lowest, w.x());
    }
    EXPECT_LT(lowest, -5);
    EXPECT_GE(lowest, -5 - 0.014f - 1e-5f);
}

template <class T>
void MissingWindIsReportedOnce() {
    WindWorld<T> w;
    w.tornado.wind = nullptr;
    RunFrames(w.world, 5, 0.02f);
    EXPECT_TRUE(w.log.HasError({T::kTypeName, "/Tornado", "wind is not set"}));
    EXPECT_EQ(w.log.errors().size(), 1u);
    EXPECT_EQ(w.x(), -2);
    EXPECT_EQ(w.sound(), nullptr);
}

TEST(Tornado, MissingWindIsReportedOnceAndNothingMoves) { MissingWindIsReportedOnce<Tornado>(); }
TEST(Tornado2, MissingWindIsReportedOnceAndNothingMoves) { MissingWindIsReportedOnce<Tornado2>(); }

TEST(Tornado, WindWithoutEffectOrColliderIsReportedAndStillSweeps) {
    WindWorld<Tornado> w;
    w.world.Destroy(w.swirl);
    w.world.Destroy(w.collider);
    RunFrames(w.world, 300, 1.0f / 60);  // past the far end
    EXPECT_TRUE(w.log.HasError({"Tornado", "windP is not set"}));
    EXPECT_TRUE(w.log.HasError({"Tornado", "collider is not set"}));
    EXPECT_EQ(w.log.errors().size(), 2u);
    EXPECT_FALSE(w.tornado.play);
    EXPECT_TRUE(w.tornado.reverse);
}

}  // namespace
}  // namespace kw
