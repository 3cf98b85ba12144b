// The world's scenes and lookups: keeping objects across loads, unloading, and finding in hierarchy order.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;

// Exercises how a World keeps objects in scenes and how it ends them. Small behaviours record
// their callbacks, unload scenes, or create and destroy objects at awkward moments, and the tests
// then look at what survived, in which scene and in which order. Lookups by type, tag and path are
// checked against the same hierarchy order. Several tests run frames, because a destroyed object
// disappears from lookups at once but is only counted out later.
class Marker : public Behaviour {
public:
    KW_COMPONENT(Marker, Behaviour)
    explicit Marker(std::vector<std::string>* ends = nullptr) : ends_(ends) {}
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    // Writes entries such as "Enemy.OnDestroy". Without a list it does nothing, so tests that only
    // need something to find can add a plain Marker.
    void Note(const char* hook) {
        if (ends_) ends_->push_back(object().name() + "." + hook);
    }
    // Not owned. The tests declare the list before the World, so that it outlives objects which
    // end as the World is torn down.
    std::vector<std::string>* ends_;
};

// A search for Marker must return these as well, while a search for OtherMarker must skip plain
// Markers.
class OtherMarker : public Marker {
public:
    KW_COMPONENT(OtherMarker, Marker)
};

// Gives one entry per component, not per object: an object with two Markers appears twice.
std::vector<std::string> Names(const std::vector<Marker*>& found) {
    std::vector<std::string> names;
    for (Marker* m : found) names.push_back(m->object().Path());
    return names;
}

TEST(CoreWorld, UnloadingASceneEndsItsObjectsAndSparesTheKeptOnes) {
    std::vector<std::string> ends;
    World world;
    int level = world.CreateScene("levels/one.json", 3);
    world.SetActiveScene(level);
    Object& player = world.CreateObject("Player");
    Object& hand = world.CreateObject("Hand", &player.transform());
    hand.AddComponent<Marker>(&ends);
    Object& enemy = world.CreateObject("Enemy");
    enemy.AddComponent<Marker>(&ends);
    world.CreateObject("Eye", &enemy.transform()).AddComponent<Marker>(&ends);
    // A Ref can be tested after the object is gone, which a plain reference cannot.
    Ref<Object> enemyRef = enemy;
    EXPECT_EQ(world.scene(level)->path, "levels/one.json");
    EXPECT_EQ(world.scene(level)->buildIndex, 3);

    world.KeepAcrossLoads(hand);  // keeps the whole root it hangs from
    // Only Hand was passed, yet its root Player changes scene as well, because a child shares the
    // scene of its parent.
    EXPECT_EQ(player.scene(), World::kKeptScene);
    EXPECT_EQ(hand.scene(), World::kKeptScene);
    EXPECT_EQ(enemy.scene(), level);
    RunFrame(world);

    world.UnloadScene(level);
    // The check is about which callbacks ran, not their order between objects, so the list is
    // sorted before comparing.
    std::sort(ends.begin(), ends.end());
    // Unloading between frames ends the objects before the call returns, with no further frame
    // run. Hand has a Marker too, and its absence here shows that it was spared.
    EXPECT_EQ(ends, (std::vector<std::string>{"Enemy.OnDestroy", "Enemy.OnDisable", "Eye.OnDestroy", "Eye.OnDisable"}));
    EXPECT_FALSE(enemyRef);
    EXPECT_EQ(world.scene(level), nullptr);
    EXPECT_EQ(world.FindPath("/Player/Hand"), &hand);
    EXPECT_EQ(world.objectCount(), 2u);

    world.UnloadScene(World::kKeptScene);  // refused: the kept scene is never unloaded
    EXPECT_EQ(world.FindPath("/Player/Hand"), &hand);
    EXPECT_EQ(ends.size(), 4u);
}

