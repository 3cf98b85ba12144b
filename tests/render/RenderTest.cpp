// The windowed keyway command: the frame it draws, its screenshots, and how it fails without a
// display. Each case runs the real program in a child process with SDL's offscreen video driver
// (a real GL context, no X server) and looks at the PNG it wrote. Leak detection is off in the
// child: SDL and Mesa keep small allocations of their loaded modules to the end.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stb/stb_image.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace kw {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct ChildResult {
    int status = -1;  // exit status; -1 when the child did not exit normally
    std::string out, err;
};

// A content folder with one scene in build "main", in a fresh temporary directory.
class Folder {
public:
    explicit Folder(const std::string& objects) {
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() / ("keyway-render-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::remove_all(dir_);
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

    // Runs the keyway program on this folder. The child's environment is this process's without
    // any display or video driver, plus env (an empty value removes a variable).
    ChildResult Run(std::vector<std::string> args, std::map<std::string, std::string> env = {}) const {
        args.insert(args.begin(), {KEYWAY_BINARY_DIR "/keyway", "--content", (dir_ / "content").string(), "--settings",
                                   (dir_ / "settings.json").string()});
        std::map<std::string, std::string> vars;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            size_t eq = entry.find('=');
            if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const char* gone : {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}) vars.erase(gone);
        vars["ALSOFT_DRIVERS"] = "null";
        vars["ASAN_OPTIONS"] = "detect_leaks=0";
        vars["LP_NUM_THREADS"] = "2";
        for (const auto& [name, value] : env) {
            if (value.empty()) vars.erase(name);
            else vars[name] = value;
        }
        std::vector<std::string> entries;
        for (const auto& [name, value] : vars) entries.push_back(name + "=" + value);

        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (std::string& e : entries) envp.push_back(e.data());
        envp.push_back(nullptr);

        const fs::path outFile = dir_ / "child.out", errFile = dir_ / "child.err";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ChildResult r;
        pid_t pid = 0;
        int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            r.err = std::string("could not start keyway: ") + std::strerror(spawned);
            return r;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
        r.out = ReadText(outFile);
        r.err = ReadText(errFile);
        return r;
    }

private:
    fs::path dir_;
};

const std::map<std::string, std::string> kOffscreen{{"SDL_VIDEODRIVER", "offscreen"}};

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // x from the left, y from the top, as the file stores rows.
    const unsigned char* At(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

Image LoadPng(const fs::path& file) {
    Image image;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &image.width, &image.height, &channels, 4);
    if (data) {
        image.rgba.assign(data, data + size_t(image.width) * size_t(image.height) * 4);
        stbi_image_free(data);
    }
    return image;
}

::testing::AssertionResult NearColour(const unsigned char* pixel, int r, int g, int b) {
    const int want[3] = {r, g, b};
    for (int i = 0; i < 3; ++i)
        if (std::abs(int(pixel[i]) - want[i]) > 2 || pixel[3] != 255)
            return ::testing::AssertionFailure() << "pixel (" << int(pixel[0]) << ", " << int(pixel[1]) << ", "
                                                 << int(pixel[2]) << ", " << int(pixel[3]) << "), expected (" << r
                                                 << ", " << g << ", " << b << ", 255)";
    return ::testing::AssertionSuccess();
}

TEST(RenderScreenshot, TheFrameIsTheMainCamerasClearColour) {
    struct Case {
        const char* name;
        std::string objects;
        int r, g, b;  // the expected colour of every pixel
    };
    const Case cases[] = {
        {"main camera",
         R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "clearColor": [0.2, 0.4, 0.6, 1]}]})",
         51, 102, 153},
        // Alpha is not part of a screen.
        {"translucent clear colour",
         R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "clearColor": [1, 0.5, 0, 0.25]}]})",
         255, 128, 0},
        {"only an untagged camera",
         R"({"name": "Eye", "components": [{"type": "Camera", "clearColor": [0.2, 0.4, 0.6, 1]}]})", 26, 26, 26},
        {"disabled main camera, then an enabled one",
         R"({"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false, "clearColor": [1, 0, 0, 1]}]},
            {"name": "On", "tag": "MainCamera", "components": [{"type": "Camera", "clearColor": [0, 1, 0, 1]}]})",
         0, 255, 0},
        {"no camera", R"({"name": "Empty"})", 26, 26, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder(c.objects);
        const fs::path png = folder.dir() / "out.png";
        ChildResult r = folder.Run({"--frames", "10", "--screenshot", png.string(), "--at", "0.05"}, kOffscreen);
        ASSERT_EQ(r.status, 0) << r.err;
        Image image = LoadPng(png);
        ASSERT_EQ(image.width, 1280) << r.err;
        ASSERT_EQ(image.height, 720);
        const int points[][2] = {{0, 0}, {1279, 0}, {0, 719}, {1279, 719}, {640, 360}, {100, 600}};
        for (const auto& p : points) EXPECT_TRUE(NearColour(image.At(p[0], p[1]), c.r, c.g, c.b)) << p[0] << ", " << p[1];
        // A windowed run still traces its frames, one line each.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10) << r.out;
    }
}

TEST(RenderCommand, ScreenshotMistakesExitWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string message;
    };
    Folder folder(R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
    const std::string png = (folder.dir() / "shot.png").string();
    const std::string unwritable = (folder.dir() / "no-such-folder" / "shot.png").string();
    const Case cases[] = {
        {{"--frames", "2", "--at", "0.5"}, kOffscreen, "--at: needs --screenshot FILE"},
        {{"--headless", "--frames", "2", "--screenshot", png}, {}, "--screenshot: screenshots are taken of windowed runs"},
        {{"--check", "--screenshot", png}, {}, "--screenshot: screenshots are taken of windowed runs"},
        {{"--frames", "3", "--screenshot", png, "--at", "nope"}, kOffscreen, "--at: 'nope' is not a number of seconds"},
        {{"--frames", "3", "--screenshot", unwritable}, kOffscreen, "--screenshot: cannot write '" + unwritable + "'"},
        {{"--frames", "3", "--screenshot", png, "--at", "600"}, kOffscreen, "before --at 600 s; '" + png + "' was not written"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        ChildResult r = folder.Run(c.args, c.env);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
        EXPECT_FALSE(fs::exists(png));
    }
}

TEST(RenderCommand, NoDisplayExitsWithAMessage) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> env;
    };
    const Case cases[] = {
        {"no display, no driver chosen", {}},
        {"a driver without GL windows", {{"SDL_VIDEODRIVER", "dummy"}}},
        {"an unknown driver", {{"SDL_VIDEODRIVER", "nothing-here"}}},
    };
    Folder folder(R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = folder.Run({"--frames", "2"}, c.env);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(Contains(r.err, "keyway: no display: ")) << r.err;
        EXPECT_TRUE(Contains(r.err, "--headless")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace kw
