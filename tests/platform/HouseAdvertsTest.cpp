#include "platform/HouseAdverts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "tests/core/FrameHelper.h"

namespace {

using namespace kw;
using kw::test::RunFrame;

// A world at time scale 0 (a paused game) with the house provider behind the facade.
class PlatformAdvertsHouse : public ::testing::Test {
protected:
    PlatformAdvertsHouse() {
        world.time().SetTimeScale(0);
        adverts.onRewardedCompleted.AddListener(
            [this](const std::string& n, const std::string& l) { ended.push_back("completed " + n + " " + l); });
        adverts.onRewardedSkipped.AddListener(
            [this](const std::string& n, const std::string& l) { ended.push_back("skipped " + n + " " + l); });
    }

    HouseAdverts& house() { return static_cast<HouseAdverts&>(adverts.provider()); }
    bool PanelUp() { return house().panel() != nullptr; }

    World world;
    Adverts adverts{world};
    std::vector<std::string> ended;
};

TEST_F(PlatformAdvertsHouse, LoadingTakesASecondOfRealTimeAtTimeScaleZero) {
    EXPECT_EQ(adverts.provider().network(), "house");
    EXPECT_FALSE(adverts.IsRewardedReady());
    adverts.LoadRewarded();
    EXPECT_TRUE(house().isLoading(AdvertKind::Rewarded));
    EXPECT_FALSE(house().isLoading(AdvertKind::Interstitial));

    RunFrame(world, 0.5f);
    EXPECT_FALSE(adverts.IsRewardedReady());
    RunFrame(world, 0.5f);
    EXPECT_TRUE(adverts.IsRewardedReady());
    EXPECT_FALSE(adverts.IsInterstitialReady()) << "each kind loads only when asked for";
    EXPECT_EQ(world.time().time(), 0.0) << "the scaled clock stood still throughout";
}

TEST_F(PlatformAdvertsHouse, PanelCountsDownInFrontOfEverything) {
    adverts.LoadRewarded();
    RunFrame(world, 1);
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

    std::vector<std::string> shown{house().countdown()->text};
    for (int i = 0; i < 4; ++i) {
        RunFrame(world, 1);
        ASSERT_TRUE(PanelUp()) << "after " << i + 1 << " s";
        shown.push_back(house().countdown()->text);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_TRUE(ended.empty());
    EXPECT_FALSE(adverts.IsRewardedReady()) << "nothing is ready while a panel is up";

    RunFrame(world, 1);
    EXPECT_FALSE(PanelUp());
    EXPECT_EQ(ended, std::vector<std::string>{"completed house level-failed"});
    EXPECT_TRUE(house().isLoading(AdvertKind::Rewarded)) << "the next one is on its way";
}

struct EndCase {
    const char* name;
    AdvertKind kind;
    float watched;  // real seconds before the close button is pressed; negative: never pressed
    std::vector<std::string> ended;
};

class PlatformAdvertsHouseEnds : public PlatformAdvertsHouse, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlatformAdvertsHouseEnds, CloseEarlySkipsWatchingToTheEndCompletes) {
    const EndCase& c = GetParam();
    adverts.Load(c.kind);
    RunFrame(world, 1);
    ASSERT_TRUE(adverts.Show(c.kind, "here"));
    Ref<Object> panel = house().panel();

    float watched = 0;
    while (PanelUp() && watched < 10) {
        if (c.watched >= 0 && watched >= c.watched) {
            house().closeButton()->Press();
            EXPECT_FALSE(PanelUp()) << "the close button takes the panel down at once";
            break;
        }
        RunFrame(world, 0.5f);
        watched += 0.5f;
    }
    EXPECT_FALSE(PanelUp());
    EXPECT_FALSE(adverts.isShowing());
    EXPECT_EQ(ended, c.ended);
    RunFrame(world);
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
    RunFrame(world, 1);
    ASSERT_TRUE(adverts.ShowRewarded());
    world.Destroy(*house().panel());
    RunFrame(world);
    EXPECT_EQ(ended, std::vector<std::string>{"skipped house default"});
    EXPECT_FALSE(adverts.isShowing());
}

}  // namespace