TEST(CoreWorld, NewObjectsGoToTheActiveScene) {
    World world;
    // Creating a scene does not make it active, so A still goes to scene 1.
    int second = world.CreateScene("", -1);
    Object& a = world.CreateObject("A");
    world.SetActiveScene(second);
    Object& b = world.CreateObject("B");
    Object& child = world.CreateObject("Child", &a.transform());
    EXPECT_EQ(a.scene(), 1);
    EXPECT_EQ(b.scene(), second);
    EXPECT_EQ(child.scene(), 1) << "a child lives in its parent's scene";
    // Moving under a parent in another scene changes the child's scene along with it.
    child.transform().SetParent(&b.transform());
    EXPECT_EQ(child.scene(), second);
    child.transform().SetParent(nullptr);
    // Leaving the parent keeps the child in its new scene and appends it to the roots there: B has
    // index 0, the child 1.
    EXPECT_EQ(world.RootIndex(child), 1) << "after B among the roots of its scene";
}

// Tools that watch a run tell the frames that made objects by this count; ending objects leaves it.
TEST(CoreWorld, ObjectsMadeCountsEveryObjectEverMade) {
    World world;
    // Later counts are compared with this one, so the test does not depend on where the counter
    // starts.
    const uint64_t before = world.objectsMade();
    Object& a = world.CreateObject("A");
    world.CreateObject("Child", &a.transform());
    EXPECT_EQ(world.objectsMade(), before + 2);
    world.Destroy(a);
    // The frame completes the destruction of A and its child, taking the object count to zero
    // while the count of objects made stays put.
    test::RunFrame(world);
    EXPECT_EQ(world.objectCount(), 0u);
    EXPECT_EQ(world.objectsMade(), before + 2);
    world.CreateObject("B");
    EXPECT_EQ(world.objectsMade(), before + 3);
}

TEST(CoreWorld, FindAllInHierarchyOrderAcrossScenes) {
    World world;
    int later = world.CreateScene("", -1);
    // Scene 1: R1 { A, B { C } }, R2; kept: K; later scene: L.
    Object& r1 = world.CreateObject("R1");
    r1.AddComponent<Marker>();
    Object& a = world.CreateObject("A", &r1.transform());
    a.AddComponent<OtherMarker>();
    Object& b = world.CreateObject("B", &r1.transform());
    b.AddComponent<Marker>();
    b.AddComponent<Marker>();
    world.CreateObject("C", &b.transform()).AddComponent<Marker>();
    Object& r2 = world.CreateObject("R2");
    r2.AddComponent<Marker>();
    world.SetActiveScene(later);
    world.CreateObject("L").AddComponent<Marker>();
    // K has to start in scene 1, so that moving it to the kept scene is what puts it first below.
    world.SetActiveScene(1);
    Object& k = world.CreateObject("K");
    k.AddComponent<Marker>();
    world.KeepAcrossLoads(k);

    std::vector<Marker*> found;
    world.FindAll(found);
    // The kept scene comes first, then the others in turn, and each object precedes its children.
    // B is listed twice for its two Markers, and A is found through the derived OtherMarker.
    EXPECT_EQ(Names(found), (std::vector<std::string>{"/K", "/R1", "/R1/A", "/R1/B", "/R1/B", "/R1/B/C", "/R2", "/L"}));

    // Switching B off also hides C below it, which was not touched itself. Passing true to the
    // search brings both back.
    b.SetActive(false);
    found.clear();
    world.FindAll(found);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"/K", "/R1", "/R1/A", "/R2", "/L"}));
    found.clear();
    world.FindAll(found, true);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"/K", "/R1", "/R1/A", "/R1/B", "/R1/B", "/R1/B/C", "/R2", "/L"}));

    std::vector<OtherMarker*> others;
    world.FindAll(others);
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(&others[0]->object(), &a);

    // Follows the same order as FindAll, so K wins although it was created last.
    EXPECT_EQ(&world.FindFirst<Marker>()->object(), &k);
    EXPECT_EQ(&world.FindFirst<OtherMarker>()->object(), &a);
    a.SetActive(false);
    EXPECT_EQ(world.FindFirst<OtherMarker>(), nullptr);
    EXPECT_EQ(&world.FindFirst<OtherMarker>(true)->object(), &a);

    world.Destroy(r2);  // destroyed objects are not found, even before the end of the frame
    found.clear();
    world.FindAll(found, true);
    EXPECT_EQ(Names(found), (std::vector<std::string>{"/K", "/R1", "/R1/A", "/R1/B", "/R1/B", "/R1/B/C", "/L"}));
}

