// Reading sprite pictures: what decodes, and the files refused before the decoder sees them.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <fstream>
#include <iterator>

#include "engine/render/Picture.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// Builds small PNG files byte by byte, so that a chunk's stated length can differ from the data it
// holds, and checks that ReadPicture refuses the malformed ones with an error naming file and
// reason. A last test writes a real image through stb and checks the size and row order that come
// back.
std::string Chunk(const std::string& type, const std::string& data, uint32_t claimed) {
    std::string c;
    // PNG lengths are stored high byte first, so 64 becomes 00 00 00 40.
    for (int shift : {24, 16, 8, 0}) c += char((claimed >> shift) & 0xff);
    return c + type + data + std::string(4, '\0');  // the decoder does not check CRCs
}
// For well-formed chunks: the stated length is the real one.
std::string Chunk(const std::string& type, const std::string& data) { return Chunk(type, data, uint32_t(data.size())); }

std::string Header(uint32_t w, uint32_t h) {
    std::string d;
    for (uint32_t v : {w, h})
        for (int shift : {24, 16, 8, 0}) d += char((v >> shift) & 0xff);
    // The five bytes after width and height are bit depth 8, colour type 6 (RGBA) and three zeros.
    // The explicit length keeps those zeros, which would otherwise end the string.
    return Chunk("IHDR", d + std::string("\x08\x06\x00\x00\x00", 5));
}

const std::string kSignature("\x89PNG\r\n\x1a\n", 8);

TEST(Picture, RefusesFilesTheDecoderWouldMisread) {
    struct Case {
        const char* what;
        std::string bytes;
        // A part of the message, not all of it. The claimed 0x4d494441, for instance, must appear
        // in decimal as 1296647233.
        const char* reason;
    } cases[] = {
        {"not a PNG", "BM" + std::string(60, '\0'), "not a PNG file"},
        // 390 bytes whose data chunk claims 1.3 GB: the decoder reserved all of it.
        {"a chunk longer than the file", kSignature + Header(64, 64) + Chunk("IDAT", "x", 0x4d494441u),
         "claims 1296647233 bytes, more than the file holds"},
        {"a cut-off chunk", kSignature + Header(4, 4) + std::string(2, '\0'), "is cut off"},
        {"no end chunk", kSignature + Header(4, 4), "ends before its IEND chunk"},
        {"too wide", kSignature + Header(8193, 1) + Chunk("IEND", ""), "8193 x 1 pixels, more than 8192 on a side"},
    };
    test::TempContent content;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto file = content.Write("bad.png", c.bytes);
        std::string error;
        // Every case overwrites the same file, so each must be read before the next is written.
        EXPECT_FALSE(ReadPicture(file, error));
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

TEST(Picture, ReadsRgbaWithTheBottomRowFirst) {
    test::TempContent content;
    const auto file = content.root() / "two.png";
    const uint8_t topRedBottomBlue[] = {255, 0, 0, 255, 0, 0, 255, 255};
    // One pixel of four channels makes a stride of 4 bytes. stb takes the top row first, so red is
    // on top in the file.
    ASSERT_TRUE(stbi_write_png(file.c_str(), 1, 2, 4, topRedBottomBlue, 4));
    std::string error;
    auto picture = ReadPicture(file, error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->size, glm::ivec2(1, 2));
    // Blue, the bottom row, comes first.
    EXPECT_EQ(picture->pixels, std::vector<uint8_t>({0, 0, 255, 255, 255, 0, 0, 255}));
}

}  // namespace
}  // namespace kw
