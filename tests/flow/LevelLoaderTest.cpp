// The scene loader: one loader kept across loads, the start screen on the first load and the other
// screen afterwards, game time held at 0 while the scene loads and the bar fills over two seconds of
// real time, one load at a time, and the boot scene's request for the main menu.
#include "game/flow/LevelLoader.h"

#include <vector>

#include "game/character/CameraTarget.h"
#include "game/common/GameManager.h"
#include "game/common/SavedKeys.h"
#include "game/flow/LevelLoadScene.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

// Notes the time scale and the loaded scene that its object sees when it starts.
class LoadWitness : public Behaviour {
public:
    // The scene texts below refer to this component by the name FlowLoadWitness, not by its class
    // name.
    KW_COMPONENT(FlowLoadWitness, Behaviour)
    float timeScaleAtStart = -1;
    int starts = 0;
    void Start() override {
        // The field begins at -1, so a recorded 0 proves that Start ran while time was held, and
        // cannot be mistaken for a witness that never started.
        timeScaleAtStart = world().time().timeScale();
        ++starts;
    }
};

// Builds a loading-screen template whose root carries the given name, by which the tests tell the
// two screens apart. LevelLoadScene finds its slider and its key prompt through the ids of the two
// children. The slider runs from 0 to 100, the same scale as the loader's progress, so the two can
// be compared directly.
std::string Screen(const std::string& name) {
    return R"({"format": "keyway-scene/1", "objects": [{"name": ")" + name + R"(", "components": [
        {"type": "RectTransform"}, {"type": "Canvas"}, {"type": "LevelLoadScene", "slider": "#bar", "presKeyAny": "#any"}],
        "children": [
          {"id": "bar", "name": "Bar", "components": [{"type": "RectTransform", "sizeDelta": [600, 30]},
                                                       {"type": "Slider", "minValue": 0, "maxValue": 100}]},
          {"id": "any", "name": "PressAnyKey"}]}]})";
}

// Wraps one or more comma-separated object texts into a whole document. The hero template is built
// with it too.
std::string Scene(const std::string& objects) {
    return R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}";
}

