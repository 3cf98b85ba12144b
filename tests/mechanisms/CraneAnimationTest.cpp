// The crane's container: its trips between the two stops on the frame clock, the clamp onto a
// stop after an overshoot, and reversals.
#include <gtest/gtest.h>

#include <ostream>

#include "game/mechanisms/CraneAnimation.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::RunFrame;
using test::RunFrames;
using Direction = CraneAnimation::Direction;

struct CraneWorld {
    World world;
    Object& rail = world.CreateObject("Rail");
    Object& box = world.CreateObject("Container", &rail.transform());
    CraneAnimation& crane = box.AddComponent<CraneAnimation>();
    float x() const { return box.transform().localPosition().x; }
};

struct TripCase {
    const char* name;
    float frame;        // seconds per frame
    float startX;       // where the container rests when the trip is ordered
    Direction heading;  // the direction ordered
    int frames;         // frames until it rests exactly on the stop
    float stop;
};
std::ostream& operator<<(std::ostream& os, const TripCase& c) { return os << c.name; }

class CraneTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(CraneTrip, EndsExactlyOnTheStopAndStaysThere) {
    const TripCase& c = GetParam();
    CraneWorld w;
    w.box.transform().SetLocalPosition(vec3(c.startX, 0, 0));
    if (c.heading == Direction::Backward) {
        RunFrame(w.world, c.frame);  // Start: Forward, and a container at 0 rests
        w.crane.Play();
    }
    RunFrames(w.world, c.frames - 1, c.frame);
    EXPECT_NE(w.x(), c.stop);
    RunFrame(w.world, c.frame);
    EXPECT_EQ(w.box.transform().localPosition(), vec3(c.stop, 0, 0));
    RunFrames(w.world, 20, c.frame);
    EXPECT_EQ(w.box.transform().localPosition(), vec3(c.stop, 0, 0));
}

// At 64 frames per second a step is 1/16 unit, so 10.75 units take 172 frames: 2.6875 s, arriving
// exactly. At 50 frames per second a step is 0.08: the 135th passes the stop, the 136th clamps it.
INSTANTIATE_TEST_SUITE_P(Cases, CraneTrip,
                         ::testing::Values(TripCase{"OutIn2_6875s", 1.0f / 64, 0, Direction::Backward, 172, -10.75f},
                                           TripCase{"BackIn2_6875s", 1.0f / 64, -10.75f, Direction::Forward, 172, 0},
                                           TripCase{"OutOvershootClamped", 0.02f, 0, Direction::Backward, 136, -10.75f},
                                           TripCase{"BackOvershootClamped", 0.02f, -10.75f, Direction::Forward, 136, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CraneAnimation, ClampReplacesTheWholeLocalPosition) {
    CraneWorld w;
    w.box.transform().SetLocalPosition(vec3(0.3f, 1, 2));  // beyond the near stop
    RunFrame(w.world, 0.02f);
    EXPECT_EQ(w.box.transform().localPosition(), vec3(0, 0, 0));
}

TEST(CraneAnimation, PlacedBetweenTheStopsTravelsToZeroWhateverTheSceneSaid) {
    CraneWorld w;
    w.crane.direction = Direction::Backward;  // Start sets Forward
    w.box.transform().SetLocalPosition(vec3(-4, 0, 0));
    float lowest = 0;
    for (int i = 0; i < 60; ++i) {
        RunFrame(w.world, 0.02f);
        lowest = std::min(lowest, w.x());
    }
    EXPECT_EQ(w.crane.direction, Direction::Forward);
    EXPECT_EQ(w.x(), 0);
    EXPECT_GE(lowest, -4 + 0.08f - 1e-5f);  // never went the other way
}

TEST(CraneAnimation, TwoQuickReversalsResumeTheFormerDirection) {
    CraneWorld w;
    RunFrame(w.world, 0.02f);
    w.crane.Play();
    RunFrames(w.world, 25, 0.02f);
    float before = w.x();
    EXPECT_NEAR(before, -2, 1e-4f);

    w.crane.Play();  // twice between two frames: no frame sees the other way
    w.crane.Play();
    RunFrame(w.world, 0.02f);
    EXPECT_NEAR(w.x(), before - 0.08f, 1e-5f);

    w.crane.Play();  // one frame apart: one step back, then on as before
    RunFrame(w.world, 0.02f);
    EXPECT_NEAR(w.x(), before, 1e-5f);
    w.crane.Play();
    RunFrames(w.world, 2, 0.02f);
    EXPECT_EQ(w.crane.direction, Direction::Backward);
    EXPECT_NEAR(w.x(), before - 0.16f, 1e-5f);
}

TEST(CraneAnimation, ReversalMidTripTurnsBackOnTheNextFrame) {
    CraneWorld w;
    RunFrame(w.world, 0.02f);
    w.crane.Play();
    RunFrames(w.world, 50, 0.02f);  // 4 units out
    w.crane.Play();
    RunFrames(w.world, 49, 0.02f);
    EXPECT_NEAR(w.x(), -0.08f, 1e-4f);
    RunFrames(w.world, 2, 0.02f);
    EXPECT_EQ(w.x(), 0);
}

}  // namespace
}  // namespace kw
