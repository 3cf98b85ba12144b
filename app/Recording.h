#pragma once
// A recording of a run (keyway --record FILE): how it started, every frame's real time, and every
// input event with the frame it arrived in, so that keyway --replay FILE plays the run again
// exactly, headless, whether it was played in a window or headless.
//
//   {"format": "keyway-recording/1", "seed": 1, "build": "main", "startScene": 0,
//    "adverts": "house", "screen": [1280, 720], "settings": {"OpenedLevel": 3},
//    "frameTimes": [0.016666668, ...],
//    "events": [{"frame": 2, "mouseAsTouch": true}, {"frame": 212, "touch": 0, "phase": "began", "pos": [400, 300]}]}
//
// The start: the seed of every random draw, the build list, the start scene (a build index, or a
// content path when the run named one), the advert provider ("house", or a scripted mode), the
// screen size in pixels and the settings store's values as the run found them. Only "format",
// "frameTimes" and "events" are required; the others default to a plain headless run's start.
// "frameTimes" holds the real time of every frame, in seconds (0.0001 to 1). "events" are input
// timeline events (InputTimeline.h), each stamped with its frame, in arrival order: what the
// platform and a timeline wrote into the input state, and the calls, writes, placements, focus
// changes and quits they made.
//
// The recorder keeps the file's text as the run goes and writes it once, atomically (a temporary
// file beside it, synced, renamed over it), when the run ends: normally, by an error, by SIGINT,
// SIGTERM or SIGHUP (the run ends after the current frame; a second signal ends it at once), or
// by a crash (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT: written from the signal handler with
// plain system calls, then the signal goes on). Only SIGKILL and a power cut lose it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/InputTimeline.h"
#include "engine/core/Value.h"
#include "engine/math/Math.h"

namespace kw {

class InputState;
class Time;

inline constexpr const char* kRecordingFormat = "keyway-recording/1";

// How a recorded run started.
struct RecordingStart {
    uint64_t seed = 1;
    std::string build = "main";
    std::optional<std::string> scenePath;  // when the run named its start scene; else sceneIndex
    int sceneIndex = 0;
    std::optional<std::string> adverts;  // a scripted provider's mode; nullopt: the house adverts
    vec2 screen{1920, 1080};
    std::map<std::string, int, std::less<>> settings;
};

// A recording read back for a replay.
struct Recording {
    RecordingStart start;
    std::vector<float> frameTimes;
    InputTimeline events;

    // False with every problem found, each naming the file and the key.
    bool Load(const std::filesystem::path& file, std::vector<std::string>& errors);
};

// Writes the recording of the run it lives in. One at a time: it takes the signals while it lives.
class Recorder {
public:
    // Checks at once that the file can be written (ready() says).
    Recorder(std::filesystem::path file, const RecordingStart& start, const Time& time);
    // Writes the recording if Finish did not (a run ended by an exception), logging a failure.
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool ready(std::string& why) const;

    // Records every event written into the input state from now on.
    void Listen(InputState& input);
    // Frame loop: the real time of the frame about to run.
    void Frame(float realDelta);
    // An event that acts on the world (a timeline action, "focus", "quit"), in the current frame.
    void Add(const Json& action);
    // Writes the file; false with the reason.
    bool Finish(std::string& error);

    // SIGINT, SIGTERM or SIGHUP arrived: the run should end after this frame.
    static bool stopRequested();

private:
    void AddEvent(const nlohmann::ordered_json& event);
    bool WriteFile(int& failedErrno) const noexcept;
    static void OnStopSignal(int signal);
    static void OnCrashSignal(int signal);

    std::string file_, temporary_, directory_;
    const Time& time_;
    std::string why_;  // why the file cannot be written, found at the start
    // The file's text in three growing parts: the start up to the frame times, the frame times,
    // the events.
    std::string head_, frameTimes_, events_;
    size_t frames_ = 0;
    bool finished_ = false;
    InputState* input_ = nullptr;
};

}  // namespace kw
