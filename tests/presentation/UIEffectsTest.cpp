// The idle effects of screen elements: their formulas on the game clock, the spin on the real one,
// and the start that clears the world rotation once.
#include <cmath>
#include <numbers>

#include "game/presentation/UIMyEffect.h"
#include "game/presentation/UIShakeEffect.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

// Runs the effects frame by frame and compares the element's local transform with the formula
// worked out again from the clock. Each test builds a dormant element, adds an effect, sets its
// fields and only then activates the object, so that the start sees the final settings. Position,
// scale and rocking depend on the scaled game time and stop when the time scale is zero, while the
// spin of UIMyEffect goes on. Tolerances absorb float rounding; exact comparisons mark values that
// must come through untouched.
constexpr float kEps = 1e-4f;

// Degrees in (-180, 180].
float Signed(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }

class UIEffectsTest : public FlowWorld {
protected:
    // An element at local (3, 2, 1) below a turned parent, its effect not yet started.
    Object& Element() {
        // The parent's turn of 30 degrees keeps local and world rotation apart, so a test can tell
        // which of the two an effect has written.
        Object& parent = world.CreateObject("Panel");
        parent.transform().SetEulerAngles({0, 30, 0});
        // Stays inactive until the test calls SetActive(true), which leaves room to set the
        // effect's fields before it starts.
        Object& o = Dormant("Title", &parent.transform());
        o.transform().SetLocalPosition({3, 2, 1});
        o.transform().SetLocalEulerAngles({10, 0, 0});
        o.transform().SetLocalScale({2, 2, 3});
        return o;
    }
    float Now() const { return float(ScaledNow()); }
};

struct BobCase {
    float posRes, posSpeed;
};

class UIMyEffectBob : public UIEffectsTest, public ::testing::WithParamInterface<BobCase> {};

TEST_P(UIMyEffectBob, HeightIsTheStartHeightPlusASine) {
    Object& o = Element();
    UIMyEffect& e = o.AddComponent<UIMyEffect>();
    e.usePosition = true;
    e.posRes = GetParam().posRes;
    e.posSpeed = GetParam().posSpeed;
    o.SetActive(true);
    for (int i = 0; i < 200; ++i) {
        // The frame runs before Now() is read, so the expected value uses the same game time as
        // the effect did.
        Frame();
        const vec3 p = o.transform().localPosition();
        ASSERT_NEAR(p.y, 2 + std::sin(Now() * e.posSpeed) * e.posRes, kEps) << "frame " << i;
        ASSERT_EQ(p.x, 3);
        ASSERT_EQ(p.z, 1);
    }
    // The base height is still the 2 of the element's start after 200 frames. Taking it anew from
    // the moving element would add each offset to the last and let the bob drift.
    EXPECT_EQ(e.firstPos, 2);
}

INSTANTIATE_TEST_SUITE_P(Settings, UIMyEffectBob,
                         ::testing::Values(BobCase{0.25f, 0.25f}, BobCase{0.5f, 2.0f}, BobCase{3.0f, 7.5f}));

struct PulseCase {
    const char* name;
    bool scaleClampZero;
    float scaleRes;
};

class UIMyEffectPulse : public UIEffectsTest, public ::testing::WithParamInterface<PulseCase> {};

