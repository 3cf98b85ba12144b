// The fade-out ending: the marker and the zone recognise the player by layer, the fade follows the
// marker, and the boot scene is loaded once, directly, when the fader's alpha passes 0.95.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/EngineTypes.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/Layers.h"
#include "engine/input/InputState.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/hazards/EndTrigger.h"
#include "game/hazards/EndZone.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

constexpr int kPlayerLayer = 8;

// Counts how often a boot scene has been woken.
class BootWitness : public Behaviour {
public:
    KW_COMPONENT(HazardBootWitness, Behaviour)
    static inline int boots = 0;
    void Awake() override { ++boots; }
};

std::string Scene(const std::string& objects) {
    return R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}";
}

// A course scene: the player (a kinematic box on a given layer and tag) far off, the end marker at
// x = 0, the end zone at x = 10, and a full-screen fader at alpha 0.
struct FadeCourse {
    test::LogCapture log;
    test::TempContent files;
    World world;
    InputState input;
    PhysicsWorld physics{world};
    Content content{files.root()};
    SceneManager scenes{world, content};
    FrameLoop loop{world, input, &scenes};
    EndZone* zone = nullptr;
    Object* player = nullptr;

    explicit FadeCourse(float fadeSpeed, int layer = kPlayerLayer, const std::string& tag = "Untagged") {
        RegisterEngineTypes();
        RegisterHazardTypes();
        Registry::Get().Of<BootWitness>();
        BootWitness::boots = 0;
        Layers::SetName(kPlayerLayer, "Player");
        loop.fixedStepHooks.push_back([this] { physics.FixedStep(); });
        files.Write("builds/main.json", R"({"scenes": ["scenes/boot.json", "scenes/level.json"]})");
        files.Write("scenes/boot.json", Scene(R"({"name": "Boot", "components": [{"type": "HazardBootWitness"}]})"));
        files.Write("scenes/level.json",
                    Scene(R"({"name": "Player", "layer": )" + std::to_string(layer) + R"(, "tag": ")" + tag +
                          R"(", "position": [-20, 0, 0], "components": [
                    {"type": "BoxCollider", "size": [1, 1, 1]}, {"type": "Rigidbody", "isKinematic": true}]},
                {"id": "marker", "name": "Marker", "components": [
                    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]}, {"type": "EndTrigger"}]},
                {"id": "zone", "name": "Zone", "position": [10, 0, 0], "components": [
                    {"type": "BoxCollider", "isTrigger": true, "size": [2, 2, 2]},
                    {"type": "EndZone", "endTrigger": "#marker", "fader": "#fader/Fader", "fadeSpeed": )" +
                          std::to_string(fadeSpeed) + R"(}]},
                {"id": "fader", "name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}],
                 "children": [{"name": "Fader", "components": [
                    {"type": "RectTransform"}, {"type": "Image", "color": [0, 0, 0, 0]}]}]})"));
        ContentErrors errors;
        EXPECT_TRUE(scenes.UseBuild("main", errors)) << Describe(errors);
        EXPECT_TRUE(scenes.LoadScene(1, &errors)) << Describe(errors);
        zone = world.FindPath("/Zone")->GetComponent<EndZone>();
        player = world.FindPath("/Player");
        Frames(2);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.RunFrame(Time::kFixedStep);
    }
    // Puts the player at x and runs the frame whose physics step reports it there.
    void PlayerTo(float x) {
        player->transform().SetPosition(vec3(x, 0, 0));
        Frames(1);
    }
    float Alpha() const { return zone->fader->color.a; }
    bool Booted() const { return BootWitness::boots > 0; }
    // Frames until the boot scene is in, counting the one just run; 0 when it is not in within limit.
    int FramesToBoot(int limit) {
        for (int n = 1; n <= limit; ++n) {
            if (Booted()) return n;
            Frames(1);
        }
        return 0;
    }
};

struct FadeCase {
    float fadeSpeed;
    int loadFrame;  // counting the frame both conditions first hold as 1; 0: never
};

class EndZoneFade : public ::testing::TestWithParam<FadeCase> {};

