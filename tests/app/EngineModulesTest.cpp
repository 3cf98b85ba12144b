// The runner's engine modules: physics steps in headless runs, "place" moves a character capsule,
// and mixer parameters trace.
#include "tests/app/AppTestSupport.h"

#include <nlohmann/json.hpp>

namespace kw::apptest {
namespace {

// One run covers all three modules, and only its last traced frame is judged, so each check is
// about where things end up and not about how they got there.
TEST(RunnerModules, PhysicsStepsPlaceMovesCapsulesAndMixerTraces) {
    Sandbox box;
    box.Write("audio/main.mixer.json",
              R"({"format": "keyway-mixer/1", "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}],
                                            "parameters": [{"name": "SFXVolume", "group": "SFX"}]})");
    // The floor is 1 thick and centred at y -0.5, so its top lies at y 0. The crate gives no box
    // size; resting at y 0.5 means a box one unit high.
    box.Scene("scenes/a.json", R"(
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Crate", "position": [0, 3, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
        {"name": "Hero", "position": [0, 0.1, 0], "components": [{"type": "CharacterCapsule", "center": [0, 1, 0]}]})");
    box.Scene("scenes/b.json", "");
    // Only x and z differ from the scene's position, so these two show the move: x from 0 to 5, z
    // from 0 to 2.
    fs::path timeline = box.File("place.json", R"({"events": [{"frame": 10, "place": "/Hero", "to": [5, 0.1, 2]}]})");
    RunResult r = box.Run({"--headless", "--frames", "120", "--input", timeline.string(), "--trace", "/Crate:position",
                           "--trace", "/Hero:position", "--trace", "mixer:SFXVolume", "--trace-every", "120"});
    ASSERT_EQ(r.status, 0) << r.log;
    auto last = nlohmann::json::parse(Lines(r.out).back())["values"];
    EXPECT_NEAR(last["/Crate:position"][1].get<float>(), 0.5f, 0.05f) << "the crate fell and rests on the floor";
    EXPECT_NEAR(last["/Hero:position"][0].get<float>(), 5.0f, 1e-4f);
    EXPECT_NEAR(last["/Hero:position"][2].get<float>(), 2.0f, 1e-4f);
    // Nothing in the scene or the timeline sets this parameter, so 0 is the value it starts with.
    EXPECT_EQ(last["mixer:SFXVolume"], 0);
}

}  // namespace
}  // namespace kw::apptest

#include "engine/core/TypeBuilder.h"
#include "platform/Adverts.h"

namespace kw::apptest {
namespace {

// Asks for a rewarded advert at its start and keeps what came of it.
class AdvertWatcher : public Behaviour {
public:
    KW_COMPONENT(AdvertWatcher, Behaviour)
    bool shown = false;
    // Counts and not flags, so an outcome reported twice would show as 2 and fail the test.
    int completed = 0, skipped = 0;
    // The listeners are added before the advert is asked for, so an outcome reported during
    // ShowRewarded itself is counted too.
    void Start() override {
        Adverts* a = Adverts::Of(world());
        a->onRewardedCompleted.AddListener([this](const std::string&, const std::string&) { ++completed; });
        a->onRewardedSkipped.AddListener([this](const std::string&, const std::string&) { ++skipped; });
        shown = a->ShowRewarded("test");
    }
    // These names are the ones the test's --trace items use, such as "AdvertWatcher.shown"; rename
    // both together.
    static void Reflect(TypeBuilder<AdvertWatcher>& t) {
        t.Field("shown", &AdvertWatcher::shown)
            .Field("completed", &AdvertWatcher::completed)
            .Field("skipped", &AdvertWatcher::skipped);
    }
};

TEST(RunnerModules, ScriptedAdvertsDecideReadinessAndOutcome) {
    // The scene names the component by its type name, so the type is registered before any run
    // loads it.
    Registry::Get().Of<AdvertWatcher>();
    Sandbox box;
    box.Scene("scenes/a.json", R"({"name": "W", "components": [{"type": "AdvertWatcher"}]})");
    box.Scene("scenes/b.json", "");
    // "ready" and "skip" both show the advert and differ only in which listener fires; with "none"
    // ShowRewarded returns false and neither count moves.
    struct Case {
        const char* mode;
        bool shown;
        int completed, skipped;
    } cases[] = {{"ready", true, 1, 0}, {"skip", true, 0, 1}, {"none", false, 0, 0}};
    for (const Case& c : cases) {
        RunResult r =
            box.Run({"--headless", "--frames", "5", "--adverts", c.mode, "--trace", "AdvertWatcher.shown", "--trace",
                     "AdvertWatcher.completed", "--trace", "AdvertWatcher.skipped", "--trace-every", "5"});
        ASSERT_EQ(r.status, 0) << c.mode << ": " << r.log;
        auto v = nlohmann::json::parse(Lines(r.out).back())["values"];
        EXPECT_EQ(v["AdvertWatcher.shown"], c.shown) << c.mode;
        EXPECT_EQ(v["AdvertWatcher.completed"], c.completed) << c.mode;
        EXPECT_EQ(v["AdvertWatcher.skipped"], c.skipped) << c.mode;
    }
}

}  // namespace
}  // namespace kw::apptest