TEST(CoreWorld, FindWithTagTakesTheFirstActiveInHierarchyOrder) {
    World world;
    Object& root = world.CreateObject("Root");
    Object& first = world.CreateObject("First", &root.transform());
    Object& second = world.CreateObject("Second");
    first.SetTag("Player");
    second.SetTag("Player");
    EXPECT_EQ(world.FindWithTag("Player"), &first);
    EXPECT_TRUE(first.CompareTag("Player"));
    // Root was given no tag, so this also shows the tag an object starts with.
    EXPECT_EQ(world.FindWithTag("Untagged"), &root);
    // First is still active by its own flag, but its inactive root rules it out, and the search
    // moves on to Second.
    root.SetActive(false);
    EXPECT_EQ(world.FindWithTag("Player"), &second);
    EXPECT_EQ(world.FindWithTag("Nobody"), nullptr);
}

TEST(CoreWorld, FindPathFromASceneRoot) {
    World world;
    Object& root = world.CreateObject("Root");
    Object& child = world.CreateObject("Child", &root.transform());
    Object& deep = world.CreateObject("Deep", &child.transform());
    int other = world.CreateScene("", -1);
    world.SetActiveScene(other);
    Object& elsewhere = world.CreateObject("Elsewhere");

    EXPECT_EQ(world.FindPath("/Root"), &root);
    EXPECT_EQ(world.FindPath("/Root/Child"), &child);
    // The leading slash is optional; the path starts at a root either way.
    EXPECT_EQ(world.FindPath("Root/Child/Deep"), &deep);
    // Every loaded scene is searched, not only the active one: /Root above was found while the
    // other scene was active.
    EXPECT_EQ(world.FindPath("/Elsewhere"), &elsewhere);
    EXPECT_EQ(world.FindPath("/Child"), nullptr) << "paths start at a root";
    EXPECT_EQ(world.FindPath("/Root/Missing"), nullptr);
    EXPECT_EQ(world.FindPath(""), nullptr);

    world.Destroy(deep);
    EXPECT_EQ(world.FindPath("/Root/Child/Deep"), nullptr) << "destroyed objects are not found";
    world.Destroy(root);
    EXPECT_EQ(world.FindPath("/Root"), nullptr);
    RunFrame(world);
    EXPECT_EQ(world.FindPath("/Root/Child"), nullptr);
}

// Unloads a scene from its Start or from a routine, as a level's exit does.
class SceneUnloader : public Behaviour {
public:
    KW_COMPONENT(SceneUnloader, Behaviour)
    SceneUnloader(int scene = -1, bool fromStart = false) : scene_(scene), fromStart_(fromStart) {}
    // The two ways hit different points of a frame: directly while Start callbacks are running, or
    // later from a resumed routine.
    void Start() override {
        if (fromStart_)
            world().UnloadScene(scene_);
        else
            StartRoutine(UnloadSoon(world(), scene_));
    }

private:
    // Takes what it needs by value: the unloaded scene may hold this very behaviour.
    static Routine UnloadSoon(World& world, int scene) {
        // Without this wait the routine could reach the unload while Start is still running, and
        // would then test the same moment as the direct call.
        co_await NextFrame();
        world.UnloadScene(scene);
    }
    int scene_;
    bool fromStart_;
};

// Counts its frames and keeps a routine waiting, so that there is something to end.
class Busy : public Behaviour {
public:
    KW_COMPONENT(Busy, Behaviour)
    explicit Busy(int* updates = nullptr) : updates_(updates) {}
    void Start() override { StartRoutine(Wait()); }
    void Update() override { ++*updates_; }

private:
    // Does not finish by itself, so it is still waiting when its scene goes and has to be ended
    // along with its owner.
    static Routine Wait() {
        while (true) co_await NextFrame();
    }
    int* updates_;
};

// Two independent choices, when the unload happens and where the unloader lives, give the four
// cases below.
struct UnloadCase {
    const char* name;
    bool fromStart;
    bool unloaderInTheScene;  // unloads the scene it is in itself
};
void PrintTo(const UnloadCase& c, std::ostream* os) { *os << c.name; }

