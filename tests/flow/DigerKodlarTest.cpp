// The actions of the end-of-level menus: the next level (reload below 18, the second-set scene from
// there, or in place at the end of the first set), the interstitial between levels, the heart
// button that follows the rewarded advert, one heart back for a watched advert, restart and main menu.
#include "game/flow/DigerKodlar.h"

#include <vector>

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/common/Level.h"
#include "game/common/LevelCompUI.h"
#include "game/common/SavedKeys.h"
#include "game/flow/LevelLoader.h"
#include "tests/flow/MenusTestSupport.h"

namespace kw::flowtest {
namespace {

// Built for both scenes. With 18 levels the stored numbers 0 to 17 are list indices of scene 2,
// while scene 3 starts again at 18, so a stored 25 there stands for index 7.
constexpr int kLevelsInScene = 18;

class DigerKodlarTest : public MenusWorld {
protected:
    // The loader pointer is static and would outlive a test, so it is cleared on both sides. With
    // it null the scene changes are requested without a loader; the last test installs one itself.
    DigerKodlarTest() { LevelLoader::loader = nullptr; }
    ~DigerKodlarTest() override { LevelLoader::loader = nullptr; }

    // A level scene of build index `scene` with the stored level `selected`: 18 levels (spawn point
    // of level i at x = i), a character already placed by the scene, the HUD with both menus
    // closed, and the menus' actions with their heart button.
    void MakeLevelScene(int scene, int selected) {
        EnterScene(scene);
        // Stored before any object wakes, because the manager picks its level from this key when
        // it starts.
        store.SetInt(SavedKeys::SelectedLevel, selected);
        Object& character = Dormant("Player");
        logic = &character.AddComponent<oyunKontrol>();

        Object& managerObject = Dormant("GameManager");
        manager = &managerObject.AddComponent<GameManager>();
        // Scene 3 is the second set: the manager then counts the stored number from 18 on instead
        // of using it as the index.
        manager->isMayanLevel = scene == 3;
        manager->activeChar = character;
        // Some tests build several scenes in one run. The pointers of the previous scene must go,
        // or levels[i] would still name its objects.
        levels.clear();
        for (int i = 0; i < kLevelsInScene; ++i) {
            Object& levelObject = Dormant("Level" + std::to_string(i));
            Level& level = levelObject.AddComponent<Level>();
            Object& spawn = world.CreateObject("Spawn", &levelObject.transform());
            spawn.transform().SetPosition(vec3{float(i), 0, 0});
            level.spawnPoint = spawn.transform();
            levels.push_back(&level);
            manager->Levels.push_back(level);
        }

        Object& canvas = Dormant("Canvas");
        ui = &canvas.AddComponent<GameUI>();
        ui->hearttext = world.CreateObject("Hearts", &canvas.transform()).AddComponent<Text>();
        ui->anahtarText = world.CreateObject("Keys", &canvas.transform()).AddComponent<Text>();
        ui->ClosedObjs = {ui->hearttext->object(), ui->anahtarText->object()};
        ui->levelCompMenu = Menu(canvas, "LevelComplete");
        ui->levelFailerMenu = Menu(canvas, "LevelFailed");

        Object& actions = Dormant("MenuActions");
        menus = &actions.AddComponent<DigerKodlar>();
        Object& heart = world.CreateObject("AddHeart", &actions.transform());
        heartButton = &heart.AddComponent<Button>();
        heartImage = &heart.AddComponent<Image>();
        // The colour is neither white nor grey and its alpha is 1, so a test can tell a change of
        // alpha alone from a replaced colour.
        heartImage->color = Color{0.9f, 0.2f, 0.3f, 1};
        menus->addHeartButton = heart;

        managerObject.SetActive(true);  // starts first: the character's logic reads its level
        character.SetActive(true);
        canvas.SetActive(true);
        actions.SetActive(true);
        // One frame lets the components start, so every test begins with its level chosen and the
        // heart button already checked once.
        Frame();
    }

