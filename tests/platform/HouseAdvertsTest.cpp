/*
 * Drives the house advert provider through the Adverts facade, frame by frame at time scale 0, and
 * checks both what appears on the screen and what the game is told. A fixture holds the world, the
 * facade and a log of rewarded outcomes. A test loads an advert, runs a second of frames so that
 * it becomes ready, shows it, and then lets it run out, presses its close button or destroys its
 * panel. The layout tests turn UI elements into screen boxes, which serve both to compare their
 * places and to aim taps.
 */
#include "platform/HouseAdverts.h"

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/core/FrameHelper.h"
#include "tests/ui/UiTestSupport.h"

namespace {

using namespace kw;
using kw::test::RunFrame;

// A world at time scale 0 (a paused game) with the house provider behind the facade, and the UI's
// input routing, so that taps reach the panel as they would in the game.
class PlatformAdvertsHouse : public uitest::UiWorld {
protected:
    PlatformAdvertsHouse() {
        world.time().SetTimeScale(0);
        // Rewarded outcomes alone are logged, so an interstitial leaves the log empty however it
        // ends. An entry is the outcome, the network and the placement, as in "completed house
        // level-failed".
        adverts.onRewardedCompleted.AddListener(
            [this](const std::string& n, const std::string& l) { ended.push_back("completed " + n + " " + l); });
        adverts.onRewardedSkipped.AddListener(
            [this](const std::string& n, const std::string& l) { ended.push_back("skipped " + n + " " + l); });
    }

    // The cast is unchecked. It holds as long as a facade built without a provider of its own
    // makes a HouseAdverts, which is how the fixture builds it.
    HouseAdverts& house() { return static_cast<HouseAdverts&>(adverts.provider()); }
    bool PanelUp() { return house().panel() != nullptr; }

    // A finger down on a screen point in one frame and up in the next.
    void Tap(vec2 at) {
        // Both frames together take 0.1 s, so even the three taps of the tap test use up 0.3 s of
        // a panel that lasts five.
        Frame(uitest::Finger(0, TouchPhase::Began, at), 0.05f);
        Frame(uitest::Finger(0, TouchPhase::Ended, at), 0.05f);
    }

    // Declared here, in the derived class, so it is destroyed before the world it refers to, which
    // belongs to the base.
    Adverts adverts{world};
    std::vector<std::string> ended;
};

TEST_F(PlatformAdvertsHouse, LoadingTakesASecondOfRealTimeAtTimeScaleZero) {
    EXPECT_EQ(adverts.provider().network(), "house");
    EXPECT_FALSE(adverts.IsRewardedReady());
    adverts.LoadRewarded();
    EXPECT_TRUE(house().isLoading(AdvertKind::Rewarded));
    EXPECT_FALSE(house().isLoading(AdvertKind::Interstitial));

    // Two halves make exactly 1.0 in binary floating point, so the second frame lands on the
    // one-second mark without rounding.
    Frame(nullptr, 0.5f);
    EXPECT_FALSE(adverts.IsRewardedReady());
    Frame(nullptr, 0.5f);
    EXPECT_TRUE(adverts.IsRewardedReady());
    EXPECT_FALSE(adverts.IsInterstitialReady()) << "each kind loads only when asked for";
    EXPECT_EQ(world.time().time(), 0.0) << "the scaled clock stood still throughout";
}

TEST_F(PlatformAdvertsHouse, PanelCountsDownInFrontOfEverything) {
    adverts.LoadRewarded();
    Frame(nullptr, 1);
    ASSERT_TRUE(adverts.ShowRewarded("level-failed"));

    Object* panel = house().panel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->scene(), World::kKeptScene) << "a scene load does not take the panel away";
    auto* canvas = panel->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GE(canvas->sortingOrder, 30000);
    std::vector<Image*> images;
    panel->GetComponentsInChildren(images);
    EXPECT_GE(images.size(), 2u);
    ASSERT_NE(house().closeButton(), nullptr);
    EXPECT_TRUE(house().closeButton()->IsInteractable());
    ASSERT_NE(house().countdown(), nullptr);

