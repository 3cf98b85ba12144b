// A particle effect in a headless run of the keyway command: simulated on the scaled clock and
// destroyed when it finishes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/TypeBuilder.h"
#include "engine/render/ParticleSystem.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

// Reads a particle system's state every frame, so a trace can show it.
class ParticleWatch : public Behaviour {
public:
    KW_COMPONENT(ParticleWatch, Behaviour)
    Ref<ParticleSystem> system;
    bool playing = false;
    int count = 0;
    void LateUpdate() override {
        playing = system && system->isPlaying();
        count = system ? system->particleCount() : -1;
    }
    static void Reflect(TypeBuilder<ParticleWatch>& t) {
        t.Field("system", &ParticleWatch::system)
            .Field("playing", &ParticleWatch::playing)
            .Field("count", &ParticleWatch::count);
    }
};

TEST(RenderParticlesRun, HeadlessRunsSimulateAndFinishEffects) {
    Registry::Get().Of<ParticleWatch>();
    Sandbox box;
    box.Scene("scenes/a.json", R"(
        {"id": "fx", "name": "Puff", "components": [{"type": "ParticleSystem", "emissionRate": 0, "loop": false,
            "duration": 0.5, "bursts": [{"time": 0, "count": 8}], "startLifetime": 1, "stopAction": "Destroy"}]},
        {"name": "Watch", "components": [{"type": "ParticleWatch", "system": "#fx"}]})");
    box.Scene("scenes/b.json", "");
    RunResult r = box.Run({"--headless", "--frames", "120", "--trace", "ParticleWatch.count", "--trace",
                           "ParticleWatch.playing", "--trace", "/Puff:active"});
    ASSERT_EQ(r.status, 0) << r.log;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 120u);
    auto at = [&](int frame) { return nlohmann::json::parse(lines[size_t(frame)])["values"]; };
    EXPECT_EQ(at(10)["ParticleWatch.count"], 8);  // the burst, as LateUpdate saw it after the first step
    EXPECT_EQ(at(10)["ParticleWatch.playing"], true);
    EXPECT_EQ(at(10)["/Puff:active"], true);
    EXPECT_EQ(at(119)["/Puff:active"], nullptr);  // finished after about a second, then destroyed
    EXPECT_EQ(at(119)["ParticleWatch.playing"], false);
}

}  // namespace
}  // namespace kw::apptest
