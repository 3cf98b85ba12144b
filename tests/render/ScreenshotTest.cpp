// Writing a frame as a PNG: a picture that reaches its file is reported as written, and one that
// does not (a full device, a missing folder, no frame) is an error naming the file.
#include "engine/render/Screenshot.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>

#include "tests/support/TextFiles.h"

namespace kw {
namespace {

namespace fs = std::filesystem;

Pixels Checkerboard(int width, int height) {
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.resize(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < p.rgba.size(); ++i) p.rgba[i] = uint8_t((i / 4 + i / (4 * size_t(width))) % 2 * 255);
    return p;
}

TEST(Screenshot, AFailedWriteIsAnErrorNamingTheFile) {
    const fs::path dir = fs::temp_directory_path() / ("keyway-shot-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    struct Case {
        fs::path file;
        Pixels pixels;
        bool written;
    };
    const Case cases[] = {
        {dir / "frame.png", Checkerboard(8, 4), true},
        {"/dev/full", Checkerboard(8, 4), false},  // takes no data: every write fails
        {dir / "missing" / "frame.png", Checkerboard(8, 4), false},
        {dir / "empty.png", Pixels{}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string error;
        EXPECT_EQ(WritePng(c.file, c.pixels, error), c.written);
        if (c.written) {
            EXPECT_EQ(error, "");
            EXPECT_EQ(test::ReadText(c.file).substr(0, 8), "\x89PNG\r\n\x1a\n");
        } else {
            EXPECT_NE(error.find("cannot write '" + c.file.string() + "'"), std::string::npos) << error;
        }
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace kw