    // The first text is read before another frame runs, so showing the panel must itself set the
    // label to 5. The four frames then give 4, 3, 2 and 1.
    std::vector<std::string> shown{house().countdown()->text};
    for (int i = 0; i < 4; ++i) {
        Frame(nullptr, 1);
        ASSERT_TRUE(PanelUp()) << "after " << i + 1 << " s";
        shown.push_back(house().countdown()->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(adverts.IsRewardedReady()) << "nothing is ready while a panel is up";

    // The fifth second takes the panel down, logs the completion and starts the next load, all in
    // one frame and without another LoadRewarded.
    Frame(nullptr, 1);
    EXPECT_FALSE(PanelUp());
    EXPECT_EQ(ended, std::vector<std::string>{"completed house level-failed"});
    EXPECT_TRUE(house().isLoading(AdvertKind::Rewarded)) << "the next one is on its way";
}

struct EndCase {
    const char* name;
    AdvertKind kind;
    float watched;  // real seconds before the close button is pressed; negative: never pressed
    // The whole log expected at the end, so an outcome reported twice fails as well as a missing
    // one.
    std::vector<std::string> ended;
};

class PlatformAdvertsHouseEnds : public PlatformAdvertsHouse, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlatformAdvertsHouseEnds, CloseEarlySkipsWatchingToTheEndCompletes) {
    const EndCase& c = GetParam();
    adverts.Load(c.kind);
    Frame(nullptr, 1);
    ASSERT_TRUE(adverts.Show(c.kind, "here"));
    // A Ref turns false once its object is destroyed, which the check after the last frame relies
    // on. A plain pointer would dangle there.
    Ref<Object> panel = house().panel();

