// The runner's engine modules: physics steps in headless runs, "place" moves a character capsule,
// and mixer parameters trace.
#include "tests/app/AppTestSupport.h"

#include <nlohmann/json.hpp>

namespace kw::apptest {
namespace {

TEST(RunnerModules, PhysicsStepsPlaceMovesCapsulesAndMixerTraces) {
    Sandbox box;
    box.Write("audio/main.mixer.json", R"({"format": "keyway-mixer/1", "groups": [{"name": "Master"}, {"name": "SFX", "parent": "Master"}],
                                            "parameters": [{"name": "SFXVolume", "group": "SFX"}]})");
    box.Scene("scenes/a.json", R"(
        {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
        {"name": "Crate", "position": [0, 3, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}]},
        {"name": "Hero", "position": [0, 0.1, 0], "components": [{"type": "CharacterCapsule", "center": [0, 1, 0]}]})");
    box.Scene("scenes/b.json", "");
    fs::path timeline = box.File("place.json", R"({"events": [{"frame": 10, "place": "/Hero", "to": [5, 0.1, 2]}]})");
    RunResult r = box.Run({"--headless", "--frames", "120", "--input", timeline.string(), "--trace", "/Crate:position",
                           "--trace", "/Hero:position", "--trace", "mixer:SFXVolume", "--trace-every", "120"});
    ASSERT_EQ(r.status, 0) << r.log;
    auto last = nlohmann::json::parse(Lines(r.out).back())["values"];
    EXPECT_NEAR(last["/Crate:position"][1].get<float>(), 0.5f, 0.05f) << "the crate fell and rests on the floor";
    EXPECT_NEAR(last["/Hero:position"][0].get<float>(), 5.0f, 1e-4f);
    EXPECT_NEAR(last["/Hero:position"][2].get<float>(), 2.0f, 1e-4f);
    EXPECT_EQ(last["mixer:SFXVolume"], 0);
}

}  // namespace
}  // namespace kw::apptest
