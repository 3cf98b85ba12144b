// Pictures of the game as a player sees it: the keyway program in a window on a virtual X display
// (Xvfb, software GL through GLX), taken with --screenshot. The main menu once the start loading
// screen has lifted, and the first level in play with a finger on the joystick walking the
// character (docs/screenshots/level.timeline.json, the timeline tools/screenshots.sh uses for the
// README's pictures). Each run steps a fixed frame time (--dt), so the shot shows the frame of
// a given moment of the game whatever the machine's load: what happened before it, the HUD's
// fades, where the character and the camera are, all come out the same on every run.
//
// The pictures are checked loosely, not compared with stored ones: the run traces the pieces that
// are looked at (their screen placement, colours, the sky's colours) and the traced frame the shot
// was taken in says where to look. Without Xvfb the cases are skipped, naming what is missing.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>

#include "app/InputTimeline.h"
#include "tests/render/RenderTestSupport.h"

namespace kw {
namespace {

using namespace rendertest;
using nlohmann::json;

const fs::path kSource = KEYWAY_SOURCE_DIR;
constexpr int kWidth = 1280, kHeight = 720;  // the window's size, and the virtual screen's
constexpr double kFrame = 1.0 / 60;          // the fixed frame time of every run

// ---------------------------------------------------------------- the virtual display

std::optional<fs::path> FindProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path && *path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (dir.empty()) continue;
        const fs::path candidate = fs::path(dir) / name;
        if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

// An Xvfb server with one 1280x720 screen of 24-bit colour, on a display number it picks itself
// (-displayfd: no race with other servers starting at the same time); it ends with its owner.
class VirtualDisplay {
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;
    ~VirtualDisplay() { Stop(); }

    // False with the reason (and the server's own output) when the server did not come up.
    bool Start(const fs::path& program, const fs::path& dir, std::string& error) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = std::string("pipe: ") + std::strerror(errno);
            return false;
        }
        log_ = dir / "xvfb.log";
        const std::string size = std::to_string(kWidth) + "x" + std::to_string(kHeight) + "x24";
        std::vector<std::string> args{program.string(), "-displayfd", "3", "-screen", "0", size, "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (spawned != 0) {
            pid_ = 0;
            ::close(fds[0]);
            error = "could not start " + program.string() + ": " + std::strerror(spawned);
            return false;
        }
        // The server writes its display number and a newline once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (number.find('\n') == std::string::npos) {
            if (::poll(&p, 1, 60'000) <= 0) break;  // a server that hangs for a minute is broken
            char buffer[32];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0) break;  // it exited
            number.append(buffer, size_t(n));
        }
        ::close(fds[0]);
        if (number.find('\n') == std::string::npos) {
            Stop();
            error = program.string() + " did not report a display; its output:\n" + ReadText(log_);
            return false;
        }
        name_ = ":" + number.substr(0, number.find('\n'));
        return true;
    }

    const std::string& name() const { return name_; }
    std::string log() const { return ReadText(log_); }

private:
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = 0;
    }

    pid_t pid_ = 0;
    std::string name_;
    fs::path log_;
};

// ---------------------------------------------------------------- reading the pictures

// A rectangle of screen pixels, x to the right and y up, right and top exclusive.
struct Box {
    int left = 0, bottom = 0, right = 0, top = 0;
    int width() const { return right - left; }
    Box Shifted(int dx, int dy) const { return {left + dx, bottom + dy, right + dx, top + dy}; }
    Box Inset(float fraction) const {
        const int dx = int(float(width()) * fraction), dy = int(float(top - bottom) * fraction);
        return {left + dx, bottom + dy, right - dx, top - dy};
    }
};

std::ostream& operator<<(std::ostream& out, const Box& b) {
    return out << "[" << b.left << ", " << b.bottom << "] to [" << b.right << ", " << b.top << "]";
}

// The share of the box's pixels (those on the screen) for which test holds; 0 for an empty box.
template <class Test>
double Share(const Image& image, Box box, Test test) {
    box = {std::max(box.left, 0), std::max(box.bottom, 0), std::min(box.right, image.width),
           std::min(box.top, image.height)};
    long hits = 0, all = 0;
    for (int y = box.bottom; y < box.top; ++y)
        for (int x = box.left; x < box.right; ++x) {
            ++all;
            hits += test(image.AtScreen(x, y)) ? 1 : 0;
        }
    return all ? double(hits) / double(all) : 0.0;
}

// A traced colour ([r, g, b, a] in 0..1) in 0..255.
glm::ivec3 Rgb(const json& colour) {
    if (!colour.is_array() || colour.size() < 3) {
        ADD_FAILURE() << "not a colour: " << colour.dump();
        return {};
    }
    auto channel = [&](int i) { return int(std::lround(std::clamp(colour[i].get<float>(), 0.0f, 1.0f) * 255)); };
    return {channel(0), channel(1), channel(2)};
}

