// The shine effect: its sweep runs on the real clock (also while the game is paused), loops, plays
// when enabled if asked, stops when disabled, and the canvas renderer draws its band over the image.
#include <gtest/gtest.h>

#include "engine/render/CanvasRenderer.h"
#include "engine/ui/UiTypes.h"
#include "platform/Minimap.h"
#include "platform/ShineEffect.h"
#include "tests/core/FrameHelper.h"
#include "tests/ui/UiTestSupport.h"

namespace kw {
namespace {

// The order of these members matters: world must be built first because the object comes from it,
// and the two components come from that object. The constructor body registers the UI types only
// after both components exist.
struct ShineScene {
    World world;
    Object& button = world.CreateObject("Button");
    Image& image = button.AddComponent<Image>();
    ShineEffect& shine = button.AddComponent<ShineEffect>();

    ShineScene() {
        RegisterUiTypes();
        RegisterUiWidgetTypes();
    }
    // Real seconds pass in frames of 0.1 s.
    void Wait(int tenths) { test::RunFrames(world, tenths, 0.1f); }
};

TEST(ShineEffect, TheSweepCrossesTheImageOnTheRealClockWhilePaused) {
    ShineScene s;
    EXPECT_FLOAT_EQ(s.shine.color.a, 0.6f);
    EXPECT_FLOAT_EQ(s.shine.width, 0.25f);
    EXPECT_FLOAT_EQ(s.shine.duration, 0.8f);
    EXPECT_FALSE(s.shine.playOnEnable);
    LightBand band;
    EXPECT_FALSE(s.shine.isPlaying());
    EXPECT_FALSE(s.shine.CurrentBand(band));

    s.world.time().SetTimeScale(0);
    s.Wait(1);
    s.shine.Play();
    EXPECT_TRUE(s.shine.isPlaying());
    EXPECT_FLOAT_EQ(s.shine.progress(), 0);
    ASSERT_TRUE(s.shine.CurrentBand(band));
    // With width 0.25 and progress 0 the centre is -0.25 / 2 = -0.125, so the band reaches from
    // -0.25 to 0 and does not touch the image yet.
    EXPECT_NEAR(band.center, -0.125f, 1e-5f);  // wholly before the lower-left corner
    struct Step {
        int tenths;
        float progress;
        float center;  // -w/2 + (1 + w) * progress
    };
    // The waits add up to 0.2, 0.4 and 0.7 s of the 0.8 s sweep, which gives 0.25, 0.5 and 0.875.
    // For the last one the centre is -0.125 + 1.25 * 0.875 = 0.96875.
    const Step steps[] = {{2, 0.25f, 0.1875f}, {2, 0.5f, 0.5f}, {3, 0.875f, 0.96875f}};
    for (const Step& step : steps) {
        s.Wait(step.tenths);
        EXPECT_NEAR(s.shine.progress(), step.progress, 1e-4f);
        ASSERT_TRUE(s.shine.CurrentBand(band));
        EXPECT_NEAR(band.center, step.center, 1e-4f);
        EXPECT_FLOAT_EQ(band.width, 0.25f);
        EXPECT_EQ(band.color, s.shine.color);
    }
    EXPECT_EQ(s.world.time().time(), 0) << "the game clock stood still";
    // This frame brings the total to 0.8 s, the full duration. A sweep that ends by itself leaves
    // progress at 1, while isPlaying and the band are gone.
    s.Wait(1);
    EXPECT_FLOAT_EQ(s.shine.progress(), 1);
    EXPECT_FALSE(s.shine.isPlaying());
    EXPECT_FALSE(s.shine.CurrentBand(band));
    // Playing again starts a new sweep.
    s.shine.Play();
    // Progress counts from the new Play and not from the finished sweep: 0.4 / 0.8 = 0.5.
    s.Wait(4);
    EXPECT_NEAR(s.shine.progress(), 0.5f, 1e-4f);
}

TEST(ShineEffect, LoopsWaitTheirIntervalBetweenSweeps) {
    ShineScene s;
    s.shine.loop = true;
    s.shine.duration = 0.5f;
    // One round lasts duration plus interval, 0.5 + 0.3 = 0.8 s. The waits below sample it at 0.3,
    // 0.6 and 0.9 s.
    s.shine.interval = 0.3f;
    s.shine.Play();
    LightBand band;
    s.Wait(3);
    EXPECT_NEAR(s.shine.progress(), 0.6f, 1e-4f);
    s.Wait(3);  // 0.6 s: between sweeps
    // During the interval progress holds at 1 and the effect still counts as playing, yet there is
    // no band. isPlaying alone therefore does not tell whether something is to be drawn.
    EXPECT_FLOAT_EQ(s.shine.progress(), 1);
    EXPECT_TRUE(s.shine.isPlaying());
    EXPECT_FALSE(s.shine.CurrentBand(band));
    s.Wait(3);  // 0.9 s: 0.1 s into the second sweep
    EXPECT_NEAR(s.shine.progress(), 0.2f, 1e-4f);
    EXPECT_TRUE(s.shine.CurrentBand(band));
    // Stop puts progress back to 0, unlike a sweep that runs out and stays at 1.
    s.shine.Stop();
    EXPECT_FALSE(s.shine.isPlaying());
    EXPECT_FLOAT_EQ(s.shine.progress(), 0);
    EXPECT_FALSE(s.shine.CurrentBand(band));
}

TEST(ShineEffect, PlaysOnEnableWhenAskedAndStopsWhenDisabled) {
    ShineScene s;
    s.shine.Play();
    s.Wait(2);
    // Deactivating the object ends the sweep for good: activating it again neither resumes nor
    // restarts it while playOnEnable is false.
    s.button.SetActive(false);
    EXPECT_FALSE(s.shine.isPlaying());
    s.button.SetActive(true);
    EXPECT_FALSE(s.shine.isPlaying()) << "enabling plays only with playOnEnable";
    s.shine.playOnEnable = true;
    // The component is already enabled when the flag is set, so it has to go off and on again to
    // get a fresh enable.
    s.shine.SetEnabled(false);
    s.shine.SetEnabled(true);
    EXPECT_TRUE(s.shine.isPlaying());
    EXPECT_FLOAT_EQ(s.shine.progress(), 0);
    // Broken settings show no band and end at once instead of dividing by zero.
    LightBand band;
    // The sweep started by the enable above is still playing, so the missing band can only come
    // from the width. The width is then restored so that the zero duration is tested on its own.
    s.shine.width = -1;
    EXPECT_FALSE(s.shine.CurrentBand(band));
    s.shine.width = 0.25f;
    s.shine.duration = 0;
    EXPECT_FLOAT_EQ(s.shine.progress(), 1);
    EXPECT_FALSE(s.shine.CurrentBand(band));
}

class ShineOnCanvas : public uitest::UiWorld {};

TEST_F(ShineOnCanvas, TheCanvasDrawsTheBandOverTheImageWhilePaused) {
    RegisterUiWidgetTypes();
    input.SetScreenSize(vec2(1920, 1080));
    Object& root = MakeCanvas();
    Object& button = Picture(root, "Level", vec2(0), vec2(200, 200));
    ShineEffect& shine = button.AddComponent<ShineEffect>();
    CanvasRenderer canvas(world);
    world.time().SetTimeScale(0);
    Frame();
    canvas.Build();
    // Without a sweep the canvas holds just the picture's quad of four vertices. This count is the
    // baseline for the band appearing and for it leaving nothing behind.
    const size_t plain = canvas.vertices().size();
    EXPECT_EQ(plain, 4u);
    shine.Play();
    for (int i = 0; i < 20; ++i) Frame(nullptr, 0.02f);  // 0.4 s: half way
    canvas.Build();
    ASSERT_GT(canvas.vertices().size(), plain);
    float brightestSweep = -1, brightest = 0;
    for (const CanvasVertex& v : canvas.vertices()) {
        // Only vertices with the Masked shade take part in the search for the peak. The shade is
        // stored as a float in the vertex, hence the cast of the enum.
        if (v.shade != float(int(CanvasShade::Masked))) continue;
        // The picture is 200 units wide and centred on a 1920 x 1080 screen, so position (860,
        // 440) becomes local (0, 0) and (1060, 640) becomes (1, 1).
        const vec2 local = (v.position - vec2(960, 540) + vec2(100)) / 200.0f;
        const float a = UnpackColor(v.color).a;
        // The mean of local x and y is the position along the sweep: 0 at the lower-left corner, 1
        // at the upper-right. Half way through, the most opaque vertices must lie where it is 0.5,
        // with the alpha of the effect's colour.
        if (a > brightest) brightest = a, brightestSweep = (local.x + local.y) / 2;
    }
    EXPECT_NEAR(brightest, 0.6f, 0.004f);
    EXPECT_NEAR(brightestSweep, 0.5f, 1e-3f);
    // Together with the first 20 frames this makes 45 * 0.02 = 0.9 s, past the 0.8 s duration.
    for (int i = 0; i < 25; ++i) Frame(nullptr, 0.02f);  // past the end
    canvas.Build();
    EXPECT_EQ(canvas.vertices().size(), plain);
}

}  // namespace
}  // namespace kw
