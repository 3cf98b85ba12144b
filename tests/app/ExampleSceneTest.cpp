// The project's own content: the example scene's trace shows how the two clocks of routines behave
// while the game is paused, and every build checks clean.
#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

#include <nlohmann/json.hpp>

namespace kw::apptest {
namespace {

fs::path ProjectContent() { return fs::path(KEYWAY_SOURCE_DIR) / "content"; }

TEST(ExampleScene, ScaledTicksStandStillWhilePausedAndRealTicksGoOn) {
    RegisterGameTypes();
    Sandbox box;  // for the settings file only
    RunResult r = box.Run({"--headless", "--content", ProjectContent().string(), "--build", "example", "--seconds", "4",
                           "--input", (ProjectContent() / "inputs/example-pause.json").string(), "--trace",
                           "Metronome.ticks", "--trace", "Metronome.realTicks", "--trace-every", "30"});
    ASSERT_EQ(r.status, 0) << r.log;
    std::vector<std::string> lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 8u);
    auto at = [&](size_t i, const char* item) { return nlohmann::json::parse(lines[i])["values"][item].get<int>(); };
    // Ticks every 0.5 s from the first frame: at 2 s (line 3) the time scale goes to 0, at 3 s (line 5) back to 1.
    EXPECT_EQ(at(3, "Metronome.ticks"), 3);
    EXPECT_EQ(at(5, "Metronome.ticks"), 3) << "scaled waits stand still at time scale 0";
    EXPECT_EQ(at(5, "Metronome.realTicks"), 5) << "real-time waits go on";
    EXPECT_EQ(at(7, "Metronome.ticks"), 5);
    EXPECT_EQ(at(7, "Metronome.realTicks"), 7);
    EXPECT_EQ(nlohmann::json::parse(lines[5])["time"].get<double>(), 2.0);
}

TEST(ExampleScene, EveryBuildOfTheProjectChecksClean) {
    RegisterGameTypes();
    for (const auto& entry : fs::directory_iterator(ProjectContent() / "builds")) {
        std::string build = entry.path().stem().string();
        RunResult r = Sandbox::RunRaw({"--check", "--content", ProjectContent().string(), "--build", build});
        EXPECT_EQ(r.status, 0) << build << ": " << r.log;
    }
}

}  // namespace
}  // namespace kw::apptest
