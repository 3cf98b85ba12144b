#pragma once
// Headless runs of the project's content through the keyway command: an input timeline built in
// code (touches, taps, drags, calls, field writes, placements) and the traced frames of the run,
// looked up by real time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/app/AppTestSupport.h"

namespace kw::apptest {

class Timeline {
public:
    using json = nlohmann::json;

    Timeline& Touch(double at, int finger, const char* phase, vec2 pos) {
        events_.push_back({{"at", at}, {"touch", finger}, {"phase", phase}, {"pos", {pos.x, pos.y}}});
        return *this;
    }
    // A finger down and up again 0.05 s later.
    Timeline& Tap(double at, vec2 pos) { return Touch(at, 0, "began", pos).Touch(at + 0.05, 0, "ended", pos); }
    // A finger pressed at `from` at pressAt, moved by `step` at each of the times (in order), and
    // lifted 0.1 s after the last move.
    Timeline& Drag(int finger, vec2 from, vec2 step, const std::vector<double>& times, double pressAt) {
        Touch(pressAt, finger, "began", from);
        vec2 at = from;
        for (double t : times) Touch(t, finger, "moved", at += step);
        return Touch(times.empty() ? pressAt + 0.1 : times.back() + 0.1, finger, "ended", at);
    }
    Timeline& Key(double at, const char* key, bool down) {
        events_.push_back({{"at", at}, {"key", key}, {"down", down}});
        return *this;
    }
    // A key down and up again 0.05 s later.
    Timeline& Press(double at, const char* key) { return Key(at, key, true).Key(at + 0.05, key, false); }
    // A named input axis held at this raw value from `at` until changed.
    Timeline& Axis(double at, const char* axis, float value) {
        events_.push_back({{"at", at}, {"axis", axis}, {"value", value}});
        return *this;
    }
    Timeline& Call(double at, const std::string& target, const std::string& method) {
        events_.push_back({{"at", at}, {"call", target}, {"method", method}});
        return *this;
    }
    Timeline& Set(double at, const std::string& field, const json& value) {
        events_.push_back({{"at", at}, {"set", field}, {"value", value}});
        return *this;
    }
    Timeline& Place(double at, const std::string& target, vec3 to) {
        events_.push_back({{"at", at}, {"place", target}, {"to", {to.x, to.y, to.z}}});
        return *this;
    }
    std::string Text() const { return json{{"events", events_}}.dump(); }

private:
    json events_ = json::array();
};

// The traced frames of one run.
struct Play {
    using json = nlohmann::json;

    RunResult result;
    std::vector<json> frames;

    double Real(size_t i) const { return frames[i]["unscaledTime"].get<double>(); }
    double Scaled(size_t i) const { return frames[i]["time"].get<double>(); }
    const json& Value(size_t i, const std::string& item) const { return frames[i]["values"][item]; }
    // The first frame at or after this many real seconds.
    size_t At(double seconds) const {
        for (size_t i = 0; i < frames.size(); ++i)
            if (Real(i) >= seconds - 1e-9) return i;
        ADD_FAILURE() << "the run ended before " << seconds << " s";
        return frames.size() - 1;
    }
    const json& ValueAt(double seconds, const std::string& item) const { return Value(At(seconds), item); }
    // A traced vector at this time; zero (with a failure) when the item is not a vector then.
    vec3 VectorAt(double seconds, const std::string& item) const {
        const json& v = ValueAt(seconds, item);
        if (!v.is_array() || v.size() != 3) {
            ADD_FAILURE() << item << " at " << seconds << " s is " << v.dump();
            return vec3(0);
        }
        return vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    }
    // The frames in which a bool item turns from false (or absent) to true.
    std::vector<size_t> Rises(const std::string& item) const {
        std::vector<size_t> out;
        bool before = false;
        for (size_t i = 0; i < frames.size(); ++i) {
            bool now = Value(i, item) == true;
            if (now && !before) out.push_back(i);
            before = now;
        }
        return out;
    }
    // Every error line the run logged.
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const std::string& line : Lines(result.log))
            if (line.starts_with("error")) out.push_back(line);
        return out;
    }
};

// Runs keyway in the sandbox with these arguments plus the traces and the timeline; the run must
// end normally and trace at least one frame.
inline Play PlayRun(const Sandbox& box, std::vector<std::string> args, const std::vector<std::string>& traces,
                    const Timeline* timeline = nullptr) {
    for (const std::string& t : traces) args.insert(args.end(), {"--trace", t});
    if (timeline) args.insert(args.end(), {"--input", box.File("input.json", timeline->Text()).string()});
    Play p;
    p.result = box.Run(args);
    EXPECT_EQ(p.result.status, 0) << p.result.log;
    for (const std::string& line : Lines(p.result.out)) p.frames.push_back(nlohmann::json::parse(line));
    EXPECT_FALSE(p.frames.empty());
    return p;
}

}  // namespace kw::apptest
