// The end-of-level menu animator: fades in and grows on the real clock, closes when `open` clears,
// and keeps what it reached for the next opening.
#include "game/common/LevelCompUI.h"

#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

class LevelCompUITest : public FlowWorld {
protected:
    LevelCompUITest() : menu(Dormant("LevelCompMenu")) {
        image = &menu.AddComponent<Image>();
        image->color = Color{0.2f, 0.4f, 0.6f, 0.9f};
        Object& panel = world.CreateObject("Panel", &menu.transform());
        panel.transform().SetLocalScale(vec3(0.2f));
        ui = &menu.AddComponent<LevelCompUI>();
        ui->image = image;
        ui->t = &panel.transform();
    }
    void Open() {
        ui->open = true;
        menu.SetActive(true);
    }
    // What n frames of dt real seconds leave of the way from `from` to 1.
    static float After(float from, int n, float dt, float speed = 5) {
        float v = from;
        for (int i = 0; i < n; ++i) v += (1 - v) * std::min(1.0f, dt * speed);
        return v;
    }

    Object& menu;
    Image* image = nullptr;
    LevelCompUI* ui = nullptr;
};

TEST_F(LevelCompUITest, FadesAndGrowsOnTheRealClockWhileTheGameIsPaused) {
    world.time().SetTimeScale(0);
    Frames(3);  // the menu is authored inactive: nothing happens to it yet
    EXPECT_FLOAT_EQ(image->color.a, 0.9f);

    Open();
    Frame();  // takes the colour transparent before the first frame, then the first step
    EXPECT_FLOAT_EQ(image->color.r, 0.2f);
    EXPECT_FLOAT_EQ(image->color.g, 0.4f);
    EXPECT_FLOAT_EQ(image->color.b, 0.6f);
    EXPECT_NEAR(image->color.a, After(0, 1, kDt), 1e-5f);
    EXPECT_NEAR(ui->t->localScale().x, After(0.2f, 1, kDt), 1e-5f);
    Frames(9);
    EXPECT_NEAR(image->color.a, After(0, 10, kDt), 1e-5f);
    EXPECT_NEAR(ui->color.a, image->color.a, 1e-6f) << "color carries the fade value";
    EXPECT_NEAR(ui->t->localScale().y, After(0.2f, 10, kDt), 1e-5f);
    EXPECT_EQ(ScaledNow(), 0.0) << "game time stood still throughout";

    Frames(200);
    EXPECT_NEAR(image->color.a, 1.0f, 1e-4f);
    EXPECT_NEAR(ui->t->localScale().z, 1.0f, 1e-4f);
}

TEST_F(LevelCompUITest, LongFramesStopAtFullRatherThanOvershoot) {
    Open();
    Frame(0.5f);  // dt x Speed = 2.5, clamped to the whole remaining way
    EXPECT_FLOAT_EQ(image->color.a, 1.0f);
    EXPECT_EQ(ui->t->localScale(), vec3(1));
}

TEST_F(LevelCompUITest, ClearingOpenClosesOnTheNextFrameAndAReopeningKeepsItsFade) {
    Open();
    Frames(4);
    const float partial = image->color.a;
    const vec3 grown = ui->t->localScale();
    ASSERT_GT(partial, 0.1f);
    ASSERT_LT(partial, 0.9f);

    ui->open = false;
    EXPECT_TRUE(menu.activeSelf()) << "closing waits for the animator's frame";
    Frame();
    EXPECT_FALSE(menu.activeSelf());
    EXPECT_FLOAT_EQ(image->color.a, partial) << "the close keeps the alpha it reached";
    EXPECT_EQ(ui->t->localScale(), grown);

    Frames(5);  // nothing runs while it is closed
    Open();
    Frame();
    EXPECT_NEAR(image->color.a, After(partial, 1, kDt), 1e-5f) << "a second opening goes on from where it was";
    EXPECT_NEAR(ui->t->localScale().x, After(grown.x, 1, kDt), 1e-5f);
}

TEST_F(LevelCompUITest, AMenuWithoutItsImageOrPanelIsNamedAndStillCloses) {
    ui->image = nullptr;
    ui->t = nullptr;
    Open();
    Frames(3);
    EXPECT_TRUE(log.HasError({"LevelCompUI", "image is not set"}));
    EXPECT_TRUE(log.HasError({"LevelCompUI", "t is not set"}));
    EXPECT_EQ(log.errors().size(), 2u) << "named once, not every frame";
    ui->open = false;
    Frame();
    EXPECT_FALSE(menu.activeSelf());
}

}  // namespace
}  // namespace kw::flowtest
