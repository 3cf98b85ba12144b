// The game's first two scenes as the project's main build plays them: the boot scene hands over to
// the main menu behind the start loading screen; the menu's level grid unlocks up to "OpenedLevel"
// with the newest level shining, its character buttons wrap and store the choice, and a level
// button stores the level and asks the loader for the level scene 1.5 s later, once however often
// it is pressed. Runs go through the keyway command, headless, with real touches on the buttons;
// what a trace cannot show (the shine, the character-change effect) is looked at in a world that
// loads the menu scene itself.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/audio/AudioSource.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Graphic.h"
#include "game/GameTypes.h"
#include "game/controls/UIButton.h"
#include "game/flow/MenuManager.h"
#include "platform/ShineEffect.h"
#include "platform/UrlOpener.h"
#include "tests/content/HeadlessPlay.h"
#include "tests/content/ProjectSceneWorld.h"

namespace kw::apptest {
namespace {

using nlohmann::json;

constexpr double kDt = 1.0 / 60;  // the headless frame time
constexpr int kLevels = 24;       // buttons in the menu's grid: 18 of the first set, 6 of the second
constexpr int kChars = 3;

// The main build lists the level scene of the first set at index 2 once it has one.
bool BuildHasFirstLevelSet() {
    json build = json::parse(ReadText(test::ProjectContent() / "builds/main.json"));
    return build["scenes"].size() > 2;
}

// Screen points of the menu's buttons on the headless 1920x1080 screen (canvas scale 1): the canvas
// centre (960, 540) plus each element's place in scenes/menu.json.
constexpr vec2 kPlayButton{960, 140};
constexpr vec2 kPrevCharButton{530, 580};
constexpr vec2 kNextCharButton{1390, 580};
vec2 LevelButton(int k) {
    // Six to a row below the grid's centre (0, -40); the second set's row sits 40 units lower.
    float x = -500.0f + 200.0f * float(k % 6);
    float y = 280.0f - 180.0f * float(k / 6) - (k >= 18 ? 40.0f : 0.0f);
    return {960 + x, 540 - 40 + y};
}

// One headless run of the project's main build from scene 0.
Play PlayMain(const Sandbox& box, double seconds, const std::vector<std::string>& traces,
              const Timeline* timeline = nullptr) {
    return PlayRun(box,
                   {"--headless", "--content", test::ProjectContent().string(), "--seconds", std::to_string(seconds)},
                   traces, timeline);
}

// The menu is up and the start screen gone a little after two seconds; the level page has slid in
// by this time after a tap on the play button at kMenuUp.
constexpr double kMenuUp = 2.3;
constexpr double kLevelPageIn = 3.2;

TEST(BootMenu, AFreshInstallBootsBehindTheStartScreenIntoTheMenuWhileGameTimeStandsStill) {
    RegisterGameTypes();
    Sandbox box;
    const std::string bar = "/Loader/StartLoadingScreen/Bar:Slider.value";
    Play p = PlayMain(box, 3,
                      {"LevelLoader.InstanceLoadScreen", "LevelLoader.progress", bar, "MenuManager.instantiateChar",
                       "MenuManager.levelButtons.0.interactable", "MenuManager.levelButtons.1.interactable"});
    ASSERT_GT(p.frames.size(), 170u);

    // Scene 0's request switches the menu in at the end of the first frame; its loader stays.
    ASSERT_EQ(p.frames[0]["scene"], 1);
    EXPECT_EQ(p.Value(0, "LevelLoader.InstanceLoadScreen"), "/Loader/StartLoadingScreen");
    EXPECT_EQ(p.Value(1, "MenuManager.instantiateChar"), "/CharSpawn/Knight")
        << "character 0, started behind the screen";

    size_t lift = 0;  // the first frame without the screen
    size_t barStart = 0;
    float last = -1;
    for (size_t i = 0; i < p.frames.size() && !lift; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        if (p.Value(i, "LevelLoader.InstanceLoadScreen").is_null()) {
            lift = i;
            break;
        }
        EXPECT_EQ(p.frames[i]["scene"], 1);
        EXPECT_EQ(p.frames[i]["timeScale"], 0);
        EXPECT_EQ(p.Scaled(i), p.Scaled(0)) << "game time stands still behind the screen";
        float progress = p.Value(i, "LevelLoader.progress").get<float>();
        EXPECT_GE(progress, last);
        EXPECT_FLOAT_EQ(p.Value(i, bar).get<float>(), progress) << "the screen's bar shows the loader's progress";
        if (progress == 0) barStart = i;
        last = progress;
    }
    ASSERT_GT(lift, 0u) << "the start screen never lifted";
    EXPECT_GT(last, 98.0f);
    EXPECT_NEAR(p.Real(lift) - p.Real(barStart), 2.0, 2 * kDt) << "the bar fills over two real seconds";
    for (size_t i = lift; i < p.frames.size(); ++i) {
        EXPECT_EQ(p.frames[i]["timeScale"], 1) << "frame " << i + 1;
        EXPECT_EQ(p.frames[i]["scene"], 1);
    }
    EXPECT_GT(p.Scaled(p.frames.size() - 1), p.Scaled(lift)) << "game time runs again";
    EXPECT_EQ(p.Value(lift, "MenuManager.levelButtons.0.interactable"), true);
    EXPECT_EQ(p.Value(lift, "MenuManager.levelButtons.1.interactable"), false);

    // Showing the menu stores nothing.
    std::string stored = ReadText(box.dir() / "settings.json");
    EXPECT_TRUE(stored.empty() || json::parse(stored).empty()) << stored;
    EXPECT_FALSE(Contains(p.result.log, "error")) << p.result.log;
}

// Each tap is held this long: a quick one begins and ends within a single frame.
class CharacterButtons : public ::testing::TestWithParam<double> {};

TEST_P(CharacterButtons, WrapBothWaysAndStoreTheChoice) {
    RegisterGameTypes();
    Sandbox box;
    struct Step {
        bool next;
        int sc;
        const char* model;
    } steps[] = {{true, 1, "Fox"},    {true, 2, "Robot"}, {true, 0, "Knight"},
                 {false, 2, "Robot"}, {false, 1, "Fox"},  {false, 0, "Knight"}};
    Timeline timeline;
    double t = kMenuUp;
    for (const Step& s : steps) {
        const vec2 button = s.next ? kNextCharButton : kPrevCharButton;
        t += 0.3;
        timeline.Touch(t, 0, "began", button).Touch(t + GetParam(), 0, "ended", button);
    }
    Play p =
        PlayMain(box, t + 0.3, {"MenuManager.SC", "MenuManager.instantiateChar", "settings:SelectedChar"}, &timeline);

    EXPECT_TRUE(p.ValueAt(kMenuUp, "settings:SelectedChar").is_null());
    t = kMenuUp;
    for (const Step& s : steps) {
        t += 0.3;
        SCOPED_TRACE(std::string(s.next ? "next" : "previous") + " to " + std::to_string(s.sc));
        EXPECT_EQ(p.ValueAt(t + 0.2, "MenuManager.SC"), s.sc);
        EXPECT_EQ(p.ValueAt(t + 0.2, "settings:SelectedChar"), s.sc);
        EXPECT_EQ(p.ValueAt(t + 0.2, "MenuManager.instantiateChar"), std::string("/CharSpawn/") + s.model);
    }
}

INSTANTIATE_TEST_SUITE_P(Taps, CharacterButtons, ::testing::Values(0.05, 0.0), [](const auto& info) {
    return info.param > 0 ? std::string("HeldForThreeFrames") : std::string("WithinOneFrame");
});

TEST(BootMenu, ALevelButtonStoresTheLevelAndAsksForTheLevelSceneOneAndAHalfSecondsLater) {
    RegisterGameTypes();
    Sandbox box;
    const double press = kLevelPageIn;
    Timeline timeline;
    timeline.Tap(kMenuUp, kPlayButton).Tap(press, LevelButton(0));
    const std::string bar = "/Loader/LoadingScreen/Bar:Slider.value";
    Play p = PlayMain(
        box, press + 0.05 + 1.5 + 2.5,
        {"MenuManager.currentMenu", "settings:SelectedLevel", "LevelLoader.ls", "LevelLoader.InstanceLoadScreen", bar},
        &timeline);

    EXPECT_EQ(p.ValueAt(press, "MenuManager.currentMenu"), 1) << "the play button opened the level page";
    EXPECT_TRUE(p.ValueAt(press, "settings:SelectedLevel").is_null());
    size_t released = p.At(press + 0.05);  // the tap's click
    EXPECT_EQ(p.Value(released, "settings:SelectedLevel"), 0);

    std::vector<size_t> loads = p.Rises("LevelLoader.ls");
    ASSERT_EQ(loads.size(), 2u) << "the boot's load and the level's";
    size_t load = loads[1];
    EXPECT_NEAR(p.Scaled(load) - p.Scaled(released), 1.5, 1.5 * kDt) << "1.5 s of game time after the press";
    EXPECT_EQ(p.Value(load, "LevelLoader.InstanceLoadScreen"), "/Loader/LoadingScreen") << "the later loads' screen";
    EXPECT_EQ(p.frames[load]["timeScale"], 0);
    size_t filling = p.At(p.Real(load) + 1.5);
    EXPECT_GT(p.Value(filling, bar).get<float>(), 60.0f) << "its bar fills on the real clock";

    size_t end = p.frames.size() - 1;
    EXPECT_EQ(p.Value(end, "LevelLoader.ls"), false);
    EXPECT_EQ(p.frames[end]["timeScale"], 1);
    if (BuildHasFirstLevelSet()) {
        EXPECT_EQ(p.frames[end]["scene"], 2);
    } else {
        // Until the first level set is in the build, the request for it is what can be seen.
        EXPECT_EQ(p.frames[end]["scene"], 1);
        EXPECT_TRUE(Contains(p.result.log, "no scene with build index 2")) << p.result.log;
    }
}

TEST(BootMenu, ASecondLevelButtonPressedBeforeOrDuringTheLoadStartsNoSecondLoad) {
    RegisterGameTypes();
    struct Case {
        const char* name;
        double secondPress;  // after the first press
        int selected;        // the level stored in the end
    } cases[] = {
        {"within the 1.5 s before the load", 0.6, 3}, {"on the loading screen", 2.5, 2},  // the screen covers the grid
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.File("settings.json", R"({"OpenedLevel": 3})");
        const double first = kLevelPageIn;
        Timeline timeline;
        timeline.Tap(kMenuUp, kPlayButton).Tap(first, LevelButton(2)).Tap(first + c.secondPress, LevelButton(3));
        Play p = PlayMain(box, first + c.secondPress + 1.5 + 2.5 + 1, {"settings:SelectedLevel", "LevelLoader.ls"},
                          &timeline);
        std::vector<size_t> loads = p.Rises("LevelLoader.ls");
        EXPECT_EQ(loads.size(), 2u) << "the boot's load and one level load";
        if (loads.size() > 1) {
            EXPECT_NEAR(p.Scaled(loads[1]) - p.Scaled(p.At(first + 0.05)), 1.5, 1.5 * kDt)
                << "started by the first press";
        }
        EXPECT_EQ(p.Value(p.frames.size() - 1, "settings:SelectedLevel"), c.selected);
    }
}

// The menu scene of the project loaded on its own (no loader) into a world with the engine's
// modules, for what a trace cannot show.
class MenuSceneTest : public ::testing::Test, protected test::ProjectSceneWorld {
protected:
    static constexpr float kStep = 0.02f;

