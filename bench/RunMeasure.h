#pragma once
// Helpers of the benchmarks that time whole headless runs of the game: a stream that takes the
// run's trace lines and keeps none (so writing them costs no memory), and percentiles of frame costs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <streambuf>
#include <string>
#include <vector>

#include <unistd.h>
#include <nlohmann/json.hpp>

namespace kw::bench {

class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// A level played by a timeline: `--level N` (default 0), `--input FILE` (default the level's
// solution, content/inputs/solutions/level-NN.json) and `--content DIR`; `flags` names options
// without a value that the caller reads itself (see has()).
struct LevelRun {
    int level = 0;
    std::filesystem::path content = std::filesystem::path(KEYWAY_SOURCE_DIR) / "content";
    std::filesystem::path input;
    std::filesystem::path dir;  // a scratch folder with the run's settings file, removed at the end
    std::vector<std::string> given;

    // False (with a message naming the program) on an unknown option.
    bool Parse(const char* program, int argc, char** argv, const std::vector<std::string>& flags = {}) {
        for (int i = 1; i < argc; ++i) {
            std::string a = argv[i];
            if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
                given.push_back(a);
            } else if (i + 1 < argc && (a == "--level" || a == "--input" || a == "--content")) {
                std::string v = argv[++i];
                if (a == "--level") level = std::atoi(v.c_str());
                if (a == "--input") input = v;
                if (a == "--content") content = v;
            } else {
                std::fprintf(stderr, "%s: unknown option '%s'\n", program, a.c_str());
                return false;
            }
        }
        if (input.empty()) {
            char name[64];
            std::snprintf(name, sizeof name, "inputs/solutions/level-%02d.json", level);
            input = content / name;
        }
        return true;
    }
    bool has(const std::string& flag) const { return std::find(given.begin(), given.end(), flag) != given.end(); }

    // The keyway command line: the level's scene of build "main", "SelectedLevel" N in a fresh
    // settings file, the timeline, at most 300 s; headless unless told otherwise. A windowed run
    // steps the headless frame time all the same and gets the timeline's pointer positions moved
    // from the 1920x1080 headless screen to the 1280x720 window, so it plays the same way.
    std::vector<std::string> Command(const char* program, bool headless = true) {
        dir = std::filesystem::temp_directory_path() / (std::string(program) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::filesystem::path settings = dir / "settings.json";
        std::ofstream(settings) << "{\"SelectedLevel\": " << level << ", \"OpenedLevel\": " << level << "}";
        std::filesystem::path timeline = headless ? input : WindowTimeline();
        std::vector<std::string> args{"keyway", "--content", content.string(), "--scene-index", level >= 18 ? "3" : "2",
                                      "--settings", settings.string(), "--input", timeline.string(), "--seconds", "300"};
        if (headless) {
            args.insert(args.begin() + 1, "--headless");
        } else {
            char dt[32];
            std::snprintf(dt, sizeof dt, "%.17g", 1.0 / 60);
            args.insert(args.begin() + 1, {"--dt", dt});
        }
        return args;
    }
    std::filesystem::path WindowTimeline() const {
        std::filesystem::path out = dir / "window-timeline.json";
        nlohmann::json doc = nlohmann::json::parse(std::ifstream(input), nullptr, false);
        if (doc.is_object() && doc["events"].is_array())
            for (nlohmann::json& e : doc["events"])
                if (e.contains("pos") && e["pos"].is_array())
                    for (nlohmann::json& c : e["pos"])
                        if (c.is_number()) c = c.get<double>() * 1280.0 / 1920.0;
        std::ofstream(out) << doc.dump();
        return out;
    }
    ~LevelRun() {
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace kw::bench