class WorldUnloadDuringFrame : public testing::TestWithParam<UnloadCase> {};

TEST_P(WorldUnloadDuringFrame, EndsTheSceneAndTheFrameGoesOn) {
    const UnloadCase& c = GetParam();
    // Collects logged errors during the run, so that a frame which goes on but complains still
    // fails the test.
    LogCapture log;
    std::vector<std::string> ends;
    int keptUpdates = 0, goneUpdates = 0;
    World world;
    int level = world.CreateScene("", -1);
    Object& survivor = world.CreateObject("Survivor");
    survivor.AddComponent<Busy>(&keptUpdates);
    world.SetActiveScene(level);
    world.CreateObject(c.unloaderInTheScene ? "Exit" : "Before");  // keeps the scene's roots apart
    // Chooses where the unloader is created: in the scene that will go, or in scene 1, which
    // stays.
    if (!c.unloaderInTheScene) world.SetActiveScene(1);
    world.CreateObject("Exit").AddComponent<SceneUnloader>(level, c.fromStart);
    world.SetActiveScene(level);
    for (int i = 0; i < 3; ++i) {
        Object& o = world.CreateObject("Gone" + std::to_string(i));
        o.AddComponent<Busy>(&goneUpdates);
        o.AddComponent<Marker>(&ends);
    }
    world.SetActiveScene(1);
    RunFrames(world, 4);
    EXPECT_EQ(world.scene(level), nullptr);
    EXPECT_EQ(world.FindPath("/Gone0"), nullptr);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), "Gone1.OnDestroy"), 1);
    // Three objects with one OnDisable and one OnDestroy each. More would mean that something was
    // ended twice.
    EXPECT_EQ(ends.size(), 6u);
    // The survivor must get its Update in all four frames, including the one in which the other
    // scene is unloaded.
    EXPECT_EQ(keptUpdates, 4);
    // An unload from Start comes before any Update of the doomed objects. From the routine, three
    // objects get two Updates each, which makes 6.
    EXPECT_EQ(goneUpdates, c.fromStart ? 0 : 6) << "a routine started in Start unloads after the second Update";
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