// Fixture with a small build of four scenes written as files: boot, menu and two plain levels.
// Most tests call Boot to get past the first load and then use the kept loader. A load is in
// progress while the loader's ls is set, so the tests step frames until it clears.
class LevelLoaderTest : public FlowWorld {
protected:
    LevelLoaderTest() {
        // The witness type must be registered before a scene that names it is loaded.
        Registry::Get().Of<LoadWitness>();
        LevelLoader::loader = nullptr;  // a registration left by another test's world
        // The position in this list is the build index: boot is 0, menu 1, a 2 and b 3. The
        // numbers passed to LoadScene in the tests depend on this order.
        files.Write("builds/main.json",
                    R"({"scenes": ["scenes/boot.json", "scenes/menu.json", "scenes/a.json", "scenes/b.json"]})");
        files.Write("templates/startscreen.json", Screen("StartScreen"));
        files.Write("templates/screen.json", Screen("Screen"));
        // The boot scene holds both the loader with its two templates and Level0, which asks that
        // loader for the main menu once it starts.
        files.Write("scenes/boot.json", Scene(R"(
            {"name": "Loader", "components": [{"type": "LevelLoader", "StartLoadScreenTemplate": "templates/startscreen.json",
                                              "LoadScreenTemplate": "templates/screen.json"}]},
            {"name": "Boot", "components": [{"type": "Level0"}]})"));
        files.Write("scenes/menu.json", Scene(R"({"name": "Menu", "components": [{"type": "FlowLoadWitness"}]})"));
        files.Write("scenes/a.json", Scene(R"({"name": "A", "components": [{"type": "FlowLoadWitness"}]})"));
        files.Write("scenes/b.json", Scene(R"({"name": "B", "components": [{"type": "FlowLoadWitness"}]})"));
        ContentErrors errors;
        // UseBuild needs the build list written above. The check is an EXPECT because GoogleTest's
        // fatal ASSERT macros return from the function and cannot be used in a constructor.
        EXPECT_TRUE(scenes.UseBuild("main", errors));
        EXPECT_TRUE(errors.empty());
    }
    // The static registration would otherwise outlast the world that owns the loader.
    ~LevelLoaderTest() override { LevelLoader::loader = nullptr; }

    // Boots: the boot scene's loader and its request for the main menu, run until the menu is up.
    LevelLoader& Boot() {
        // No frame has run when the loader is read back, so it registers during the load itself.
        // The 400 frames are only a ceiling, as the wait ends when ls clears.
        EXPECT_TRUE(scenes.LoadScene(0));
        LevelLoader* l = LevelLoader::loader.Get();
        EXPECT_NE(l, nullptr);
        EXPECT_TRUE(FramesUntil([&] { return !l->ls; }, 400));
        return *l;
    }
    // Gives null when no screen is up, so callers check it or expect one to be there.
    Object* ScreenOf(LevelLoader& l) { return l.InstanceLoadScreen.Get(); }
    LoadWitness* Witness() { return world.FindFirst<LoadWitness>(); }
};

// The fourth case shows that the input is not clamped: 3 in 0..2 maps to 150. The fifth has a
// falling output range: 15 lies halfway between 10 and 20, so 100 falls halfway to 0 and gives 50.
TEST_F(LevelLoaderTest, MapIsTheLinearMapping) {
    struct Case {
        float x, inMin, inMax, outMin, outMax, expected;
    } cases[] = {{1, 0, 2, 0, 100, 50},  {0, 0, 2, 0, 100, 0},     {2, 0, 2, 0, 100, 100},
                 {3, 0, 2, 0, 100, 150}, {15, 10, 20, 100, 0, 50}, {-1, -2, 2, 0, 8, 2}};
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(LevelLoader::Map(c.x, c.inMin, c.inMax, c.outMin, c.outMax), c.expected) << c.x;
}

TEST_F(LevelLoaderTest, TheFirstLoadShowsTheStartScreenHoldsTimeAndFillsTheBarOverTwoRealSeconds) {
    ASSERT_TRUE(scenes.LoadScene(0));
    LevelLoader* l = LevelLoader::loader.Get();
    ASSERT_NE(l, nullptr);
    Object& loaderObject = l->object();
    EXPECT_EQ(loaderObject.scene(), World::kKeptScene) << "the loader survives loads";

    Frame();  // Level0 starts and asks for the main menu; the load switches in at the end of this frame
    // Taken after the request has set the time scale to 0, so the loop below can demand exactly
    // this value in each frame.
    const double scaledAtRequest = ScaledNow();
    ASSERT_TRUE(l->ls);
    EXPECT_TRUE(l->first);
    Object* screen = ScreenOf(*l);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->name(), "StartScreen");
    EXPECT_EQ(screen->transform().parent(), &loaderObject.transform()) << "the screen lives under the loader";
    EXPECT_EQ(l->lls.Get(), screen->GetComponent<LevelLoadScene>());
    EXPECT_EQ(world.time().timeScale(), 0.0f);

    ASSERT_EQ(scenes.activeBuildIndex(), 1);
    EXPECT_TRUE(world.FindPath("/Boot") == nullptr) << "the boot scene ended";
    Frame();  // the bar starts in the frame after the switch
    Slider& bar = *l->lls->slider;
    // The real time at which progress is still about 0, from which the expected fill is computed.
    const double barStart = RealNow();
    EXPECT_NEAR(l->progress, 0.0f, 1e-4f);
    ASSERT_NE(Witness(), nullptr);
    EXPECT_EQ(Witness()->timeScaleAtStart, 0.0f) << "the menu started behind the screen";

    float last = l->progress;
    while (l->ls) {
        Frame();
        const double elapsed = RealNow() - barStart;
        // This bound also ends the loop: a failed ASSERT leaves the test, so a loader that never
        // finishes cannot hang it. Two frames of slack allow for the end falling between steps.
        ASSERT_LE(elapsed, 2.0 + 2 * kDt) << "the bar takes two seconds";
        // The load may end within this frame. Time then runs again, and the checks below hold only
        // during the load.
        if (!l->ls) break;
        // Half a second after the start, 0.5 / 2 * 100 gives an expected progress of 25.
        EXPECT_NEAR(l->progress, float(elapsed / 2.0 * 100.0), 0.01f);
        EXPECT_GE(l->progress, last);
        EXPECT_FLOAT_EQ(bar.value(), l->progress);
        EXPECT_EQ(world.time().timeScale(), 0.0f) << "game time stands still while the bar fills";
        EXPECT_EQ(ScaledNow(), scaledAtRequest);
        last = l->progress;
    }
    EXPECT_GT(RealNow() - barStart, 2.0 - 1e-6);
    // "last" is the progress from the final frame still loading, so the bar was seen almost full
    // before the screen went.
    EXPECT_GT(last, 98.0f);
    EXPECT_EQ(world.time().timeScale(), 1.0f);
    Frame();  // the screen goes at the end of the frame that removed it
    EXPECT_FALSE(l->InstanceLoadScreen) << "the screen is gone";
    EXPECT_EQ(loaderObject.transform().childCount(), 0);
    EXPECT_EQ(LevelLoader::loader.Get(), l);
}