TEST_P(EndZoneFade, LoadsTheBootSceneOnTheFrameTheAlphaPasses095) {
    FadeCourse c(GetParam().fadeSpeed);
    c.PlayerTo(0);
    EXPECT_TRUE(c.world.FindPath("/Marker")->GetComponent<EndTrigger>()->reachedTheEnd);
    EXPECT_EQ(c.Alpha(), 0);
    c.PlayerTo(10);  // the first frame in which both hold; a load switches in at the end of its frame
    int frames = 1;
    while (!c.Booted() && frames < 300) {
        EXPECT_LE(c.Alpha(), EndZone::kLoadAlpha);
        c.Frames(1);
        ++frames;
    }
    EXPECT_EQ(c.Booted() ? frames : 0, GetParam().loadFrame);
    if (!c.Booted()) {
        EXPECT_EQ(c.Alpha(), 0);
        EXPECT_FALSE(c.zone->initiatedLoad);
        return;
    }
    EXPECT_EQ(BootWitness::boots, 1);
    EXPECT_EQ(c.world.FindPath("/Zone"), nullptr);  // the level is gone
    EXPECT_EQ(c.scenes.activeBuildIndex(), EndZone::kBootScene);
    EXPECT_TRUE(c.log.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Speeds, EndZoneFade,
                         ::testing::Values(FadeCase{0.05f, 59}, FadeCase{0.5f, 5}, FadeCase{1, 1}, FadeCase{0, 0}));

TEST(EndZone, FadesPerFrameByTheShareOfWhatRemains) {
    FadeCourse c(0.05f);
    c.PlayerTo(0);
    c.PlayerTo(10);
    EXPECT_NEAR(c.Alpha(), 0.05f, 1e-6f);
    c.Frames(1);
    EXPECT_NEAR(c.Alpha(), 1 - 0.95f * 0.95f, 1e-6f);
    EXPECT_EQ(c.zone->fader->color.r, 0);  // only the alpha changes
}

TEST(EndZone, WaitsForTheMarkerThenStartsOnTheFrameItIsReached) {
    FadeCourse c(0.05f);
    c.PlayerTo(10);
    EXPECT_TRUE(c.zone->startFade);
    c.Frames(100);
    EXPECT_EQ(c.Alpha(), 0);
    EXPECT_FALSE(c.zone->initiatedLoad);
    c.PlayerTo(0);  // reaching the marker: this frame fades
    EXPECT_NEAR(c.Alpha(), 0.05f, 1e-6f);
    c.Frames(57);
    EXPECT_FALSE(c.zone->initiatedLoad);
    c.Frames(1);
    EXPECT_TRUE(c.Booted());  // the level, the zone with it, is gone
}

struct WhoCase {
    int layer;
    const char* tag;
    bool recognised;
};

class EndZoneWho : public ::testing::TestWithParam<WhoCase> {};

TEST_P(EndZoneWho, TheMarkerAndTheZoneGoByTheLayerNotTheTag) {
    FadeCourse c(1, GetParam().layer, GetParam().tag);
    c.PlayerTo(0);
    EXPECT_EQ(c.world.FindPath("/Marker")->GetComponent<EndTrigger>()->reachedTheEnd, GetParam().recognised);
    c.PlayerTo(10);  // with fadeSpeed 1 a recognised player loads the boot scene on this frame
    EXPECT_EQ(c.Booted(), GetParam().recognised);
    if (!GetParam().recognised) {
        EXPECT_FALSE(c.zone->startFade);
    }
    c.Frames(3);
    EXPECT_EQ(c.Booted(), GetParam().recognised);
}

INSTANTIATE_TEST_SUITE_P(Layers, EndZoneWho,
                         ::testing::Values(WhoCase{kPlayerLayer, "Untagged", true}, WhoCase{kPlayerLayer, "Bot", true},
                                           WhoCase{0, "Player", false}, WhoCase{9, "Player", false}));

TEST(EndZone, StartsTheLoadOnlyOnce) {
    FadeCourse c(1);
    // The course stays across the load, so the zone can be entered again.
    for (const char* path : {"/Player", "/Marker", "/Zone", "/Canvas"}) c.world.KeepAcrossLoads(*c.world.FindPath(path));
    c.PlayerTo(0);
    c.PlayerTo(10);
    c.Frames(1);
    ASSERT_EQ(BootWitness::boots, 1);
    EXPECT_TRUE(c.zone->initiatedLoad);
    EXPECT_FALSE(c.zone->startFade);
    EXPECT_GT(c.Alpha(), EndZone::kLoadAlpha);
    c.zone->fader->color.a = 0;
    c.PlayerTo(-20);
    c.PlayerTo(10);
    EXPECT_TRUE(c.zone->startFade);
    c.Frames(10);
    EXPECT_EQ(BootWitness::boots, 1);
    EXPECT_TRUE(c.zone->initiatedLoad);
    EXPECT_EQ(c.Alpha(), 1);
}

TEST(EndZone, WithoutItsMarkerOrFaderSaysSoOnceAndNeverLoads) {
    for (const char* field : {"endTrigger", "fader"}) {
        FadeCourse c(1);
        if (std::string(field) == "endTrigger")
            c.zone->endTrigger = nullptr;
        else
            c.zone->fader = nullptr;
        c.PlayerTo(0);
        c.PlayerTo(10);
        c.Frames(5);
        EXPECT_FALSE(c.Booted());
        ASSERT_EQ(c.log.errors().size(), 1u) << field;
        EXPECT_NE(c.log.errors()[0].find(field), std::string::npos) << c.log.errors()[0];
        EXPECT_NE(c.log.errors()[0].find("Zone"), std::string::npos) << c.log.errors()[0];
    }
}

TEST(EndZone, ItsTwoReferencesAreRequiredInTheCheck) {
    test::TempContent files;
    RegisterEngineTypes();
    RegisterHazardTypes();
    files.Write("builds/main.json", R"({"scenes": ["scenes/level.json"]})");
    files.Write("scenes/level.json", Scene(R"({"name": "Zone", "components": [{"type": "EndZone", "fadeSpeed": 0.05}]})"));
    Content content{files.root()};
    std::string all = Describe(CheckBuild(content, "main"));
    EXPECT_NE(all.find("endTrigger"), std::string::npos) << all;
    EXPECT_NE(all.find("fader"), std::string::npos) << all;
}

}  // namespace
}  // namespace kw