INSTANTIATE_TEST_SUITE_P(CoreWorld, WorldUnloadDuringFrame,
                         testing::Values(UnloadCase{"FromStartOfAnotherScene", true, false},
                                         UnloadCase{"FromStartOfItsOwnScene", true, true},
                                         UnloadCase{"FromARoutineOfAnotherScene", false, false},
                                         UnloadCase{"FromARoutineOfItsOwnScene", false, true}),
                         [](const testing::TestParamInfo<UnloadCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// Unloading the active scene leaves a scene for new objects, and whatever OnDestroy creates in the
// dying scene ends with it instead of being orphaned.
class LastWords : public Behaviour {
public:
    // The object is created from inside the unloading of the active scene, which is where new
    // objects would normally go.
    KW_COMPONENT(LastWords, Behaviour)
    void OnDestroy() override { world().CreateObject("Echo"); }
};

TEST(CoreWorld, UnloadingTheActiveSceneLeavesNoOrphans) {
    World world;
    int scene = world.CreateScene("scenes/a.json", 0);
    world.SetActiveScene(scene);
    world.CreateObject("Speaker").AddComponent<LastWords>();
    world.UnloadScene(scene);
    EXPECT_EQ(world.objectCount(), 0u) << "objects made while the scene ended must end with it";
    // The active scene is gone by now, so this proves that another one has taken its place and
    // that lookups reach it.
    Object& after = world.CreateObject("After");
    EXPECT_NE(world.scene(after.scene()), nullptr);
    EXPECT_EQ(world.FindPath("/After"), &after);
}

// A behaviour that turns itself off and on again in Update gets one Update a frame, not a loop.
class Flicker : public Behaviour {
public:
    KW_COMPONENT(Flicker, Behaviour)
    int updates = 0;
    void Update() override {
        // Counted before the switch off and on. If enabling put the behaviour back into the pass
        // now running, the count would climb without end.
        ++updates;
        SetEnabled(false);
        SetEnabled(true);
    }
};

TEST(CoreWorld, ReenablingDuringUpdateWaitsForTheNextFrame) {
    World world;
    Flicker& f = world.CreateObject("F").AddComponent<Flicker>();
    test::RunFrames(world, 3);
    EXPECT_EQ(f.updates, 3) << "one Update a frame";
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// When it ends, destroys another object and makes a new root, as a piece that breaks into others does.
class Breaker : public Behaviour {
public:
    KW_COMPONENT(Breaker, Behaviour)
    explicit Breaker(Object* other = nullptr) : other_(other) {}
    // Both calls alter the scene's list of roots while that list is being cleared of the ending
    // ones, which is the situation the test below sets up.
    void OnDestroy() override {
        if (other_) world().Destroy(*other_);
        world().CreateObject("Shard");
    }

private:
    Object* other_;
};

// The scene must be loaded, since the result of the lookup is used directly.
std::vector<std::string> RootNames(const World& world, int scene) {
    std::vector<std::string> names;
    for (const Object* root : world.scene(scene)->roots) names.push_back(root->name());
    return names;
}

// Many roots ending at once leave the others in their order, whatever the ending ones do meanwhile,
// and a scene unloaded beside them leaves them alone.
TEST(CoreWorld, DestroyingManyRootsKeepsTheOthersInOrder) {
    World world;
    const int level = world.CreateScene("", -1), other = world.CreateScene("", -1);
    std::vector<Object*> roots;
    for (int i = 0; i < 600; ++i) {
        // Even numbers go to one scene and odd ones to the other, 300 roots each, so destruction
        // in both is interleaved.
        world.SetActiveScene(i % 2 ? other : level);
        roots.push_back(&world.CreateObject("R" + std::to_string(i)));
        roots.back()->AddComponent<Marker>();
        world.CreateObject("Child", &roots.back()->transform());
    }
    world.SetActiveScene(level);
    roots[10]->AddComponent<Breaker>(roots[500]);  // ends a later root of its scene while ending
    // Going under another root and out again takes R20 from its early place to the end of the
    // list, so order of creation alone no longer predicts the result.
    roots[20]->transform().SetParent(&roots[30]->transform());
    roots[20]->transform().SetParent(nullptr);  // back at the end of the roots
    // Lists the even survivors in order. R500 is left out because Breaker takes it, and R20
    // because it is appended last.
    std::vector<std::string> expected;
    for (int i = 0; i < 600; i += 2)
        if (i % 3 != 1 && i != 500 && i != 20 && i != 10) expected.push_back("R" + std::to_string(i));
    expected.push_back("R20");
    for (int i = 0; i < 600; ++i)
        if (i % 3 == 1 || i == 10) world.Destroy(*roots[size_t(i)]);
    RunFrame(world);
    // Breaker makes Shard during the frame, while this scene is active, so it lands after R20.
    expected.push_back("Shard");
    EXPECT_EQ(RootNames(world, level), expected);
    const auto& survivors = world.scene(level)->roots;
    for (size_t i = 0; i < survivors.size(); ++i) {
        // Each root's reported index must match its actual place in the list. An index left over
        // from before the removals would differ from the first gap onwards.
        EXPECT_EQ(world.RootIndex(*survivors[i]), int(i)) << survivors[i]->name();
        EXPECT_EQ(survivors[i]->transform().GetSiblingIndex(), int(i)) << survivors[i]->name();
    }

    std::vector<std::string> otherBefore;
    for (int i = 1; i < 600; i += 2)
        if (i % 3 != 1) otherBefore.push_back("R" + std::to_string(i));
    EXPECT_EQ(RootNames(world, other), otherBefore);
    world.UnloadScene(other);
    EXPECT_EQ(RootNames(world, level), expected) << "unloading another scene leaves these roots in order";
    // Every remaining root except Shard has one child. With 200 names that is 2 * 199 + 1 = 399
    // objects, so nothing from the unloaded scene is left behind.
    EXPECT_EQ(world.objectCount(), 2 * (expected.size() - 1) + 1);
}

}  // namespace
}  // namespace kw