    // Builds a closed menu: its object is off and its `open` flag keeps its default. The animator
    // gets its image and panel before it can run a frame.
    Object& Menu(Object& canvas, const char* name) {
        Object& menu = world.CreateObject(name, &canvas.transform());
        LevelCompUI& animator = menu.AddComponent<LevelCompUI>();
        animator.image = menu.AddComponent<Image>();
        animator.t = world.CreateObject("Panel", &menu.transform()).transform();
        menu.SetActive(false);
        return menu;
    }
    // A menu has two states that must agree here: the object has to be active for its animator to
    // run, and `open` tells the animator which way to go. Closing clears `open` first and the
    // object goes off a frame later.
    static void OpenMenu(const Ref<Object>& menu) {
        menu->SetActive(true);
        menu->GetComponent<LevelCompUI>()->open = true;
    }
    // Reads the flag and not the object's active state, so it turns false as soon as a close is
    // requested, while the object may still be on.
    static bool MenuOpen(const Ref<Object>& menu) { return menu->GetComponent<LevelCompUI>()->open; }

    // The level-failed state: no heart left, the character away from its anchor, the menu open.
    void FailLevel() {
        logic->toplananKalp = 0;
        // Far from every spawn point (they lie at x = 0 to 17, y = 0), so that staying here and
        // returning to the anchor cannot be confused.
        logic->transform().SetPosition(vec3{50, 3, 0});
        OpenMenu(ui->levelFailerMenu);
        Frame();
    }