// A colour as seen through a translucent overlay ([r, g, b, a] in 0..1) drawn over it.
glm::ivec3 Through(glm::ivec3 colour, const json& overlay) {
    const float a = overlay.is_array() && overlay.size() == 4 ? std::clamp(overlay[3].get<float>(), 0.0f, 1.0f) : 0.0f;
    const vec3 seen = vec3(colour) * (1 - a) + vec3(Rgb(overlay)) * a;
    return {int(std::lround(seen.x)), int(std::lround(seen.y)), int(std::lround(seen.z))};
}

auto Near(glm::ivec3 colour, int tolerance) {
    return [=](const unsigned char* p) {
        return std::abs(p[0] - colour.r) <= tolerance && std::abs(p[1] - colour.g) <= tolerance &&
               std::abs(p[2] - colour.b) <= tolerance;
    };
}

// Between two colours channel by channel, with a tolerance: the colours of a gradient from one to
// the other.
auto Between(glm::ivec3 a, glm::ivec3 b, int tolerance) {
    return [=](const unsigned char* p) {
        for (int i = 0; i < 3; ++i)
            if (p[i] < std::min(a[i], b[i]) - tolerance || p[i] > std::max(a[i], b[i]) + tolerance) return false;
        return true;
    };
}

// A cloud in the sky: white, or a light grey where it is shaded (the channels close together and
// all light).
auto Cloud(int lightest, int spread) {
    return [=](const unsigned char* p) {
        const int low = std::min({p[0], p[1], p[2]}), high = std::max({p[0], p[1], p[2]});
        return low >= lightest && high - low <= spread;
    };
}

// A picture of a scene, not a cleared screen or a single panel: many colours, dark and light.
void ExpectAPictureOfManyColours(const Image& image) {
    std::set<uint32_t> colours;
    int darkest = 765, lightest = 0;
    for (size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
        const unsigned char* p = &image.rgba[i];
        colours.insert(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]);
        darkest = std::min(darkest, Brightness(p));
        lightest = std::max(lightest, Brightness(p));
    }
    EXPECT_GT(colours.size(), 1000u) << "distinct colours";
    EXPECT_GT(lightest - darkest, 300) << "brightness from " << darkest << " to " << lightest << " (of 765)";
}

// ---------------------------------------------------------------- one windowed run

// The trace items that place a UI element: where its pivot is on the screen, its size and pivot,
// and its anchors.
std::vector<std::string> ElementItems(const std::string& path) {
    return {path + ":position", path + ":RectTransform.sizeDelta", path + ":RectTransform.pivot",
            path + ":RectTransform.anchorMin", path + ":RectTransform.anchorMax"};
}

vec2 Vec2(const json& v) {
    return v.is_array() && v.size() >= 2 ? vec2(v[0].get<float>(), v[1].get<float>()) : vec2(NAN);
}

// The screen box of an element anchored at one point of its parent (so that its size is its
// sizeDelta), whose parents below the canvas are not scaled.
Box ElementBox(const json& values, const std::string& path, float canvasScale) {
    const vec2 anchorMin = Vec2(values[path + ":RectTransform.anchorMin"]);
    EXPECT_EQ(anchorMin, Vec2(values[path + ":RectTransform.anchorMax"]))
        << path << " stretches with its parent; its size on the screen is not its sizeDelta";
    const vec2 at = Vec2(values[path + ":position"]);
    const vec2 size = Vec2(values[path + ":RectTransform.sizeDelta"]) * canvasScale;
    const vec2 low = at - size * Vec2(values[path + ":RectTransform.pivot"]), high = low + size;
    EXPECT_TRUE(std::isfinite(low.x) && std::isfinite(low.y) && std::isfinite(high.x) && std::isfinite(high.y))
        << path << " was not traced: " << values.dump();
    return {int(std::lround(low.x)), int(std::lround(low.y)), int(std::lround(high.x)), int(std::lround(high.y))};
}

float CanvasScale(const json& values, const std::string& canvas) {
    const json& s = values[canvas + ":scale"];
    return s.is_array() ? s[0].get<float>() : NAN;
}

struct Shot {
    ChildResult result;
    Image image;
    std::vector<json> frames;  // every traced frame
    json values;               // the traced values of the frame the shot was taken in

    // The first traced frame at or after this many real seconds.
    const json* FrameAt(double seconds) const {
        for (const json& f : frames)
            if (ReachedTime(f["unscaledTime"].get<double>(), seconds)) return &f;
        return nullptr;
    }
};

class GameScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        const std::optional<fs::path> xvfb = FindProgram("Xvfb");
        if (!xvfb)
            GTEST_SKIP() << "Xvfb is not installed (package xvfb, which tools/setup.sh installs); no virtual display";
        std::string error;
        ASSERT_TRUE(display_.Start(*xvfb, folder_.dir(), error)) << error;
    }

    // Runs the game on the project's content in a window on the virtual display with these settings
    // and options, stepping kFrame seconds per frame and tracing items every frame, and takes the
    // shot in the frame `at` seconds in.
    Shot Take(const std::string& settings, std::vector<std::string> args, double at,
              const std::vector<std::string>& items) {
        WriteText(folder_.dir() / "settings.json", settings);
        const fs::path png = folder_.dir() / "shot.png";
        std::ostringstream when, until, step;
        when << at;
        until << at + 0.2;
        step << kFrame;
        args.insert(args.end(),
                    {"--dt", step.str(), "--screenshot", png.string(), "--at", when.str(), "--seconds", until.str()});
        for (const std::string& item : items) args.insert(args.end(), {"--trace", item});
        Shot shot;
        // x11 by name: SDL would otherwise fall back to its offscreen driver when X fails.
        shot.result = folder_.RunOn(kSource / "content", args,
                                    {{"DISPLAY", display_.name()}, {"SDL_VIDEODRIVER", "x11"}, {"XAUTHORITY", ""}});
        shot.image = LoadPng(png);
        std::istringstream lines(shot.result.out);
        for (std::string line; std::getline(lines, line);) shot.frames.push_back(json::parse(line, nullptr, false));
        if (const json* f = shot.FrameAt(at)) shot.values = (*f)["values"];
        return shot;
    }

    // Stops the case unless the run went well and wrote a whole window's picture.
    static ::testing::AssertionResult Taken(const Shot& shot, const VirtualDisplay& display) {
        if (shot.result.status != 0 || shot.image.width != kWidth || shot.image.height != kHeight ||
            shot.values.is_null())
            return ::testing::AssertionFailure()
                   << "exit status " << shot.result.status << ", a picture of " << shot.image.width << "x"
                   << shot.image.height << ", " << shot.frames.size() << " traced frames\n"
                   << shot.result.err << "\nXvfb:\n"
                   << display.log();
        return ::testing::AssertionSuccess();
    }

    Folder folder_{""};
    VirtualDisplay display_;
};

// ---------------------------------------------------------------- the main menu

// From boot: the start loading screen, then the menu with its title over the stage and the
// character carousel's buttons.
TEST_F(GameScreenshot, TheMainMenuOnceTheLoadingScreenHasLifted) {
    const std::string title = "/MenuCanvas/CharacterPage/Title", play = "/MenuCanvas/CharacterPage/Play";
    std::vector<std::string> items{"/MenuCanvas:scale", title + ":Text.color", play + ":Image.color"};
    for (const std::string& e : {title, play}) {
        const std::vector<std::string> more = ElementItems(e);
        items.insert(items.end(), more.begin(), more.end());
    }
    const Shot shot = Take("{}", {}, 4.5, items);
    ASSERT_TRUE(Taken(shot, display_));
    const json& frame = *shot.FrameAt(4.5);
    EXPECT_EQ(frame["scene"], 1) << "the main menu";
    EXPECT_EQ(frame["timeScale"], 1) << "the loading screen has lifted";
    ExpectAPictureOfManyColours(shot.image);

    const float scale = CanvasScale(shot.values, "/MenuCanvas");
    EXPECT_NEAR(scale, float(kHeight) / 1080, 1e-4) << "the layout made for 1920x1080 at two thirds";

    // The title's letters in their colour; none of that colour on the stage beside the title.
    const Box titleBox = ElementBox(shot.values, title, scale);
    const auto titleColour = Near(Rgb(shot.values[title + ":Text.color"]), 12);
    EXPECT_GT(Share(shot.image, titleBox, titleColour), 0.04) << "title letters in " << titleBox;
    const Box besideTitle = titleBox.Shifted(-titleBox.width(), 0);
    EXPECT_LT(Share(shot.image, besideTitle, titleColour), 0.005) << "beside the title, " << besideTitle;

    // The Play button: its face in the button's colour around the dark caption; the ground beside it.
    const Box playBox = ElementBox(shot.values, play, scale);
    const auto face = Near(Rgb(shot.values[play + ":Image.color"]), 10);
    EXPECT_GT(Share(shot.image, playBox.Inset(0.08f), face), 0.55) << "the Play button's face in " << playBox;
    EXPECT_LT(Share(shot.image, playBox.Inset(0.3f), face), 0.95) << "its caption";
    const Box besidePlay = playBox.Shifted(-playBox.width(), 0);
    EXPECT_LT(Share(shot.image, besidePlay, face), 0.02) << "beside the Play button, " << besidePlay;
}

// ---------------------------------------------------------------- a level in play

