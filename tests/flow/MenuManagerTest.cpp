// The main menu: the stored character's display model and the carousel that wraps, the level grid
// unlocked up to "OpenedLevel" with the newest level shining and the locked ones showing a lock, the level start 1.5 s
// after its button (scene 2 below 18, scene 3 from 18) with one load for several presses, the sliding pages with their
// one-second locks, and the publisher's page.
#include "game/flow/MenuManager.h"

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/common/SavedKeys.h"
#include "game/controls/UIButton.h"
#include "game/flow/LevelLoader.h"
#include "platform/ShineEffect.h"
#include "platform/UrlOpener.h"
#include "tests/flow/MenusTestSupport.h"

namespace kw::flowtest {
namespace {

// Levels 0 to 5 have a button, so a stored OpenedLevel of 6 already lies past the last one.
constexpr int kButtons = 6;
// Also the distance between neighbouring pages: with page c current, page i rests at x = (i - c) *
// 1920.
constexpr float kCanvasWidth = 1920;

// Each test writes the stored values first, builds the menu in marker scene 1, and runs one frame
// before it looks at the result. Button handlers are then called directly and the clock is stepped
// frame by frame. A level load shows as a change of the active build index, and
// SceneMarker::awakenings tells how many loads there were.
class MenuManagerTest : public MenusWorld {
protected:
    MenuManagerTest() {
        // The loader pointer is static and outlives a test's world, so it is cleared here and
        // again in the destructor to keep one test's loader out of the next.
        LevelLoader::loader = nullptr;
        EnterScene(1);
    }
    ~MenuManagerTest() override { LevelLoader::loader = nullptr; }

    // The menu scene: three display models, the camera at local x 4 (page positions 4 and 14),
    // six level buttons with a shine and a hidden lock each, and two pages on a 1920-wide canvas.
    MenuManager& MakeMenu() {
        // The object stays inactive until every field is filled in, because activation wakes the
        // component. The manager pointer is expected right after this method returns, before the
        // first frame.
        Object& o = Dormant("MenuManager");
        MenuManager& m = o.AddComponent<MenuManager>();
        m.charSpawnPoint = world.CreateObject("CharSpawn").transform();
        m.startParticlePos = world.CreateObject("ParticlePos").transform();
        // The numbered names let Model() tell which template was instantiated. The voice hangs
        // below the model, where GetComponentInChildren finds it.
        for (int i = 0; i < 3; ++i)
            m.chars.push_back(MakeTemplate("Model" + std::to_string(i), [this](Object& model) {
                TriggerAnimator(model);
                Sound("Voice", &model.transform());
            }));
        m.startParticle = MakeTemplate("Sparkle");
        Object& camera = world.CreateObject("MenuCamera");
        // x equals the first entry of menuCameraPoss, so the menu opens without a slide. The
        // non-zero y and z show later that a slide moves x alone.
        camera.transform().SetLocalPosition(vec3{4, 2, -10});
        m.menuCamera = camera;
        m.menuCameraPoss = {4, 14};

        Object& canvas = world.CreateObject("Canvas");
        RectTransform& canvasRect = canvas.AddComponent<RectTransform>();
        canvasRect.SetSizeDelta(vec2{kCanvasWidth, 1080});
        m.Canvas = canvasRect;
        for (int page = 0; page < 2; ++page) {
            Object& p = world.CreateObject("Page" + std::to_string(page), &canvas.transform());
            // Page 1 starts at 500 rather than 1920, so a test can tell a position derived from
            // the canvas width from one read off the page. The y of 30 must survive a slide, while
            // the z of 7 must become 0.
            p.transform().SetLocalPosition(vec3{page == 0 ? 0.0f : 500.0f, 30, 7});
            m.Menus.push_back(p.transform());
        }
        Object& panel = world.CreateObject("Levels", &m.Menus[1]->transform());
        for (int k = 0; k < kButtons; ++k) {
            Object& b = world.CreateObject("Level" + std::to_string(k), &panel.transform());
            b.AddComponent<Image>();
            b.AddComponent<UIButton>();
            b.AddComponent<ShineEffect>();
            // The lock is the button's only child, which is why the unlock test can read it with
            // GetChild(0). It starts hidden, so a visible lock must have been switched on by the
            // menu.
            world.CreateObject(std::string(MenuManager::kLockChild), &b.transform()).SetActive(false);
        }
        m.ButtonsPanel = panel;
        m.moreGamesUrl = "https://publisher.example/games";
        o.SetActive(true);
        return m;
    }

