#pragma once
// The options of the keyway command.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kw {

struct RunOptions {
    bool help = false;
    bool headless = false;
    bool check = false;
    std::string build = "main";
    std::optional<std::string> scenePath;
    std::optional<int> sceneIndex;
    static constexpr double kHeadlessDt = 1.0 / 60.0;
    static constexpr double kMinDt = 1e-4, kMaxDt = 1.0;  // the frame times --dt accepts
    // Fixed frame time: a headless run's (kHeadlessDt when not given); a windowed run uses it
    // only when given, and measures real frame times otherwise.
    std::optional<double> dt;
    std::optional<int64_t> frames;
    std::optional<double> seconds;
    std::optional<std::filesystem::path> settings;  // default: SettingsStore::DefaultFile()
    std::optional<std::filesystem::path> input;
    std::optional<std::filesystem::path> record;  // write a recording of the run here
    std::optional<std::filesystem::path> replay;  // play a recording: headless, its build, scene, seed, ...
    std::vector<std::string> traces;
    std::optional<std::filesystem::path> traceOut;
    int traceEvery = 1;
    std::optional<std::filesystem::path> screenshot;
    std::optional<double> screenshotAt;
    bool gizmos = false;  // windowed runs draw every device's reach sphere
    uint64_t seed = 1;
    std::optional<std::string> adverts;            // a scripted advert provider: ready, none or skip
    std::optional<std::filesystem::path> content;  // default: the content folder beside the program
};

// Reads the arguments after the program's name. False with a message naming the option at fault.
bool ParseCommandLine(std::span<const std::string> args, RunOptions& options, std::string& error);

// The --help text.
const char* UsageText();

}  // namespace kw
