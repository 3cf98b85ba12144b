// The pole trap: the pole's rest and rise on game time, the shot cycle and its sound on real time.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/hazards/ObstacleOpenCloseAuto.h"
#include "tests/hazards/TimedHazardWorld.h"

namespace kw {
namespace {

using test::TimedHazardWorld;

// What a frame left behind, by the real seconds since the trap's first frame (its start).
struct Sample {
    float elapsed;
    float y;
    bool open;
    bool sounding;
};

struct PoleTrap {
    TimedHazardWorld w;
    Object& trap = w.world.CreateObject("Trap");
    Object& pole = w.world.CreateObject("Pole", &trap.transform());
    ObstacleOpenCloseAuto& auto_ = trap.AddComponent<ObstacleOpenCloseAuto>();
    std::vector<Sample> trace;  // one sample per frame from the start on
    double started = 0;

    explicit PoleTrap(float startY) {
        trap.transform().SetPosition(vec3(4, 0, 7));
        pole.transform().SetLocalPosition(vec3(0, startY, 0));
        auto_.pole = pole.transform();
        w.Frame();  // the start
        started = w.realTime();
        Keep();
    }
    float y() const { return pole.transform().localPosition().y; }
    void Keep() {
        trace.push_back(
            {float(w.realTime() - started), y(), auto_.open, auto_.audioSource && auto_.audioSource->isPlaying()});
    }
    void Run(float seconds) {
        for (int i = 0, n = int(std::lround(seconds / TimedHazardWorld::kFrame)); i < n; ++i) {
            w.Frame();
            Keep();
        }
    }
    // The sample nearest `elapsed`.
    const Sample& At(float elapsed) const {
        size_t i = size_t(std::lround(elapsed / TimedHazardWorld::kFrame));
        EXPECT_LT(i, trace.size());
        return trace[std::min(i, trace.size() - 1)];
    }
    // The first sample from `from` on whose pole stands higher than in the sample before.
    float FirstRise(float from = 0) const {
        for (size_t i = 1; i < trace.size(); ++i)
            if (trace[i].elapsed >= from && trace[i].y > trace[i - 1].y + 1e-5f) return trace[i].elapsed;
        return -1;
    }
    // The first sample from `from` on with the trap sound audible.
    float FirstSound(float from = 0) const {
        for (const Sample& s : trace)
            if (s.elapsed >= from && s.sounding) return s.elapsed;
        return -1;
    }
};

constexpr float kStep = 0.2f;  // 10 units per second over one 0.02 s frame
constexpr float kTol = 1e-3f;

TEST(ObstacleOpenCloseAuto, APoleAtZeroSinksInHalfASecondAndRisesOnTheFirstShotAtThreeSeconds) {
    PoleTrap p(0);
    p.Run(7.2f);
    EXPECT_NEAR(p.At(0.24f).y, -2.4f - kStep, kTol);  // 10 units per second, from its first frame
    EXPECT_GT(p.At(0.46f).y, -5);                     // still sinking just before half a second
    for (float t : {0.5f, 1.0f, 2.0f, 2.98f}) {
        EXPECT_LE(p.At(t).y, -5 + kTol) << t;
        EXPECT_GE(p.At(t).y, -5 - kStep - kTol) << t;  // at rest at -5 or just below
    }
    EXPECT_NEAR(p.FirstRise(), 3.0f, 0.021f);
    EXPECT_NEAR(p.FirstSound(), 3.0f, 0.021f);  // one frame of game time after the shot
    EXPECT_FALSE(p.At(2.9f).sounding);
    // Up to 0 in about half a second, then down again.
    float top = -10;
    for (const Sample& s : p.trace) top = std::max(top, s.y);
    EXPECT_GE(top, -kTol);
    EXPECT_LE(top, kStep + kTol);
    EXPECT_NEAR(p.At(3.52f).y, 0, kStep + kTol);
    EXPECT_LE(p.At(4.1f).y, -5 + kTol);
    // The next shot: 3 s plus about a frame after the last.
    EXPECT_NEAR(p.FirstRise(4) - p.FirstRise(), 3.0f + TimedHazardWorld::kFrame, 0.001f);
    EXPECT_NEAR(p.FirstSound(4) - p.FirstSound(), 3.0f + TimedHazardWorld::kFrame, 0.001f);
}

TEST(ObstacleOpenCloseAuto, APoleStillSinkingWhenTheShotComesRisesFromWhereItIs) {
    PoleTrap p(27);  // still 2 units above its rest when the first shot comes
    p.Run(3.6f);
    const float rise = p.FirstRise();
    EXPECT_NEAR(rise, 3.0f, 0.021f);
    const float turnedAt = p.At(rise - TimedHazardWorld::kFrame).y;
    EXPECT_GT(turnedAt, -5 + 1);  // it had not come to rest
    EXPECT_NEAR(p.At(rise).y, turnedAt + kStep, kTol);
    EXPECT_NEAR(p.At(rise + 0.2f).y, turnedAt + 11 * kStep, kTol);
}

TEST(ObstacleOpenCloseAuto, WhileThePauseLastsTheShotsGoOnAndThePoleStaysStill) {
    PoleTrap p(0);
    p.Run(1);
    const float rest = p.y();
    p.w.SetTimeScale(0);
    p.Run(5.5f);
    for (const Sample& s : p.trace) {
        if (s.elapsed > 1) {
            ASSERT_EQ(s.y, rest) << s.elapsed;
        }
    }
    EXPECT_FALSE(p.At(2.9f).open);
    EXPECT_TRUE(p.At(3.1f).open);  // the real-time timer went on: the rise waits for game time
    EXPECT_TRUE(p.At(6.4f).open);
    EXPECT_NEAR(p.FirstSound(), 3.0f, 0.021f);
    EXPECT_NEAR(p.FirstSound(3.5f), 6.0f, 0.041f);  // and the next shot too

    p.w.SetTimeScale(1);
    p.Run(0.1f);
    EXPECT_NEAR(p.y(), rest + 5 * kStep, kTol);
}

TEST(ObstacleOpenCloseAuto, BuildsItsSoundSourceOnItsOwnObjectFromTheTrapClip) {
    PoleTrap p(0);
    p.w.Frame();
    ASSERT_TRUE(p.auto_.audioSource);
    const AudioSource& a = *p.auto_.audioSource;
    EXPECT_EQ(&a.object(), &p.trap);
    EXPECT_EQ(a.clip.get(), p.w.manager->trapClip.get());
    EXPECT_EQ(a.outputAudioMixerGroup.get(), p.w.manager->sfxGroup.get());
    EXPECT_FALSE(a.playOnAwake);
    EXPECT_FALSE(a.loop);
    EXPECT_FLOAT_EQ(a.volume, 1);
    EXPECT_FLOAT_EQ(a.spatialBlend, 1);
}

}  // namespace
}  // namespace kw