TEST_F(LevelLoaderTest, LaterLoadsShowTheOtherScreenAndARequestDuringALoadIsDropped) {
    LevelLoader& l = Boot();
    const double menuScaled = ScaledNow();

    l.LoadScene(2);
    ASSERT_NE(ScreenOf(l), nullptr);
    EXPECT_EQ(ScreenOf(l)->name(), "Screen");
    l.LoadScene(3);  // a second button press while the first load runs
    EXPECT_EQ(l.transform().childCount(), 1) << "no second screen";
    EXPECT_TRUE(FramesUntil([&] { return !l.ls; }, 400));
    EXPECT_EQ(scenes.activeBuildIndex(), 2);
    // These extra frames give a queued request the chance to start, which would change the active
    // scene or bring up a new load.
    Frames(30);
    EXPECT_EQ(scenes.activeBuildIndex(), 2) << "the dropped request is not queued";
    EXPECT_NE(world.FindPath("/A"), nullptr);
    EXPECT_GT(ScaledNow(), menuScaled) << "game time runs again";

    l.LoadScene(3);  // once idle, the next request is taken
    EXPECT_EQ(ScreenOf(l)->name(), "Screen");
    EXPECT_TRUE(FramesUntil([&] { return !l.ls; }, 400));
    EXPECT_EQ(scenes.activeBuildIndex(), 3);
    EXPECT_EQ(LevelLoader::loader.Get(), &l);
}

// The loader ends with a time scale of 1 instead of restoring what it found. Restoring would bring
// back the pause's 0 and leave the new scene frozen.
TEST_F(LevelLoaderTest, ALoadAskedForWhileThePauseHoldsTimeStillEndsWithTimeRunning) {
    LevelLoader& l = Boot();
    world.time().SetTimeScale(0);  // the pause
    l.LoadScene(2);
    EXPECT_TRUE(FramesUntil([&] { return !l.ls; }, 400));
    EXPECT_EQ(world.time().timeScale(), 1.0f);
}

TEST_F(LevelLoaderTest, LoadingTheBootSceneAgainKeepsTheFirstLoaderAndItTakesTheNewRequest) {
    LevelLoader& l = Boot();
    Object& kept = l.object();
    std::vector<LevelLoader*> loaders;
    // This bypasses the loader, so the kept one is idle when the boot scene brings a second loader
    // and a new Level0.
    ASSERT_TRUE(scenes.LoadScene(0));  // directly, as the level-end fade does
    Frame();
    // One frame after the load the duplicate must already be gone, leaving the original as both
    // the only loader and the registered one.
    world.FindAll(loaders, true);
    ASSERT_EQ(loaders.size(), 1u) << "the boot scene's second loader removed itself";
    EXPECT_EQ(loaders[0], &l);
    EXPECT_EQ(LevelLoader::loader.Get(), &l);
    EXPECT_EQ(&l.object(), &kept);
    // The new boot scene's request reached the kept loader, which now shows the later screen.
    ASSERT_TRUE(l.ls);
    EXPECT_EQ(ScreenOf(l)->name(), "Screen");
    EXPECT_TRUE(FramesUntil([&] { return !l.ls; }, 400));
    EXPECT_EQ(scenes.activeBuildIndex(), 1);
}

TEST_F(LevelLoaderTest, ABadBuildIndexStillLiftsTheScreenAndTime) {
    LevelLoader& l = Boot();
    // The build has only indices 0 to 3. The load fails, yet the loader must still clear ls, or
    // every later request would be dropped.
    l.LoadScene(9);
    EXPECT_TRUE(FramesUntil([&] { return !l.ls; }, 400));
    EXPECT_EQ(scenes.activeBuildIndex(), 1) << "the running scene stays";
    EXPECT_EQ(world.time().timeScale(), 1.0f);
    EXPECT_TRUE(log.HasError({"build index 9"}));
}

