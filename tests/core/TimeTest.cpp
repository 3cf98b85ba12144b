// The world's clocks: fixed steps owed per frame, the scaled and real clocks, and fixed-step time.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::RunFrame;

// Drives the Time clock directly with made-up frame lengths and compares the fixed steps it owes.
// The parameterized cases replay a few frames on one clock, so time left over from one frame
// counts towards the next. Later tests check pace over a long run, the scaled clock against the
// real one, and what a behaviour reads from the world's clock inside a frame.
struct StepCase {
    const char* name;
    float frameTime, timeScale;
    std::vector<int> steps;  // owed by each frame in turn
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.name; }

class TimeSteps : public testing::TestWithParam<StepCase> {};

TEST_P(TimeSteps, OwedPerFrame) {
    const StepCase& c = GetParam();
    Time time;
    time.SetTimeScale(c.timeScale);
    std::vector<int> steps;
    // One clock serves the whole case, since the remainder matters: at 0.05 s a frame, two steps
    // of 0.02 leave 0.01, so the next frame has 0.06 and owes three.
    for (size_t i = 0; i < c.steps.size(); ++i) steps.push_back(time.BeginFrame(c.frameTime));
    EXPECT_EQ(steps, c.steps);
}

// The cap applies after scaling: 0.25 s at double speed is 0.5 s, cut to 0.3333. That gives 16
// steps with 0.0133 carried, then 17 from 0.3467.
INSTANTIATE_TEST_SUITE_P(
    CoreTime, TimeSteps,
    testing::Values(StepCase{"OnePerFrame", 0.02f, 1, {1, 1, 1, 1}}, StepCase{"HalfFrames", 0.01f, 1, {0, 1, 0, 1}},
                    StepCase{"Uneven", 0.05f, 1, {2, 3, 2, 3}}, StepCase{"Paused", 0.02f, 0, {0, 0, 0}},
                    StepCase{"SlowMotion", 0.02f, 0.5f, {0, 1, 0, 1}}, StepCase{"FastForward", 0.02f, 2, {2, 2, 2}},
                    // A long frame owes at most a third of a second of steps; the rest is dropped.
                    StepCase{"Hitch", 2.0f, 1, {16, 17}}, StepCase{"FastForwardHitch", 0.25f, 2, {16, 17}},
                    StepCase{"NegativeFrame", -1.0f, 1, {0, 0}}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST(CoreTime, FixedStepsKeepPaceOverALongRun) {
    for (float frame : {0.02f, 1.0f / 60, 1.0f / 30, 1.0f / 144}) {
        Time time;
        int64_t steps = 0;
        const int frames = int(std::lround(100.0 / frame));  // a hundred seconds
        for (int i = 0; i < frames; ++i) steps += time.BeginFrame(frame);
        // One step of slack, because float rounding may leave the last of the 5000 steps just
        // short of due.
        EXPECT_NEAR(double(steps), 100.0 / 0.02, 1.0) << "at " << 1 / frame << " frames a second";
    }
}

TEST(CoreTime, ScaledAndRealClocks) {
    Time time;
    time.BeginFrame(0.5f);
    time.SetTimeScale(0);
    time.BeginFrame(0.5f);
    time.SetTimeScale(-3);
    EXPECT_EQ(time.timeScale(), 0) << "no negative time";
    time.SetTimeScale(2);
    time.BeginFrame(0.1f);
    EXPECT_EQ(time.frameCount(), 3);
    // The real clock ignores both the cap and the scale: 0.5 + 0.5 + 0.1.
    EXPECT_NEAR(time.unscaledTime(), 1.1, 1e-6);
    EXPECT_NEAR(time.time(), 0.3333f + 0.2f, 1e-6);  // the first frame was capped, the second paused
    EXPECT_FLOAT_EQ(time.deltaTime(), 0.2f);
    EXPECT_FLOAT_EQ(time.unscaledDeltaTime(), 0.1f);
}

// Reads the clocks from inside the frame's callbacks.
class ClockReader : public Behaviour {
public:
    KW_COMPONENT(ClockReader, Behaviour)
    std::vector<float> fixedDeltas, updateDeltas;
    std::vector<double> fixedTimes, updateTimes;
    void FixedUpdate() override {
        fixedDeltas.push_back(world().time().deltaTime());
        fixedTimes.push_back(world().time().time());
    }
    void Update() override {
        updateDeltas.push_back(world().time().deltaTime());
        updateTimes.push_back(world().time().time());
    }
};

TEST(CoreTime, InsideAFixedStepTheClockReadsTheStep) {
    World world;
    ClockReader& r = world.CreateObject("Reader").AddComponent<ClockReader>();
    RunFrame(world, 0.05f);  // two steps, 0.01 s carried
    RunFrame(world, 0.05f);  // three steps
    ASSERT_EQ(r.fixedDeltas.size(), 5u);
    for (float d : r.fixedDeltas) EXPECT_FLOAT_EQ(d, 0.02f);
    // A step reads the time at its own end, so the first sees 0.02 and the fifth 0.10.
    for (size_t i = 0; i < r.fixedTimes.size(); ++i) EXPECT_NEAR(r.fixedTimes[i], 0.02 * double(i + 1), 1e-6);
    EXPECT_EQ(r.updateDeltas, (std::vector<float>{0.05f, 0.05f}));
    EXPECT_NEAR(r.updateTimes[1], 0.1, 1e-6);
    EXPECT_FALSE(world.time().inFixedStep());
    EXPECT_EQ(world.time().fixedStepCount(), 5);
}

}  // namespace
}  // namespace kw