    MenuManager& Open() {
        EXPECT_TRUE(scenes.LoadScene(1));
        loop.RunFrame(kStep);
        MenuManager* m = MenuManager::manager.Get();
        EXPECT_NE(m, nullptr);
        return *m;
    }
    AudioSource& Source(const std::string& path) {
        Object* o = world.FindPath(path);
        AudioSource* source = o ? o->GetComponent<AudioSource>() : nullptr;
        if (!source) throw std::runtime_error("no audio source at " + path);
        return *source;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.RunFrame(kStep);
    }
    void Frame() { Frames(1); }
};

TEST_F(MenuSceneTest, TheGridUnlocksUpToTheOpenedLevelAndTheNewestOneShines) {
    struct Case {
        std::optional<int> opened;  // none: a fresh install
        int shining;                // -1: none
    } cases[] = {{std::nullopt, 0}, {3, 3}, {17, 17}, {18, 18}, {kLevels - 1, kLevels - 1}, {kLevels, -1}, {40, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("OpenedLevel " + (c.opened ? std::to_string(*c.opened) : std::string("absent")));
        if (c.opened) store.SetInt("OpenedLevel", *c.opened);
        MenuManager& m = Open();
        ASSERT_EQ(m.levelButtons.size(), size_t(kLevels));
        int open = c.opened.value_or(0);
        for (int k = 0; k < kLevels; ++k) {
            UIButton& b = *m.levelButtons[k];
            EXPECT_EQ(b.object().name(), "Level" + std::to_string(k)) << "grid order";
            EXPECT_EQ(b.interactable(), k <= open) << "button " << k;
            ShineEffect* shine = b.object().GetComponent<ShineEffect>();
            ASSERT_NE(shine, nullptr) << "button " << k;
            EXPECT_EQ(shine->isPlaying(), k == c.shining) << "button " << k;
        }
    }
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

// Every level button shows its level number (1 to 24), locked or not; a locked one also shows a
// lock.
TEST_F(MenuSceneTest, EveryLevelButtonShowsItsNumberAndTheLockedOnesALock) {
    for (int opened : {0, 5, 17, 18, kLevels - 1, kLevels}) {
        SCOPED_TRACE("OpenedLevel " + std::to_string(opened));
        store.SetInt("OpenedLevel", opened);
        MenuManager& m = Open();
        ASSERT_EQ(m.levelButtons.size(), size_t(kLevels));
        for (int k = 0; k < kLevels; ++k) {
            SCOPED_TRACE("button " + std::to_string(k));
            Object& button = m.levelButtons[k]->object();
            std::vector<Text*> shown;
            button.GetComponentsInChildren<Text>(shown);  // the active ones
            ASSERT_FALSE(shown.empty()) << "no label shows";
            for (Text* label : shown) {
                EXPECT_EQ(label->text, std::to_string(k + 1)) << label->object().name();
                EXPECT_GT(label->displayedColor().a, 0.9f) << label->object().name();
            }
            Transform* lock = button.transform().Find(MenuManager::kLockChild);
            ASSERT_NE(lock, nullptr);
            EXPECT_EQ(lock->object().activeInHierarchy(), k > opened);
            Image* picture = lock->object().GetComponent<Image>();
            ASSERT_NE(picture, nullptr);
            EXPECT_EQ(picture->sprite, "ui/lock.png");
        }
    }
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

TEST_F(MenuSceneTest, EachLevelButtonChoosesItsOwnLevelWithAClick) {
    store.SetInt("OpenedLevel", kLevels);
    MenuManager& m = Open();
    AudioSource& click = Source("/UISound");
    ASSERT_EQ(m.levelButtons.size(), size_t(kLevels));
    for (int k = kLevels - 1; k >= 0; --k) {
        click.Stop();
        m.levelButtons[k]->Press();
        EXPECT_EQ(m.selectedlevel, k);
        EXPECT_EQ(store.GetInt("SelectedLevel"), k);
        EXPECT_TRUE(click.isPlaying()) << "button " << k;
    }
}

TEST_F(MenuSceneTest, MusicPlaysOnTheMusicGroupAndEachMenuButtonDoesItsActionWithAClickOnTheUiGroup) {
    MenuManager& m = Open();
    AudioSource& music = Source("/Music");
    EXPECT_TRUE(music.isPlaying());
    EXPECT_TRUE(music.loop);
    ASSERT_TRUE(music.outputAudioMixerGroup);
    EXPECT_EQ(music.outputAudioMixerGroup->name(), "Music");
    AudioSource& click = Source("/UISound");
    EXPECT_FALSE(click.isPlaying());
    ASSERT_TRUE(click.outputAudioMixerGroup);
    EXPECT_EQ(click.outputAudioMixerGroup->name(), "SFXUI");

    std::vector<std::string> opened;
    UrlLauncher old = SetUrlLauncher([&opened](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    struct Case {
        const char* button;
        std::function<bool()> done;
    } cases[] = {
        {"/MenuCanvas/CharacterPage/NextChar", [&] { return m.SC == 1; }},
        {"/MenuCanvas/CharacterPage/PrevChar", [&] { return m.SC == 0; }},
        {"/MenuCanvas/CharacterPage/Play", [&] { return m.currentMenu == 1; }},
        {"/MenuCanvas/LevelPage/Back", [&] { return m.currentMenu == 0; }},
        {"/MenuCanvas/CharacterPage/MoreGames", [&] { return opened.size() == 1 && opened[0] == m.moreGamesUrl; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        Object* o = world.FindPath(c.button);
        ASSERT_NE(o, nullptr);
        Button* button = o->GetComponent<Button>();
        ASSERT_NE(button, nullptr);
        click.Stop();
        button->Press();
        EXPECT_TRUE(c.done());
        EXPECT_TRUE(click.isPlaying());
    }
    SetUrlLauncher(std::move(old));
    EXPECT_TRUE(IsWebAddress(m.moreGamesUrl)) << m.moreGamesUrl;
}

// The mouse over a menu button, away again and clicking it, routed by the event system: the hover
// picture and sound and the caption's swell, then the plain face and the settled caption, then the
// pop. A pass-over during the hover's first pass leaves the state alone.
TEST_F(MenuSceneTest, MenuButtonsAnswerThePointerWithPictureCaptionAndSound) {
    Open();
    // The mouse button goes down and up within frames, as the platform's events arrive: before the
    // event system routes the pointers.
    std::function<void()> during;
    loop.inputHooks.insert(loop.inputHooks.begin(), [&] {
        if (during) std::exchange(during, nullptr)();
    });
    input.SetMousePresent(true);
    input.SetMousePosition({200, 900});  // over the stage, no button
    Frames(30);
    // Play last: its click opens the level page.
    for (const char* path : {"/MenuCanvas/CharacterPage/NextChar", "/MenuCanvas/CharacterPage/Play"}) {
        SCOPED_TRACE(path);
        Object& button = *world.FindPath(path);
        Image& face = *button.GetComponent<Image>();
        Transform& caption = *button.transform().Find("Caption");
        AudioSource& sound = *button.GetComponent<AudioSource>();
        const vec2 centre = path == std::string("/MenuCanvas/CharacterPage/Play") ? kPlayButton : kNextCharButton;
        EXPECT_EQ(face.sprite, "");
        input.SetMousePosition(centre);
        Frame();
        EXPECT_EQ(face.sprite, "ui/button_hover.png");
        EXPECT_TRUE(sound.isPlaying()) << "the hover sound";
        Frames(8);
        EXPECT_GT(caption.localScale().x, 1.1f) << "the caption swells";
        Frames(20);
        input.SetMousePosition({200, 900});
        Frame();
        EXPECT_EQ(face.sprite, "");
        Frames(20);
        EXPECT_NEAR(caption.localScale().x, 1, 1e-3f) << "and settles back";
        EXPECT_FALSE(sound.isPlaying());
        input.SetMousePosition(centre);
        Frames(30);
        during = [&] { input.SetMouseButton(0, true); };
        Frame();
        during = [&] { input.SetMouseButton(0, false); };
        Frame();
        EXPECT_EQ(face.sprite, "") << "a click shows the plain face";
        EXPECT_TRUE(sound.isPlaying()) << "the pop";
        input.SetMousePosition({200, 900});
        Frames(30);
    }
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(MenuSceneTest, ACharacterChangeLeavesAShortEffectThatRemovesItself) {
    MenuManager& m = Open();
    Transform& spot = *m.startParticlePos;
    for (int i = 0; i < kChars; ++i) m.NextChar();
    Frames(1);
    ASSERT_EQ(spot.childCount(), kChars);
    for (Transform* effect : spot.children()) {
        ParticleSystem* particles = effect->object().GetComponent<ParticleSystem>();
        ASSERT_NE(particles, nullptr);
        EXPECT_TRUE(particles->isPlaying());
    }
    Frames(100);  // two seconds
    EXPECT_EQ(spot.childCount(), 0) << "each effect went once its particles ended";
    EXPECT_EQ(m.SC, 0);
}

}  // namespace
}  // namespace kw::apptest
