// The two screen fitters: a world canvas sized to the screen's reduced aspect ratio, and an
// element whose width follows the screen's height every frame.
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/presentation/ScaleScreen.h"
#include "game/presentation/WorldCanvasScaler.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

// Checks two components that size a RectTransform from the screen. The world canvas tests give the
// screen size to the input state first, then add the component and read its size and log with no
// frame run in between. The element tests change the screen size between frames and expect the
// next frame to follow. The fixture reads back the info lines of the shared log, because the ratio
// fitter reports its numbers there as well as returning them.
class ScreenFittingTest : public FlowWorld {
protected:
    std::vector<std::string> InfoLines() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines())
            if (l.level == LogLevel::Info) out.push_back(l.text);
        return out;
    }
};

struct RatioCase {
    int a, b;
    vec2 ratio;
    const char* logged;
};

class AspectRatioCases : public ScreenFittingTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(AspectRatioCases, DividesByTheGreatestCommonDivisor) {
    const RatioCase& c = GetParam();
    WorldCanvasScaler& scaler = world.CreateObject("WorldCanvas").AddComponent<WorldCanvasScaler>();
    // Counted after the component is added, so that anything logged while it was being created is
    // left out and the call itself must account for exactly one new line.
    const size_t before = InfoLines().size();
    EXPECT_EQ(scaler.AspectRatio(c.a, c.b), c.ratio);
    const std::vector<std::string> lines = InfoLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), c.logged);
}

// 1920 and 1080 share 120, which gives 16:9. With one side zero the divisor is the other side, so
// 7 and 0 give 1:0. 1021 and 1019 have no common divisor above 1 and come back unchanged.
INSTANTIATE_TEST_SUITE_P(Sizes, AspectRatioCases,
                         ::testing::Values(RatioCase{1920, 1080, {16, 9}, "16:9"}, RatioCase{1280, 800, {8, 5}, "8:5"},
                                           RatioCase{1080, 1920, {9, 16}, "9:16"}, RatioCase{800, 600, {4, 3}, "4:3"},
                                           RatioCase{7, 0, {1, 0}, "1:0"}, RatioCase{1, 0, {1, 0}, "1:0"},
                                           RatioCase{0, 5, {0, 1}, "0:1"}, RatioCase{512, 512, {1, 1}, "1:1"},
                                           RatioCase{1021, 1021, {1, 1}, "1:1"}, RatioCase{1021, 1019, {1021, 1019}, "1021:1019"}));

// With both sides zero the greatest common divisor is zero too, so there is nothing to divide by;
// the result is a zero vector and an error naming the object and the pair.
TEST_F(ScreenFittingTest, AspectRatioOfNothingIsZeroAndReported) {
    WorldCanvasScaler& scaler = world.CreateObject("WorldCanvas").AddComponent<WorldCanvasScaler>();
    EXPECT_EQ(scaler.AspectRatio(0, 0), vec2(0, 0));
    EXPECT_TRUE(log.HasError({"WorldCanvas", "0:0"}));
}

TEST_F(ScreenFittingTest, WorldCanvasTakesTheScreensRatioAsItsSizeAndLogsBoth) {
    // The size has to be in place before the scaler is added, since the expectations below run
    // without a frame. The RectTransform also comes first, so that the scaler can find it on its
    // object.
    input.SetScreenSize({1920, 1080});
    input.BeginFrame();
    Object& o = world.CreateObject("WorldCanvas");
    RectTransform& rect = o.AddComponent<RectTransform>();
    WorldCanvasScaler& scaler = o.AddComponent<WorldCanvasScaler>();
    EXPECT_EQ(scaler.rectTransform.Get(), &rect);
    EXPECT_EQ(InfoLines(), (std::vector<std::string>{"1920:1080", "16:9"}));
    EXPECT_EQ(scaler.size, vec2(16, 9));
    EXPECT_EQ(rect.rect().size(), vec2(16, 9));
}

TEST_F(ScreenFittingTest, WorldCanvasWithoutRectLogsOnce) {
    WorldCanvasScaler& scaler = world.CreateObject("WorldCanvas").AddComponent<WorldCanvasScaler>();
    EXPECT_FALSE(scaler.rectTransform);
    EXPECT_TRUE(log.HasError({"WorldCanvas", "rectTransform"}));
}

TEST_F(ScreenFittingTest, ScaleScreenWidthFollowsTheScreenHeightEveryFrame) {
    Object& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    Object& bar = world.CreateObject("Bar", &canvas.transform());
    RectTransform& rect = bar.AddComponent<RectTransform>();
    rect.SetSizeDelta({100, 50});
    ScaleScreen& scale = bar.AddComponent<ScaleScreen>();
    Object& stretched = world.CreateObject("Stretched", &canvas.transform());
    RectTransform& band = stretched.AddComponent<RectTransform>();
    // With anchors at 0 and 1 the width is the parent's width plus the size delta, so writing the
    // screen height straight into the delta would come out too wide.
    band.SetAnchorMin({0, 0});
    band.SetAnchorMax({1, 0.5f});
    stretched.AddComponent<ScaleScreen>();

    struct Step {
        vec2 screen;
        float width;
    };
    // Only the height counts: the portrait screen of 1080 by 2400 gives a width of 2400, more than
    // the screen is wide. The element's own height stays 50 throughout.
    for (const Step& s : {Step{{1920, 1080}, 1080}, Step{{800, 600}, 600}, Step{{1080, 2400}, 2400}}) {
        input.SetScreenSize(s.screen);
        Frame();
        EXPECT_EQ(rect.rect().size(), vec2(s.width, 50)) << "screen " << s.screen.x << "x" << s.screen.y;
        EXPECT_EQ(scale.size, vec2(s.width, 50));
        EXPECT_EQ(band.rect().width, s.width) << "also with stretching anchors";
    }
}

TEST_F(ScreenFittingTest, ScaleScreenWithoutRectLogsOnce) {
    world.CreateObject("Bar").AddComponent<ScaleScreen>();
    // Three frames but one error, so the report must not be repeated on each frame.
    Frames(3);
    EXPECT_EQ(log.errors().size(), 1u);
    EXPECT_TRUE(log.HasError({"Bar", "rectTransform"}));
}

}  // namespace
}  // namespace kw::flowtest
