// The game-complete panel: its glide to the origin on the real clock once open, and the store
// pages of the two cross-promoted apps.
#include "game/common/GameCompMenu.h"

#include <string>
#include <vector>

#include "platform/UrlOpener.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

class GameCompMenuTest : public FlowWorld {
protected:
    GameCompMenu& MakePanel(bool open) {
        Object& o = Dormant("GameComplete");
        o.transform().SetLocalPosition(vec3{0, 1200, 0});
        GameCompMenu& panel = o.AddComponent<GameCompMenu>();
        panel.open = open;
        panel.tryNow1Url = "https://store.example/app1";
        panel.tryNow2Url = "https://store.example/app2";
        o.SetActive(true);
        return panel;
    }
};

TEST_F(GameCompMenuTest, AnOpenPanelGlidesInOnTheRealClock) {
    GameCompMenu& panel = MakePanel(false);
    Frames(10);
    EXPECT_EQ(panel.transform().localPosition(), vec3(0, 1200, 0)) << "closed, it waits off screen";

    world.time().SetTimeScale(0);  // the finale leaves the game running, but the glide must not care
    panel.open = true;
    Frame();  // 0.02 x 3.5 = 0.07 of the way
    EXPECT_NEAR(panel.transform().localPosition().y, 1200 * 0.93f, 1e-3);
    Frames(200);
    EXPECT_NEAR(panel.transform().localPosition().y, 0, 1e-2);
}

TEST_F(GameCompMenuTest, TheTwoButtonsOpenTheirStorePages) {
    std::vector<std::string> opened;
    UrlLauncher previous = SetUrlLauncher([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    GameCompMenu& panel = MakePanel(true);
    panel.TryNow1();
    panel.TryNow2();
    SetUrlLauncher(previous);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://store.example/app1", "https://store.example/app2"}));
}

}  // namespace
}  // namespace kw::flowtest
