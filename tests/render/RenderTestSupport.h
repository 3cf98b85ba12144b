#pragma once
// Drawing tests run their GL work in child processes, on SDL's offscreen video driver (a real GL
// context, no X server), with leak detection off in the child: SDL and Mesa keep small allocations
// of their loaded modules to the end.
//
// - Folder: a content folder with one scene in build "main"; Run starts the keyway program on it
//   (screenshots are then read back as PNG files).
// - KW_GL_TEST(Suite, Name) { ... }: a test whose body needs GL in this process. The body runs in
//   a copy of the test program started for that one test, with `window` an offscreen GlWindow
//   whose context is current; the parent passes when the child does and shows its output.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/render/Screenshot.h"
#include "engine/render/Window.h"
#include "tests/support/TextFiles.h"

extern char** environ;

namespace kw::rendertest {

namespace fs = std::filesystem;

using test::Contains;
using test::ReadText;
using test::WriteText;

struct ChildResult {
    int status = -1;  // exit status; -1 when the child did not exit normally
    std::string out, err;
};

const std::map<std::string, std::string> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}};

// Runs a program with this process's environment minus any display or video driver and GoogleTest's
// shard variables (a child running one test of this binary must not filter it away), plus env (an
// empty value removes a variable); stdout and stderr go through files in dir.
inline ChildResult Spawn(std::vector<std::string> args, const std::map<std::string, std::string>& env,
                         const fs::path& dir) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const char* gone : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "GTEST_TOTAL_SHARDS",
                             "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
        vars.erase(gone);
    vars["ALSOFT_DRIVERS"] = "null";
    vars["ASAN_OPTIONS"] = "detect_leaks=0";
    vars["LP_NUM_THREADS"] = "2";
    for (const auto& [name, value] : env) {
        if (value.empty())
            vars.erase(name);
        else
            vars[name] = value;
    }
    std::vector<std::string> entries;
    for (const auto& [name, value] : vars) entries.push_back(name + "=" + value);

    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);

    fs::create_directories(dir);
    const fs::path outFile = dir / "child.out", errFile = dir / "child.err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ChildResult r;
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        r.err = std::string("could not start ") + args[0] + ": " + std::strerror(spawned);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
    r.out = ReadText(outFile);
    r.err = ReadText(errFile);
    return r;
}

inline fs::path FreshTempDir(const std::string& stem) {
    static std::atomic<int> counter{0};
    fs::path dir =
        fs::temp_directory_path() / (stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A content folder with one scene in build "main", in a fresh temporary directory.
class Folder {
public:
    explicit Folder(const std::string& objects) : dir_(FreshTempDir("keyway-render-test")) {
        WriteText(dir_ / "content/builds/main.json", R"({"scenes": ["scenes/a.json"]})");
        WriteText(dir_ / "content/scenes/a.json", R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}");
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    fs::path dir() const { return dir_; }
    fs::path content() const { return dir_ / "content"; }

    // Runs the keyway program on this folder (or on another content folder).
    ChildResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) const {
        return RunOn(content(), std::move(args), std::move(env));
    }
    ChildResult RunOn(const fs::path& contentDir, std::vector<std::string> args,
                      std::map<std::string, std::string> env = {}) const {
        args.insert(args.begin(), {KEYWAY_BINARY_DIR "/keyway", "--content", contentDir.string(), "--settings",
                                   (dir_ / "settings.json").string()});
        return Spawn(std::move(args), env, dir_);
    }

private:
    fs::path dir_;
};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // x from the left, y from the top, as the file stores rows.
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
    // x from the left, y from the bottom, as the screen and GL count them.
    const unsigned char* AtScreen(int x, int y) const { return At(x, height - 1 - y); }
};

inline Image LoadPng(const fs::path& file) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &image.width, &image.height, &channels, 4);
    if (data) {
        image.rgba.assign(data, data + size_t(image.width) * size_t(image.height) * 4);
        stbi_image_free(data);
    }
    return image;
}

// Pixels read back with ReadFramePixels, bottom row first, as an Image.
inline Image FromPixels(const Pixels& p) {
    Image image;
    image.width = p.width;
    image.height = p.height;
    image.rgba.resize(p.rgba.size());
    for (int y = 0; y < p.height; ++y)
        std::copy_n(&p.rgba[size_t(p.height - 1 - y) * size_t(p.width) * 4], size_t(p.width) * 4,
                    &image.rgba[size_t(y) * size_t(p.width) * 4]);
    return image;
}

inline ::testing::AssertionResult NearColour(const unsigned char* pixel, int r, int g, int b, int tolerance = 2) {
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - want[i]) > tolerance || pixel[3] != 255)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", " << int(pixel[2]) << ", "
                   << int(pixel[3]) << "), expected (" << r << ", " << g << ", " << b << ", 255) within " << tolerance;
    return ::testing::AssertionSuccess();
}

inline int Brightness(const unsigned char* p) { return int(p[0]) + int(p[1]) + int(p[2]); }

class GlChild {
public:
    static constexpr const char* kVariable = "KEYWAY_GL_TEST_CHILD";

    static bool InChild() {
        const char* v = std::getenv(kVariable);
        return v && *v;
    }

    // Runs the current test again in a child copy of this program, with GL on the offscreen driver;
    // fails with the child's output when the child fails.
    static void RunThisTest() {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name = std::string(info->test_suite_name()) + "." + info->name();
        const fs::path dir = FreshTempDir("keyway-gl-test");
        std::map<std::string, std::string> env = kOffscreen;
        env[kVariable] = "1";
        ChildResult r = Spawn({"/proc/self/exe", "--gtest_filter=" + name, "--gtest_brief=1"}, env, dir);
        std::error_code ec;
        fs::remove_all(dir, ec);
        EXPECT_EQ(r.status, 0) << "the child run of " << name << " failed:\n" << r.out << r.err;
        if (r.status == 0) {
            EXPECT_TRUE(Contains(r.out, "[  PASSED  ] 1 test")) << r.out << r.err;
        }
    }
};

// An offscreen window whose GL context is current while it lives.
class GlWindow {
public:
    explicit GlWindow(int width = 320, int height = 240) {
        Window::Options o;
        o.width = width;
        o.height = height;
        std::string error;
        opened_ = window_.Open(o, error);
        EXPECT_TRUE(opened_) << error;
    }
    bool opened() const { return opened_; }
    glm::ivec2 size() const { return window_.drawableSize(); }
    Window& window() { return window_; }

private:
    Window window_;
    bool opened_ = false;
};

}  // namespace kw::rendertest

#define KW_GL_TEST(Suite, Name)                                                                     \
    void Suite##_##Name##_InChild(::kw::rendertest::GlWindow& window);                              \
    TEST(Suite, Name) {                                                                             \
        if (!::kw::rendertest::GlChild::InChild()) return ::kw::rendertest::GlChild::RunThisTest(); \
        ::kw::rendertest::GlWindow window;                                                          \
        ASSERT_TRUE(window.opened());                                                               \
        Suite##_##Name##_InChild(window);                                                           \
    }                                                                                               \
    void Suite##_##Name##_InChild(::kw::rendertest::GlWindow& window)