TEST_P(UIMyEffectPulse, ScaleFollowsTheSineOfTheGameTime) {
    Object& o = Element();
    UIMyEffect& e = o.AddComponent<UIMyEffect>();
    e.useScale = true;
    e.scaleRes = GetParam().scaleRes;
    e.scaleClampZero = GetParam().scaleClampZero;
    o.SetActive(true);
    float lowest = 10, highest = -10;
    for (int i = 0; i < 400; ++i) {  // 8 s: more than a whole period
        Frame();
        const float s = std::sin(Now()), r = e.scaleRes;
        const vec3 scale = o.transform().localScale();
        // Clamped, the pulse is lifted by r so that it never drops below 1: with r = 0.25 it runs
        // from 1 to 1.5, and all three axes follow. Unclamped it runs from 0.75 to 1.25 on x and y
        // only. Neither is multiplied by the element's own scale of (2, 2, 3), which is replaced.
        if (e.scaleClampZero) {
            ASSERT_NEAR(scale.x, 1 + (r + s * r), kEps);
            ASSERT_EQ(scale.y, scale.x);
            ASSERT_EQ(scale.z, scale.x);
        } else {
            ASSERT_NEAR(scale.x, 1 + r * s, kEps);
            ASSERT_EQ(scale.y, scale.x);
            ASSERT_EQ(scale.z, 1.0f) << "the depth is left at exactly 1";
        }
        lowest = std::min(lowest, scale.x);
        highest = std::max(highest, scale.x);
    }
    const float r = e.scaleRes;
    // The 8 seconds cover more than one period of about 6.28 seconds, so both extremes are passed.
    // The tolerance is wider here because a frame rarely falls exactly on a peak.
    EXPECT_NEAR(lowest, e.scaleClampZero ? 1 : 1 - r, 1e-3f);
    EXPECT_NEAR(highest, e.scaleClampZero ? 1 + 2 * r : 1 + r, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Settings, UIMyEffectPulse,
                         ::testing::Values(PulseCase{"Both", false, 0.25f}, PulseCase{"Upward", true, 0.25f},
                                           PulseCase{"WideUpward", true, 0.6f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(UIEffectsTest, RockSwingsAboutAThousandthOfTheAmountOverPiEachWay) {
    Object& o = Element();
    UIMyEffect& e = o.AddComponent<UIMyEffect>();
    e.useShake = true;
    o.SetActive(true);
    float lowest = 10, highest = -10;
    for (int i = 0; i < 400; ++i) {
        Frame();
        const vec3 angles = o.transform().localEulerAngles();
        // Euler angles may be read back as 0 to 360, where a swing to -0.1 shows as 359.9; Signed
        // brings it back beside zero before comparing.
        ASSERT_NEAR(Signed(angles.z), std::cos(Now()) / std::numbers::pi_v<float> * 0.5f, kEps);
        ASSERT_NEAR(Signed(angles.x), 0, kEps) << "about the view axis only";
        // A world rotation of zero would leave a local y of -30 under the turned parent. Zero here
        // means that the rocking sets the local angles.
        ASSERT_NEAR(Signed(angles.y), 0, kEps);
        lowest = std::min(lowest, Signed(angles.z));
        highest = std::max(highest, Signed(angles.z));
    }
    const float limit = 1 / (2 * std::numbers::pi_v<float>);  // about 0.16 degrees
    EXPECT_NEAR(highest, limit, 1e-3f);
    EXPECT_NEAR(lowest, -limit, 1e-3f);
}

TEST_F(UIEffectsTest, WhilePausedOnlyTheSpinGoesOn) {
    Object& o = Element();
    UIMyEffect& e = o.AddComponent<UIMyEffect>();
    e.usePosition = e.useScale = e.useRotate = true;
    e.posSpeed = 3;
    e.rotateSpeed = 90;
    o.SetActive(true);
    Frames(10);
    world.time().SetTimeScale(0);
    // One frame passes with the clock already stopped before the reference values are taken, so
    // the later comparison covers paused frames alone.
    Frame();
    const vec3 position = o.transform().localPosition(), scale = o.transform().localScale();
    const float spin = o.transform().localEulerAngles().z;
    Frames(25);  // half a real second
    EXPECT_EQ(o.transform().localPosition(), position) << "the bob stops with the game clock";
    EXPECT_EQ(o.transform().localScale(), scale) << "so does the pulse";
    // 25 frames of 0.02 seconds at 90 degrees a second make 45 degrees. The total stays far below
    // 360, so no wrapping has to be handled.
    EXPECT_NEAR(o.transform().localEulerAngles().z, spin + 45, 1e-2f) << "the spin runs on real time";
}

TEST_F(UIEffectsTest, SpinAddsAlongTheWeightedAxes) {
    Object& o = Element();
    UIMyEffect& e = o.AddComponent<UIMyEffect>();
    e.useRotate = true;
    e.rotateSpeed = 40;
    e.rotateDirection = {0, 0, -0.5f};
    o.SetActive(true);
    Frames(50);  // one second
    // The speed is multiplied by the axis weight: 40 * -0.5 is -20 degrees a second, for one
    // second.
    EXPECT_NEAR(Signed(o.transform().localEulerAngles().z), -20, 1e-2f);
}

TEST_F(UIEffectsTest, NoFlagDoesNothingButClearsTheWorldRotationOnce) {
    Object& o = Element();
    o.AddComponent<UIMyEffect>();
    o.SetActive(true);
    Frame();
    const quat world0 = o.transform().rotation();
    // A quaternion and its negative are the same rotation, so w may be 1 or -1 for no rotation.
    // The element began tilted by 10 degrees under a turned parent, so this can only come from the
    // reset.
    EXPECT_NEAR(std::abs(world0.w), 1, kEps) << "no world rotation after the start";
    // Turned by hand after the start; a reset on any later frame would wipe this out.
    o.transform().SetLocalEulerAngles({0, 0, 25});
    const Transform& tr = o.transform();
    const quat turned = tr.localRotation();
    Frames(100);
    EXPECT_EQ(tr.localRotation(), turned) << "the reset happens once, at the start";
    EXPECT_EQ(tr.localPosition(), vec3(3, 2, 1));
    EXPECT_EQ(tr.localScale(), vec3(2, 2, 3));
}

struct ShakeCase {
    float shakeSpeed, shakeAmount;
};

class UIShakeEffectTest : public UIEffectsTest, public ::testing::WithParamInterface<ShakeCase> {};

TEST_P(UIShakeEffectTest, RocksBySineOfTheGameTimeAndStopsWhilePaused) {
    Object& o = Element();
    UIShakeEffect& e = o.AddComponent<UIShakeEffect>();
    e.shakeSpeed = GetParam().shakeSpeed;
    e.shakeAmount = GetParam().shakeAmount;
    o.SetActive(true);
    for (int i = 0; i < 150; ++i) {
        Frame();
        const vec3 angles = o.transform().localEulerAngles();
        ASSERT_NEAR(Signed(angles.z), std::sin(Now() * e.shakeSpeed) * e.shakeAmount, 1e-3f);
        ASSERT_NEAR(Signed(angles.x), 0, kEps);
        ASSERT_NEAR(Signed(angles.y), 0, kEps);
    }
    world.time().SetTimeScale(0);
    // As in the pause test above, the reference rotation is taken after a first frame at time
    // scale zero.
    Frame();
    const quat held = o.transform().localRotation();
    Frames(20);
    EXPECT_EQ(o.transform().localRotation(), held);
}

// Speed 6 with amount 4 swings between -4 and 4 degrees as sin(6t) * 4. The negative amount begins
// the swing in the opposite direction.
INSTANTIATE_TEST_SUITE_P(Settings, UIShakeEffectTest,
                         ::testing::Values(ShakeCase{1, 1}, ShakeCase{6, 4}, ShakeCase{2.5f, -10}));

}  // namespace
}  // namespace kw::flowtest