    float watched = 0;
    // The cap of 10 s makes a panel that never goes away fail the check below instead of hanging
    // the test.
    while (PanelUp() && watched < 10) {
        // Tested before the frame runs: 0 presses with no time watched, and 4.5 presses after nine
        // frames of 0.5 s, half a second before a rewarded advert would complete. With -1 the loop
        // ends when the panel goes by itself.
        if (c.watched >= 0 && watched >= c.watched) {
            house().closeButton()->Press();
            EXPECT_FALSE(PanelUp()) << "the close button takes the panel down at once";
            break;
        }
        Frame(nullptr, 0.5f);
        watched += 0.5f;
    }
    EXPECT_FALSE(PanelUp());
    EXPECT_FALSE(adverts.isShowing());
    EXPECT_EQ(ended, c.ended);
    // The provider lets go of the panel at once, but its objects are looked for after one more
    // frame. The log is compared again because their destruction must not add a second outcome.
    Frame();
    EXPECT_FALSE(panel) << "the panel's objects are gone";
    EXPECT_EQ(ended, c.ended);
}

INSTANTIATE_TEST_SUITE_P(
    PlatformAdverts, PlatformAdvertsHouseEnds,
    ::testing::Values(EndCase{"RewardedWatched", AdvertKind::Rewarded, -1, {"completed house here"}},
                      EndCase{"RewardedClosedAtOnce", AdvertKind::Rewarded, 0, {"skipped house here"}},
                      EndCase{"RewardedClosedLate", AdvertKind::Rewarded, 4.5f, {"skipped house here"}},
                      EndCase{"InterstitialWatched", AdvertKind::Interstitial, -1, {}},
                      EndCase{"InterstitialClosed", AdvertKind::Interstitial, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformAdvertsHouse, PanelDestroyedByOthersEndsAsSkipped) {
    adverts.LoadRewarded();
    Frame(nullptr, 1);
    ASSERT_TRUE(adverts.ShowRewarded());
    // Goes round the provider, which has to notice the loss by itself and still report an end.
    // ShowRewarded was called without a placement, hence "default" in the log.
    world.Destroy(*house().panel());
    Frame();
    EXPECT_EQ(ended, std::vector<std::string>{"skipped house default"});
    EXPECT_FALSE(adverts.isShowing());
}

// An element's box on the screen (pixels, y up): below a screen-space canvas world positions are
// screen pixels.
struct ScreenBox {
    // Starts inside out, so the first corner taken in replaces both ends.
    vec2 low{1e9f}, high{-1e9f};
    vec2 centre() const { return (low + high) * 0.5f; }
    // Allows half a pixel on each side for rounding in the layout: a left edge at -0.4 still
    // counts as inside a screen that starts at 0.
    bool Inside(const ScreenBox& outer) const {
        return low.x >= outer.low.x - 0.5f && low.y >= outer.low.y - 0.5f && high.x <= outer.high.x + 0.5f &&
               high.y <= outer.high.y + 0.5f;
    }
};

ScreenBox BoxOf(const Component& c) {
    ScreenBox box;
    const RectTransform* rt = c.object().GetComponent<RectTransform>();
    if (!rt) return box;
    // Taking the least and greatest of the corners gives an upright box whatever order or rotation
    // they come in.
    for (const vec3& corner : rt->GetWorldCorners()) {
        box.low = glm::min(box.low, vec2(corner));
        box.high = glm::max(box.high, vec2(corner));
    }
    return box;
}

// A picture of the game: a 16:9 PNG of the project's content with many colours, dark and light.
void ExpectAPictureOfTheGame(const std::string& contentPath) {
    const std::filesystem::path file = std::filesystem::path(KEYWAY_SOURCE_DIR) / "content" / contentPath;
    int width = 0, height = 0, channels = 0;
    // The last argument asks for three bytes a pixel whatever the file holds, which the step of 3
    // in the loop below depends on; `channels` receives the file's own count. A failed load ends
    // this helper but not the test that called it.
    unsigned char* pixels = stbi_load(file.c_str(), &width, &height, &channels, 3);
    ASSERT_NE(pixels, nullptr) << file << ": " << stbi_failure_reason();
    // Multiplying crosswise keeps the ratio in whole numbers, so it is exact: 1920 * 9 and 1080 *
    // 16 are both 17280.
    EXPECT_EQ(width * 9, height * 16) << file << " is " << width << "x" << height;
    std::set<int> colours;
    // 765 is 3 * 255, the sum for white, and 0 is the sum for black, so the first pixel replaces
    // both starting values.
    int darkest = 765, lightest = 0;
    for (int i = 0; i < width * height; ++i) {
        const unsigned char* p = pixels + 3 * i;
        // Packs the three bytes into one int, so that equal colours give equal numbers: (1, 2, 3)
        // becomes 65536 + 512 + 3 = 66051.
        colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        darkest = std::min(darkest, p[0] + p[1] + p[2]);
        lightest = std::max(lightest, p[0] + p[1] + p[2]);
    }
    stbi_image_free(pixels);
    EXPECT_GT(colours.size(), 1000u) << file << ": distinct colours";
    EXPECT_GT(lightest - darkest, 300) << file << ": brightness from " << darkest << " to " << lightest;
}

TEST_F(PlatformAdvertsHouse, EachAdvertShowsAPictureOfTheGameItsTitleAndALineOfText) {
    const std::vector<HouseAdvert> all = GameAdverts();
    ASSERT_FALSE(all.empty());
    const ScreenBox screen{vec2(0), input.screenSize()};
    // Runs once more than there are adverts, to see the turn come round: with three of them the
    // passes expect 0, 1, 2 and then 0 again.
    for (size_t i = 0; i <= all.size(); ++i) {
        const HouseAdvert& advert = all[i % all.size()];
        SCOPED_TRACE("advert " + std::to_string(i) + ", " + advert.picture);
        adverts.LoadInterstitial();
        Frame(nullptr, 1);
        ASSERT_TRUE(adverts.ShowInterstitial());
        // One frame passes with the panel up before its elements are measured.
        Frame();

        Image* picture = house().picture();
        Text* title = house().title();
        Text* line = house().text();
        Button* close = house().closeButton();
        ASSERT_TRUE(picture && title && line && close);
        EXPECT_EQ(picture->sprite, advert.picture) << "the adverts take turns";
        EXPECT_EQ(title->text, advert.title);
        EXPECT_EQ(line->text, advert.text);
        EXPECT_FALSE(advert.title.empty());
        EXPECT_FALSE(advert.text.empty());
        ExpectAPictureOfTheGame(advert.picture);
        for (const Graphic* g :
             std::vector<const Graphic*>{picture, title, line, close->object().GetComponent<Image>()}) {
            ASSERT_NE(g, nullptr);
            EXPECT_TRUE(g->isActiveAndEnabled()) << g->object().name();
            EXPECT_GT(g->displayedColor().a, 0.9f) << g->object().name();
            EXPECT_TRUE(BoxOf(*g).Inside(screen)) << g->object().name() << " on the screen";
        }

        // The picture fills most of the screen's width, with the title and then the line under it
        // and the close button in the top-right corner, clear of the picture.
        const ScreenBox art = BoxOf(*picture), head = BoxOf(*title), body = BoxOf(*line), x = BoxOf(*close);
        EXPECT_GT(art.high.x - art.low.x, 0.55f * screen.high.x);
        // With y up, an element is under another when its top edge is no higher than the other's
        // bottom edge, give or take half a pixel.
        EXPECT_LE(head.high.y, art.low.y + 0.5f) << "the title under the picture";
        EXPECT_LE(body.high.y, head.low.y + 0.5f) << "the line under the title";
        EXPECT_GT(x.low.x, art.high.x) << "the close button beside the picture";
        EXPECT_GT(x.centre().y, 0.8f * screen.high.y) << "the close button at the top";

        close->Press();
        // Fatal, because the next pass would otherwise go on with this advert's panel still up.
        ASSERT_FALSE(PanelUp());
    }
}

// The close button answers a real tap while the game is paused; taps elsewhere on the panel do not
// close it, nor reach the game's buttons beneath it.
TEST_F(PlatformAdvertsHouse, ATapOnTheCloseButtonClosesThePanelWhileTheTimeScaleIsZero) {
    Object& game = MakeCanvas("Game");
    // Sized to lie beneath the tapped points, so a tap that got through the panel would raise
    // gamePresses.
    Object& under = Picture(game, "UnderTheAdvert", vec2(0), vec2(1920, 1080));
    int gamePresses = 0;
    under.AddComponent<Button>().onClick.AddListener([&gamePresses] { ++gamePresses; });

    adverts.LoadRewarded();
    Frame(nullptr, 1);
    ASSERT_TRUE(adverts.ShowRewarded("failed"));
    Frame();
    // Both points are measured while the panel is up, since the last tap takes its elements away.
    const vec2 picture = BoxOf(*house().picture()).centre(), close = BoxOf(*house().closeButton()).centre();

    Tap(picture);
    Tap(vec2(5, 5));  // the bare backdrop in a corner
    EXPECT_TRUE(PanelUp()) << "only the close button closes the panel";
    EXPECT_TRUE(ended.empty());

    Tap(close);
    EXPECT_FALSE(PanelUp());
    EXPECT_EQ(ended, std::vector<std::string>{"skipped house failed"});
    EXPECT_EQ(gamePresses, 0) << "the game beneath the panel got none of the taps";
    EXPECT_EQ(world.time().time(), 0.0) << "the game stayed paused throughout";
}

TEST(PlatformAdvertsHouseEmpty, WithNoAdvertsToShowNothingIsEverReady) {
    World world;
    // Hands the facade its own provider, with an empty list in place of the default adverts, which
    // is why the fixture is not used.
    Adverts adverts{world, std::make_unique<HouseAdverts>(world, HouseAdvertSettings{.adverts = {}})};
    adverts.LoadRewarded();
    adverts.LoadInterstitial();
    // Twice the second that a load takes, so "not ready" cannot merely mean "too early".
    RunFrame(world, 2);
    EXPECT_FALSE(adverts.IsRewardedReady());
    EXPECT_FALSE(adverts.IsInterstitialReady());
    EXPECT_FALSE(adverts.ShowRewarded());
}

}  // namespace
