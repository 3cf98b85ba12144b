// The windowed keyway command: the frame it draws, its screenshots, and how it fails without a
// display. Each case runs the real program in a child process (RenderTestSupport.h) and looks at
// the PNG it wrote.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/render/RenderTestSupport.h"

namespace kw {
namespace {

using namespace rendertest;

// Each case puts its objects into a one-scene content folder, runs ten frames on the offscreen
// driver and compares points of the PNG with one colour. The expected numbers are the clear colour
// times 255: 0.2, 0.4 and 0.6 give 51, 102 and 153, and 0.5 gives 127.5, listed as 128.
TEST(RenderScreenshot, TheFrameIsTheMainCamerasClearColour) {
    struct Case {
        const char* name;
        std::string objects;
        int r, g, b;  // the expected colour of every pixel
    };
    // An untagged camera expects the same 26, 26, 26 as a scene with no camera, so it must not
    // draw to the screen. A disabled main camera must likewise be passed over for the enabled one
    // after it.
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
        ChildResult r = folder.Run({"--frames", "10", "--trace", "frame", "--screenshot", png.string(), "--at", "0.05"},
                                   kOffscreen);
        ASSERT_EQ(r.status, 0) << r.err;
        Image image = LoadPng(png);
        // LoadPng returns a 0 by 0 image when it can't read the file, so the size has to be
        // asserted before At indexes into the pixels.
        ASSERT_EQ(image.width, 1280) << r.err;
        ASSERT_EQ(image.height, 720);
        // The four corners, the centre and one more point, counted from the top left. NearColour
        // also wants alpha 255, so the 0.25 of the translucent case must not reach the file.
        const int points[][2] = {{0, 0}, {1279, 0}, {0, 719}, {1279, 719}, {640, 360}, {100, 600}};
        for (const auto& p : points)
            EXPECT_TRUE(NearColour(image.At(p[0], p[1]), c.r, c.g, c.b)) << p[0] << ", " << p[1];
        // A windowed run traces its frames too, one line each.
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 10) << r.out;
    }
}

TEST(RenderCommand, ScreenshotMistakesExitWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        std::string message;
    };
    // The cases share one folder and one png path, so a picture left behind by one case would fail
    // the ones after it too.
    Folder folder(R"({"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]})");
    const std::string png = (folder.dir() / "shot.png").string();
    const std::string unwritable = (folder.dir() / "no-such-folder" / "shot.png").string();
    // The headless and check cases get no video driver, so their message must come without a
    // window. Three frames end long before 600 s, which leaves that screenshot untaken.
    const Case cases[] = {
        {{"--frames", "2", "--at", "0.5"}, kOffscreen, "--at: needs --screenshot FILE"},
        {{"--headless", "--frames", "2", "--screenshot", png},
         {},
         "--screenshot: screenshots are taken of windowed runs"},
        {{"--check", "--screenshot", png}, {}, "--screenshot: screenshots are taken of windowed runs"},
        {{"--frames", "3", "--screenshot", png, "--at", "nope"}, kOffscreen, "--at: 'nope' is not a number of seconds"},
        {{"--frames", "3", "--screenshot", unwritable}, kOffscreen, "--screenshot: cannot write '" + unwritable + "'"},
        {{"--frames", "3", "--screenshot", png, "--at", "600"},
         kOffscreen,
         "before --at 600 s; '" + png + "' was not written"},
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
    // Spawn removes DISPLAY, WAYLAND_DISPLAY and SDL_VIDEODRIVER from the inherited environment,
    // so the empty map means no display even when the tests run on a desktop.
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
        // The message belongs on stderr alone; stdout stays empty although frames were asked for.
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace kw