// The first level ("SelectedLevel" 0), started directly and played as a player would: the
// character is shown 3.5 s in and a finger on the joystick walks it up the course from 4.2 s, with
// the camera as the level opens it (no look drag). The shot at 6 s shows the sky over the course,
// the course below, and the HUD's counters, through what is left of the HUD's opening fade (its
// traced colour says how much).
TEST_F(GameScreenshot, TheFirstLevelInPlay) {
    const std::string hearts = "/HUD/Stats/Hearts", keys = "/HUD/Stats/Keys";
    std::vector<std::string> items{
        "tag:Player:position", "CameraTarget:rotation",  "RenderSettings.skyTopColor", "RenderSettings.skyBottomColor",
        "/HUD:scale",          "/HUD/Fader:Image.color", hearts + ":Text.color",       hearts + ":Text.text",
        keys + ":Text.color",  keys + ":Text.text"};
    for (const std::string& e : {hearts, keys}) {
        const std::vector<std::string> more = ElementItems(e);
        items.insert(items.end(), more.begin(), more.end());
    }
    const fs::path timeline = kSource / "docs/screenshots/level.timeline.json";
    const Shot shot = Take(R"({"SelectedLevel": 0})", {"--scene-index", "2", "--input", timeline.string()}, 6, items);
    ASSERT_TRUE(Taken(shot, display_));
    // The run stepped the fixed frame time, whatever the machine managed: the shot is frame 360.
    const json& shotFrame = *shot.FrameAt(6);
    EXPECT_NEAR(shotFrame["unscaledTime"].get<double>(), shotFrame["frame"].get<double>() * kFrame, 1e-3);
    EXPECT_EQ(shotFrame["frame"].get<int>(), 360);
    ExpectAPictureOfManyColours(shot.image);

    // Walking: the character is well away from where it stood when the finger went down.
    const json events = json::parse(ReadText(timeline), nullptr, false);
    ASSERT_TRUE(events.contains("events") && events["events"][0].contains("touch")) << timeline;
    for (const json& e : events["events"]) EXPECT_TRUE(e.contains("touch")) << "only a player's touches: " << e.dump();
    const double pressAt = events["events"][0]["at"].get<double>();
    const json* pressed = shot.FrameAt(pressAt);
    ASSERT_TRUE(pressed);
    const json& before = (*pressed)["values"]["tag:Player:position"];
    const json& now = shot.values["tag:Player:position"];
    ASSERT_TRUE(before.is_array() && now.is_array())
        << "the character when the finger went down (" << pressAt << " s): " << before << ", at the shot: " << now;
    const vec3 walked = vec3(now[0].get<float>(), now[1].get<float>(), now[2].get<float>()) -
                        vec3(before[0].get<float>(), before[1].get<float>(), before[2].get<float>());
    EXPECT_GT(glm::length(walked), 1.0f) << "walked " << now << " from " << before
                                         << "; the shot's frame: " << *shot.FrameAt(6);
    EXPECT_LT(shot.values["CameraTarget:rotation"][0].get<float>(), 30) << "the camera looks toward the horizon";

    // The middle third of the screen, clear of the HUD's corners and the controls: sky (with the
    // first set's clouds drifting over it) along the top, colours of the course (not of the sky)
    // low down.
    const json& fade = shot.values["/HUD/Fader:Image.color"];
    ASSERT_TRUE(fade.is_array()) << "the HUD's fader: " << fade;
    const auto sky = Between(Through(Rgb(shot.values["RenderSettings.skyTopColor"]), fade),
                             Through(Rgb(shot.values["RenderSettings.skyBottomColor"]), fade), 10);
    const Box top{kWidth / 3, kHeight - 24, kWidth * 2 / 3, kHeight}, low{kWidth / 3, 24, kWidth * 2 / 3, 150};
    const auto cloud = Cloud(170, 24);
    EXPECT_GT(Share(shot.image, top, [&](const unsigned char* p) { return sky(p) || cloud(p); }), 0.95)
        << "sky along the top, " << top;
    EXPECT_LT(Share(shot.image, low, sky), 0.1) << "the course low down, " << low;

    // The HUD's heart and key counters: their digits in the text colour (a single digit covers
    // about 3% of its box), on the counters' dark panel.
    const float scale = CanvasScale(shot.values, "/HUD");
    EXPECT_EQ(shot.values[hearts + ":Text.text"], "3");
    for (const std::string& counter : {hearts, keys}) {
        const Box box = ElementBox(shot.values, counter, scale);
        EXPECT_GT(Share(shot.image, box, Near(Through(Rgb(shot.values[counter + ":Text.color"]), fade), 12)), 0.015)
            << counter << " (" << shot.values[counter + ":Text.text"] << ") in " << box << ", the fader at " << fade;
    }
}

}  // namespace
}  // namespace kw