    std::vector<Object*> Children(Transform& parent) {
        std::vector<Object*> out;
        for (Transform* c : parent.children()) out.push_back(&c->object());
        return out;
    }
    // The one display model under the spawn point, by name; fails unless there is exactly one.
    std::string Model(MenuManager& m) {
        std::vector<Object*> models;
        // A replaced model can still be listed under the spawn point while its destruction is
        // pending, so it is left out. The remaining one must also be the object instantiateChar
        // refers to.
        for (Object* o : Children(*m.charSpawnPoint))
            if (!o->IsDestroying()) models.push_back(o);
        EXPECT_EQ(models.size(), 1u);
        EXPECT_EQ(m.instantiateChar.Get(), models.empty() ? nullptr : models[0]);
        return models.empty() ? std::string() : models[0]->name();
    }
    // Frames until the active scene changes from the menu, or `limit` frames.
    int FramesUntilLoaded(int limit) {
        // The result is at least 1 when a load happened and -1 when the limit ran out, so callers
        // test for a value above 0. The menu has to be in scene 1 when this is called, or the
        // first frame already counts as a load.
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (scenes.activeBuildIndex() != 1) return i + 1;
        }
        return -1;
    }
};

TEST_F(MenuManagerTest, StartShowsTheStoredCharacterAndPreparesTheMenu) {
    store.SetInt(SavedKeys::SelectedChar, 1);
    // Multi-touch and the frame rate are set to the opposite of what the menu wants, so the checks
    // below see a real change.
    input.SetMultiTouchEnabled(true);
    world.time().SetTargetFrameRate(30);
    MenuManager& m = MakeMenu();
    EXPECT_EQ(MenuManager::manager.Get(), &m);
    Frame();
    EXPECT_EQ(m.SC, 1);
    EXPECT_EQ(Model(m), "Model1");
    EXPECT_FALSE(input.multiTouchEnabled());
    EXPECT_EQ(world.time().targetFrameRate(), 60);
    EXPECT_EQ(m.levelButtons.size(), size_t(kButtons));
    EXPECT_EQ(m.levelButtons[3]->object().name(), "Level3") << "hierarchy order";
    EXPECT_EQ(m.cameraPos, 4);
    EXPECT_EQ(m.menuCameraPos, 4);
    EXPECT_EQ(m.MenuPosStatic, (std::vector<float>{0, kCanvasWidth}));
    EXPECT_EQ(m.MenuPossDyn, (std::vector<float>{0, kCanvasWidth}));
    EXPECT_EQ(ads->rewardedLoads, 1);
    EXPECT_EQ(ads->interstitialLoads, 1);
}

TEST_F(MenuManagerTest, LevelButtonsUnlockUpToTheOpenedLevelAndTheNewestShines) {
    struct Case {
        int opened;   // 0 also stands for a fresh install
        // Button k is open when k <= opened, and the shine belongs to k == opened. With 3, buttons
        // 0 to 3 are open, 4 and 5 are locked and 3 shines; with 6 or 40 all are open and no
        // button matches.
        int shining;  // -1: none
    } cases[] = {{0, 0}, {3, 3}, {kButtons - 1, kButtons - 1}, {kButtons, -1}, {40, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("OpenedLevel " + std::to_string(c.opened));
        EnterScene(1);
        store.SetInt(SavedKeys::OpenedLevel, c.opened);
        MenuManager& m = MakeMenu();
        Frame();
        for (int k = 0; k < kButtons; ++k) {
            UIButton& b = *m.levelButtons[k];
            EXPECT_EQ(b.interactable(), k <= c.opened) << "button " << k;
            EXPECT_EQ(b.transform().GetChild(0)->object().activeSelf(), k > c.opened) << "button " << k << "'s lock";
            EXPECT_EQ(b.object().GetComponent<ShineEffect>()->isPlaying(), k == c.shining) << "button " << k;
        }
    }
}

TEST_F(MenuManagerTest, TheCarouselWrapsAndStoresTheCharacter) {
    store.SetInt(SavedKeys::SelectedChar, 2);
    MenuManager& m = MakeMenu();
    Frame();
    ASSERT_EQ(Model(m), "Model2");

    // With three models the index wraps at both ends. Starting from 2, next gives 0 and then 1,
    // previous gives 0 and then wraps to 2.
    struct Step {
        bool next;
        int sc;
    } steps[] = {{true, 0}, {true, 1}, {false, 0}, {false, 2}, {false, 1}, {true, 2}, {true, 0}};
    int sparkles = 0;
    for (const Step& s : steps) {
        if (s.next)
            m.NextChar();
        else
            m.PrevChar();
        ++sparkles;
        Frame();
        SCOPED_TRACE(std::string(s.next ? "next" : "previous") + " to " + std::to_string(s.sc));
        EXPECT_EQ(m.SC, s.sc);
        EXPECT_EQ(store.GetInt(SavedKeys::SelectedChar), s.sc);
        EXPECT_EQ(Model(m), "Model" + std::to_string(s.sc));
        // Start adds no sparkle and each step adds one, so the count equals the number of steps
        // taken so far.
        EXPECT_EQ(m.startParticlePos->childCount(), sparkles);
    }
}

TEST_F(MenuManagerTest, AStoredCharacterOutsideTheListShowsTheSameModelAsTheLevelPlays) {
    // The stored index is clamped to 0..2, not wrapped: 7 and 3 show model 2, and -4 shows model
    // 0.
    struct Case {
        int stored, shown;
    } cases[] = {{7, 2}, {3, 2}, {-4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EnterScene(1);
        store.SetInt(SavedKeys::SelectedChar, c.stored);
        MenuManager& m = MakeMenu();
        Frame();
        EXPECT_EQ(m.SC, c.shown);
        EXPECT_EQ(Model(m), "Model" + std::to_string(c.shown));
        // The carousel goes on from the clamped index. A stored 7 leads to 2 and then 0, whereas
        // stepping from the raw 7 would give 8 % 3 = 2.
        m.NextChar();
        EXPECT_EQ(m.SC, (c.shown + 1) % 3);
    }
}

TEST_F(MenuManagerTest, ALevelStartsOneAndAHalfSecondsAfterItsButton) {
    // Levels 17 and 18 sit on either side of the change from scene 2 to scene 3.
    struct Case {
        int level, scene;
    } cases[] = {{0, 2}, {17, 2}, {18, 3}, {30, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        EnterScene(1);
        MenuManager& m = MakeMenu();
        Frame();
        Animator& animator = *m.instantiateChar->GetComponent<Animator>();
        AudioSource& voice = *m.instantiateChar->GetComponentInChildren<AudioSource>();
        m.SelectLevel(c.level);
        EXPECT_EQ(m.selectedlevel, c.level);
        EXPECT_EQ(store.GetInt(SavedKeys::SelectedLevel), c.level);
        EXPECT_TRUE(voice.isPlaying());
        double pressed = ScaledNow();
        // The trigger set by the press is taken on the animator's next step, so the state is read
        // one frame later.
        Frame();
        EXPECT_TRUE(animator.GetCurrentStateInfo(0).IsName("Selected"));

        // Game time: a paused clock holds the start back.
        world.time().SetTimeScale(0);
        // At 0.02 s a frame this is 2 s of real time, longer than the 1.5 s delay, so a timer that
        // ignored the time scale would have loaded the level by now.
        Frames(100);
        EXPECT_EQ(scenes.activeBuildIndex(), 1);
        world.time().SetTimeScale(1);
        int woken = SceneMarker::awakenings;
        ASSERT_GT(FramesUntilLoaded(200), 0);
        // Both times are on the scaled clock, so the pause does not count. The tolerance is a
        // little over one frame.
        EXPECT_NEAR(ScaledNow() - pressed, 1.5, 0.03);
        EXPECT_EQ(scenes.activeBuildIndex(), c.scene);
        EXPECT_EQ(SceneMarker::awakenings, woken + 1);
    }
}

TEST_F(MenuManagerTest, SeveralPressesLoadTheLevelPressedLastOnce) {
    // The cases without a loader come first, because the static loader pointer is not cleared
    // between cases.
    struct Case {
        bool withLoader;
        bool earlierPress;  // a press one second before the two of the same frame
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.withLoader ? "through the loader" : "without a loader") +
                     (c.earlierPress ? ", after an earlier press" : ""));
        EnterScene(1);
        if (c.withLoader && !LevelLoader::loader) {
            Object& l = Dormant("Loader");
            l.AddComponent<LevelLoader>();
            l.SetActive(true);
        }
        MenuManager& m = MakeMenu();
        Frame();
        int woken = SceneMarker::awakenings;
        if (c.earlierPress) {
            // Level 4 belongs to scene 2, while 20 and 21 belong to scene 3, so the scene index
            // shows whether this earlier press won. Between 20 and 21 the stored level decides.
            m.SelectLevel(4);
            Frames(50);  // one second
        }
        m.SelectLevel(20);
        m.SelectLevel(21);  // a second finger in the same frame
        ASSERT_GT(FramesUntilLoaded(100), 0);
        EXPECT_EQ(scenes.activeBuildIndex(), 3) << "the level pressed last";
        EXPECT_EQ(store.GetInt(SavedKeys::SelectedLevel), 21);
        if (c.withLoader) {
            ASSERT_TRUE(FramesUntil([] { return !LevelLoader::loader->ls; }, 400));
        }
        // Four more seconds outlast the 1.5 s delay of any press, so a start left pending would
        // show up as a second awakening.
        Frames(200);
        EXPECT_EQ(scenes.activeBuildIndex(), 3);
        EXPECT_EQ(SceneMarker::awakenings, woken + 1) << "one load";
    }
}

TEST_F(MenuManagerTest, PagesSlideWithTheCameraAndEachActionLocksForASecond) {
    MenuManager& m = MakeMenu();
    Frame();
    Transform& camera = m.menuCamera->transform();
    Transform& page0 = *m.Menus[0];
    Transform& page1 = *m.Menus[1];

    m.NextMenu();
    EXPECT_EQ(m.currentMenu, 1);
    EXPECT_FALSE(m.nextButton);
    EXPECT_EQ(m.menuCameraPos, 14);
    EXPECT_EQ(m.MenuPosStatic, (std::vector<float>{-kCanvasWidth, 0}));
    Frame();  // f = 0.02 x 25 = 0.5 of the way
    // Halfway from 4 to 14 is 4 + 10 * 0.5 = 9.
    EXPECT_FLOAT_EQ(m.cameraPos, 9);
    EXPECT_EQ(camera.localPosition(), vec3(9, 2, -10));
    EXPECT_FLOAT_EQ(page0.localPosition().x, -kCanvasWidth / 2);
    // Halfway from 1920 to 0 is 960; a slide from the page's original x of 500 would give 250.
    EXPECT_FLOAT_EQ(page1.localPosition().x, kCanvasWidth / 2);
    EXPECT_EQ(page0.localPosition().y, 30);
    EXPECT_EQ(page0.localPosition().z, 0);

    m.NextMenu();  // on the last page
    EXPECT_EQ(m.currentMenu, 1);
    // The remaining distance halves each frame, so it is negligible after these. Only 41 frames,
    // or 0.82 s, have passed since the press, so the lock still holds; ten more make 1.02 s.
    Frames(40);
    EXPECT_NEAR(camera.localPosition().x, 14, 1e-3);
    EXPECT_NEAR(page0.localPosition().x, -kCanvasWidth, 1e-2);
    EXPECT_NEAR(page1.localPosition().x, 0, 1e-2);
    EXPECT_FALSE(m.nextButton);
    Frames(10);
    EXPECT_TRUE(m.nextButton) << "unlocked one second after use";

    m.BackMenu();
    EXPECT_EQ(m.currentMenu, 0);
    EXPECT_FALSE(m.backButton);
    EXPECT_EQ(m.menuCameraPos, 4);
    EXPECT_EQ(m.MenuPosStatic, (std::vector<float>{0, kCanvasWidth}));
    // Next and back have separate locks, so a back press does not block this one.
    m.NextMenu();  // the next action is free again
    EXPECT_EQ(m.currentMenu, 1);
    m.BackMenu();  // but the back action is locked
    EXPECT_EQ(m.currentMenu, 1);
    Frames(51);
    m.BackMenu();
    EXPECT_EQ(m.currentMenu, 0);
    Frames(51);
    m.BackMenu();  // already on the first page
    EXPECT_EQ(m.currentMenu, 0);
    // A press that changes no page does not start the lock either.
    EXPECT_TRUE(m.backButton);
}

TEST_F(MenuManagerTest, MoreGamesOpensThePublishersPage) {
    std::vector<std::string> opened;
    // The launcher is replaced by a recorder, so no browser opens.
    UrlLauncher previous = SetUrlLauncher([&](const std::vector<std::string>& argv) {
        opened = argv;
        return true;
    });
    MenuManager& m = MakeMenu();
    Frame();
    m.MoreGames();
    // Restored before the assertions, because a failed ASSERT leaves the test at once and the
    // recorder refers to the local vector.
    SetUrlLauncher(previous);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.back(), "https://publisher.example/games");
}

}  // namespace
}  // namespace kw::flowtest
