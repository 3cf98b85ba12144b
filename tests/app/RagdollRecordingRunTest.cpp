// A run of the keyway command with the ragdoll's recorder: what F2 recorded is in the file beside
// the settings when the run ends, whether --frames ends it or Escape quits it.
#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

struct EndCase {
    const char* name;
    std::string events;  // after F2 goes down at frame 2
    int records;         // frames 2 to the last one
    friend void PrintTo(const EndCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollRecordingRun : public ::testing::TestWithParam<EndCase> {};

TEST_P(RagdollRecordingRun, WritesTheRecordingWhenTheRunEnds) {
    const EndCase& c = GetParam();
    RegisterGameTypes();
    Sandbox box;
    box.Write("recordings/erkek.json", R"({"format": "keyway-input-recording/1", "playerInputs": []})");
    box.Scene("scenes/a.json", R"(
        {"id": "body", "name": "Body", "position": [1, 2, 3]},
        {"id": "view", "name": "View", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"id": "rig", "name": "Rig", "components": [
            {"type": "InputRecorder", "erkek": "recordings/erkek.json", "player": "#body"},
            {"type": "CameraController", "player": "#body"}]})");
    box.Scene("scenes/b.json", "");
    const fs::path timeline =
        box.File("timeline.json", R"({"events": [{"frame": 2, "key": "F2", "down": true})" + c.events + "]}");
    RunResult r = box.Run({"--headless", "--frames", "10", "--input", timeline.string()});
    EXPECT_EQ(r.status, 0) << r.log;
    const std::string saved = ReadText(box.dir() / "erkek.recording.json");
    EXPECT_EQ(Count(saved, "\"wUp\""), c.records) << saved;
    EXPECT_TRUE(Contains(saved, "\"pos\": [1.0,2.0,3.0]")) << saved;
}

INSTANTIATE_TEST_SUITE_P(, RagdollRecordingRun,
                         ::testing::Values(EndCase{"ByFrames", "", 9},
                                           EndCase{"ByEscape", R"(, {"frame": 6, "key": "Escape", "down": true})", 5}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw::apptest