TEST_F(LevelLoaderTest, ALevelSceneStartsBehindTheScreenAndItsSequenceWaitsForTheScreenToLift) {
    files.Write("templates/hero.json", Scene(R"({"name": "Hero", "children": [
        {"name": "CameraTarget", "position": [0, 1.4, 0], "components": [{"type": "CameraTarget"}]}]})"));
    // Replaces the plain scene at build index 2 with a real level scene. Both levels are authored
    // inactive and their spawn points are 10 apart in x, so the hero's position tells which level
    // was chosen.
    files.Write("scenes/a.json", Scene(R"(
        {"id": "rig", "name": "Rig", "components": [{"type": "VirtualCamera", "enabled": false}, {"type": "CameraManager"}]},
        {"id": "follow", "name": "Follow", "components": [{"type": "VirtualCamera"}]},
        {"id": "cam", "name": "FirstCam"},
        {"name": "GM", "components": [{"type": "GameManager", "Levels": ["#l0", "#l1"], "Chars": ["templates/hero.json"],
            "camPos": [[0, 5, -5], [10, 5, -5]], "camRot": [[15, 0, 0], [15, 90, 0]], "firstCam": "#cam",
            "firtGameCamera": "#follow"}]},
        {"id": "l0", "name": "L0", "active": false, "components": [{"type": "Level", "spawnPoint": "#l0/Spawn"}],
         "children": [{"name": "Spawn", "position": [0, 0, 1]}]},
        {"id": "l1", "name": "L1", "active": false, "components": [{"type": "Level", "spawnPoint": "#l1/Spawn", "keyCount": 2}],
         "children": [{"name": "Spawn", "position": [10, 0, 1]}]})"));
    LevelLoader& l = Boot();
    // Stored before the load, as the level scene reads it when it starts. Value 1 picks the second
    // entry of Levels, L1, with two keys and its spawn at x 10.
    store.SetInt(SavedKeys::SelectedLevel, 1);
    l.LoadScene(2);
    // The small limit shows that the scene switches soon after the request, long before the bar is
    // full, so the checks that follow run behind the screen.
    ASSERT_TRUE(FramesUntil([&] { return scenes.activeBuildIndex() == 2; }, 5));
    Frame();  // the level scene's first frame, behind the screen
    GameManager* gm = GameManager::manager.Get();
    ASSERT_NE(gm, nullptr);
    VirtualCamera& rig = *world.FindPath("/Rig")->GetComponent<VirtualCamera>();
    ASSERT_TRUE(gm->activeChar);
    EXPECT_EQ(gm->activeLevel->object().name(), "L1");
    EXPECT_EQ(gm->activeLevel->keyCount, 2);
    EXPECT_NEAR(gm->activeChar->transform().position().x, 10, 1e-5f);
    // The hero already stands at the spawn point but stays hidden until the start sequence reaches
    // it.
    EXPECT_FALSE(gm->activeChar->activeSelf());

    while (l.ls) {
        EXPECT_FALSE(rig.enabled()) << "nothing of the start sequence behind the screen";
        Frame();
    }
    // Scaled time stood still during the load, so the delays of the start sequence count from this
    // moment: the rig after 0.5 s, then the hero 3 s later.
    const double lifted = ScaledNow();
    ASSERT_TRUE(FramesUntil([&] { return rig.enabled(); }, 100));
    EXPECT_NEAR(ScaledNow() - lifted, 0.5, kDt + 1e-4);
    ASSERT_TRUE(FramesUntil([&] { return gm->activeChar->activeSelf(); }, 300));
    EXPECT_NEAR(ScaledNow() - lifted, 3.5, 2 * kDt + 1e-4) << "the player gets control 3.5 s after the screen lifts";
    // The hero has only just been shown, so one more frame runs before its camera target is
    // expected to be registered.
    Frame();
    Transform* target = gm->activeChar->transform().Find("CameraTarget");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(CameraTarget::target.Get(), target->GetComponent<CameraTarget>())
        << "the shown character's target registered";
}

}  // namespace
}  // namespace kw::flowtest