    oyunKontrol* logic = nullptr;
    GameManager* manager = nullptr;
    GameUI* ui = nullptr;
    DigerKodlar* menus = nullptr;
    Button* heartButton = nullptr;
    Image* heartImage = nullptr;
    std::vector<Level*> levels;
};

TEST_F(DigerKodlarTest, NextLevelStoresTheNumberAndReloadsOrLoadsTheSecondSet) {
    struct Case {
        int scene, selected;
        // `stored` is `selected` + 1. Scene 2 reloads while that is below 18 (16 gives 17), and
        // scene 3 reloads itself (25 gives 26). Selected 17 in scene 2 is the odd case and has its
        // own test below.
        int stored, loaded;
    } cases[] = {
        {2, 0, 1, 2},    // first set: the same scene again
        {2, 16, 17, 2},  // the reloaded scene plays list index 17
        {3, 18, 19, 3},  // second set: scene 3 again
        {3, 25, 26, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + ", level " + std::to_string(c.selected));
        MakeLevelScene(c.scene, c.selected);
        SceneMarker* before = Marker();
        // The counter is static and keeps growing over the cases, so each case compares with its
        // own starting value.
        int woken = SceneMarker::awakenings;
        menus->nextlevel();
        EXPECT_EQ(store.GetInt(SavedKeys::SelectedLevel), c.stored);
        // The number is checked before this and the scene after it: the store is written within
        // the call, while the load needs frames to take effect.
        Frames(2);
        EXPECT_EQ(scenes.activeBuildIndex(), c.loaded);
        EXPECT_EQ(SceneMarker::awakenings, woken + 1);
        EXPECT_NE(Marker(), before);
        EXPECT_FALSE(GameManager::manager) << "the level scene has ended";
    }
}

// From 17 the next number is 18, which is no longer below the limit, yet the scene is still 2. The
// manager then maps 18 to index 0 of the scene's own list and no load happens.
TEST_F(DigerKodlarTest, NextLevelAfterTheFirstSetChangesLevelInPlace) {
    MakeLevelScene(2, 17);
    ASSERT_EQ(manager->activeLevel.Get(), levels[17]);
    // One heart and a reached goal differ from the fresh state, so the checks for 3 hearts and a
    // cleared goal can only pass if the character was really set up again.
    logic->toplananKalp = 1;
    logic->hedef = true;
    OpenMenu(ui->levelCompMenu);
    Frame();
    int woken = SceneMarker::awakenings;

    menus->nextlevel();
    EXPECT_EQ(store.GetInt(SavedKeys::SelectedLevel), 18);
    EXPECT_EQ(manager->activeLevel.Get(), levels[0]) << "list index 0 of scene 2";
    EXPECT_TRUE(levels[0]->object().activeSelf());
    EXPECT_FALSE(levels[17]->object().activeSelf());
    EXPECT_EQ(logic->toplananKalp, 3) << "the character's level state is set up again";
    EXPECT_FALSE(logic->hedef);
    EXPECT_FALSE(MenuOpen(ui->levelCompMenu));
    Frame();
    EXPECT_FALSE(ui->levelCompMenu->activeSelf()) << "the menu closes itself on its next frame";

    // One second of game time later the level is set up once more; the HUD shows again.
    for (const Ref<Object>& o : ui->ClosedObjs) o->SetActive(false);
    // A hundred frames at scale 0 add no game time. A wait on the real clock would have ended
    // after 50 of them and shown the HUD.
    world.time().SetTimeScale(0);
    Frames(100);
    EXPECT_FALSE(ui->ClosedObjs[0]->activeSelf()) << "the wait counts game time";
    world.time().SetTimeScale(1);
    // One frame has run since the call, so 45 more make 46 x 0.02 = 0.92 s, just short of the
    // second; the next ten reach 1.12 s, just past it.
    Frames(45);
    EXPECT_FALSE(ui->ClosedObjs[0]->activeSelf());
    Frames(10);
    EXPECT_TRUE(ui->ClosedObjs[0]->activeSelf());
    EXPECT_TRUE(ui->ClosedObjs[1]->activeSelf());
    EXPECT_EQ(manager->activeLevel.Get(), levels[0]);
    EXPECT_TRUE(levels[0]->object().activeSelf());

    // Extra frames give a scene load that was merely requested the time to show up before its
    // absence is checked.
    Frames(5);
    EXPECT_EQ(scenes.activeBuildIndex(), 2);
    EXPECT_EQ(SceneMarker::awakenings, woken) << "no scene was loaded";
}

TEST_F(DigerKodlarTest, AnInterstitialShowsBetweenLevelsOnlyWhenReady) {
    for (bool ready : {true, false}) {
        SCOPED_TRACE(ready ? "ready" : "not ready");
        MakeLevelScene(2, 3);
        ads->interstitialReady = ready;
        // Compared as a difference, so the result does not depend on adverts shown in the earlier
        // round.
        int shows = ads->interstitialShows;
        menus->nextlevel();
        EXPECT_EQ(ads->interstitialShows, shows + (ready ? 1 : 0));
        Frames(2);
        EXPECT_EQ(scenes.activeBuildIndex(), 2) << "the game does not wait for the advert";
    }
}

TEST_F(DigerKodlarTest, AWatchedRewardedAdvertGivesOneHeartAndResumesAtTheAnchor) {
    // Set before the scene is built, since the first check of the button runs as the scene starts
    // and would otherwise grey it and ask for a load.
    ads->rewardedReady = true;
    MakeLevelScene(2, 5);
    EXPECT_TRUE(heartButton->interactable());
    EXPECT_EQ(heartImage->color.a, 1);
    EXPECT_EQ(ads->rewardedLoads, 0) << "nothing to load while one is ready";
    FailLevel();

    menus->addHeart();
    EXPECT_EQ(ads->rewardedShows, 1);
    EXPECT_EQ(logic->toplananKalp, 0) << "nothing until the advert has been watched";
    // The reward arrives during the next frame and not inside `addHeart`, so the heart count is
    // checked on both sides of this frame. Level 5 puts the anchor at x = 5.
    Frame();
    EXPECT_EQ(logic->toplananKalp, 1);
    EXPECT_EQ(ui->hearttext->text, "1");
    EXPECT_FALSE(MenuOpen(ui->levelFailerMenu));
    EXPECT_EQ(logic->transform().position(), vec3(5, 0, 0)) << "back at the respawn anchor";
    Frame();
    EXPECT_FALSE(ui->levelFailerMenu->activeSelf());
}

TEST_F(DigerKodlarTest, ASkippedRewardedAdvertGivesNothing) {
    ads->rewardedReady = true;
    ads->outcome = AdvertOutcome::Skipped;
    MakeLevelScene(2, 5);
    FailLevel();
    menus->addHeart();
    // A reward would have arrived after a single frame, as in the test above; three leave room for
    // a late one.
    Frames(3);
    EXPECT_EQ(ads->rewardedShows, 1);
    EXPECT_EQ(logic->toplananKalp, 0);
    EXPECT_TRUE(MenuOpen(ui->levelFailerMenu));
    EXPECT_TRUE(ui->levelFailerMenu->activeSelf());
    EXPECT_EQ(logic->transform().position(), vec3(50, 3, 0));
}

TEST_F(DigerKodlarTest, AdvertsEndingWhileTheActionsAreDisabledAreNotHeard) {
    ads->rewardedReady = true;
    MakeLevelScene(2, 5);
    FailLevel();
    menus->SetEnabled(false);
    // Shown directly through the service, because the actions are off and their own `addHeart` is
    // not what is tested. The advert is watched to its end, but nobody is subscribed.
    adverts.ShowRewarded();
    Frames(2);
    EXPECT_EQ(logic->toplananKalp, 0);
    EXPECT_TRUE(ui->levelFailerMenu->activeSelf());

    menus->SetEnabled(true);  // subscribed again
    adverts.ShowRewarded();
    Frame();
    // Exactly 1 and not 2: the advert that ended while the actions were disabled is not made up
    // for after subscribing again.
    EXPECT_EQ(logic->toplananKalp, 1);
}

TEST_F(DigerKodlarTest, WithoutARewardedAdvertTheButtonGreysAndALoadIsAskedEveryTenSeconds) {
    MakeLevelScene(2, 5);
    EXPECT_FALSE(heartButton->interactable());
    EXPECT_EQ(heartImage->color.a, 0.5f);
    EXPECT_EQ(heartImage->color.r, 0.9f) << "only the alpha changes";
    EXPECT_EQ(ads->rewardedLoads, 1) << "checked at once before the first frame";

    FailLevel();
    menus->addHeart();
    EXPECT_EQ(ads->rewardedShows, 0);
    Frames(2);
    EXPECT_EQ(logic->toplananKalp, 0);

    // Taken up to four frames after the first check, so the second load may come after about 9.92
    // s instead of 10. The tolerance of 0.1 covers that; the limit of 600 frames is 12 s.
    double start = ScaledNow();
    ASSERT_TRUE(FramesUntil([&] { return ads->rewardedLoads == 2; }, 600));
    EXPECT_NEAR(ScaledNow() - start, 10, 0.1);
    world.time().SetTimeScale(0);
    // 20 s on the real clock, twice the interval, so a check that ignored the time scale would
    // have asked again.
    Frames(1000);
    EXPECT_EQ(ads->rewardedLoads, 2) << "the check runs on game time";
    world.time().SetTimeScale(1);

    // The button does not react at once: it turns usable at the next periodic check, which finds
    // the advert ready and therefore asks for no further load.
    ads->rewardedReady = true;
    ASSERT_TRUE(FramesUntil([&] { return heartButton->interactable(); }, 600));
    EXPECT_EQ(heartImage->color.a, 1);
    EXPECT_EQ(ads->rewardedLoads, 2);
}

TEST_F(DigerKodlarTest, RestartReloadsTheSceneAndMenuLoadsTheMainMenu) {
    struct Case {
        int scene;
        bool restart;
        int loaded;
    } cases[] = {{2, true, 2}, {3, true, 3}, {2, false, 1}, {3, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + (c.restart ? " restart" : " menu"));
        // Each scene gets a number from its own set, 20 for scene 3 and 4 for scene 2, and neither
        // action may change it.
        MakeLevelScene(c.scene, c.scene == 3 ? 20 : 4);
        int woken = SceneMarker::awakenings;
        if (c.restart)
            menus->restartLevel();
        else
            menus->menu();
        Frames(2);
        EXPECT_EQ(scenes.activeBuildIndex(), c.loaded);
        EXPECT_EQ(SceneMarker::awakenings, woken + 1);
        EXPECT_EQ(store.GetInt(SavedKeys::SelectedLevel), c.scene == 3 ? 20 : 4) << "the level stays";
    }
}

TEST_F(DigerKodlarTest, ScenesChangeThroughTheLoaderWhenTheRunHasOne) {
    // Created before the level scene and still in use after the load, as the run's loader has to
    // outlive the scenes it changes.
    Object& loaderObject = Dormant("Loader");
    loaderObject.AddComponent<LevelLoader>();
    loaderObject.SetActive(true);
    LevelLoader& loader = *LevelLoader::loader;
    MakeLevelScene(2, 16);
    menus->nextlevel();
    EXPECT_TRUE(loader.ls);
    EXPECT_EQ(world.time().timeScale(), 0);
    menus->restartLevel();  // a second request during the load is dropped by the loader
    // Game time stands still during the load, so the wait counts frames; 400 of them are 8 s of
    // real time.
    ASSERT_TRUE(FramesUntil([&] { return !loader.ls; }, 400));
    EXPECT_EQ(scenes.activeBuildIndex(), 2);
    // 16 + 1, stored once by `nextlevel`; the dropped restart leaves it alone.
    EXPECT_EQ(store.GetInt(SavedKeys::SelectedLevel), 17);
}

}  // namespace
}  // namespace kw::flowtest
