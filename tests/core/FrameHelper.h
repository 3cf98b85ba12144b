#pragma once
// Drives a world through whole frames of the frame loop, plus a log sink that keeps what was logged.
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/app/FrameLoop.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"

namespace kw::test {

// One frame of dt real seconds through the real frame loop, with no input and no scenes.
inline void RunFrame(World& world, float dt = Time::kFixedStep) {
    InputState input;
    FrameLoop loop(world, input, nullptr);
    loop.RunFrame(dt);
}

inline void RunFrames(World& world, int count, float dt = Time::kFixedStep) {
    for (int i = 0; i < count; ++i) RunFrame(world, dt);
}

// Captures log lines for as long as it lives; declare it before the world so that what the world
// logs while ending is captured too.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    LogCapture() {
        previous_ = SetLogSink([this](LogLevel level, std::string_view text) {
            lines_.push_back({level, std::string(text)});
        });
    }
    ~LogCapture() { SetLogSink(std::move(previous_)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const Line& l : lines_)
            if (l.level == LogLevel::Error) out.push_back(l.text);
        return out;
    }
    // True when an error line contains every one of the parts.
    bool HasError(std::initializer_list<std::string_view> parts) const {
        for (const Line& l : lines_) {
            if (l.level != LogLevel::Error) continue;
            bool all = true;
            for (std::string_view p : parts) all = all && l.text.find(p) != std::string::npos;
            if (all) return true;
        }
        return false;
    }
    void Clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    LogSink previous_;
};

}  // namespace kw::test
