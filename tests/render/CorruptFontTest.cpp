// Fonts from untrusted files: every broken copy of the built-in face either loads and lays text out
// inside its atlas, or is refused with an error naming its file; none crashes the baking.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/render/FontAtlas.h"
#include "tests/render/CorruptFonts.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// Every character from the space to the arrows, baked or not, as UTF-8.
std::string ManyCharacters() {
    std::string text;
    for (uint32_t c = 0x20; c < 0x2200; c += c < 0x180 ? 1 : 7) {
        if (c < 0x80) {
            text += char(c);
        } else if (c < 0x800) {
            text += char(0xC0 | c >> 6);
            text += char(0x80 | (c & 0x3F));
        } else {
            text += char(0xE0 | c >> 12);
            text += char(0x80 | (c >> 6 & 0x3F));
            text += char(0x80 | (c & 0x3F));
        }
        if (c % 16 == 0) text += '\n';
    }
    return text;
}

TEST(CorruptFont, LoadsAndLaysOutOrFailsNamingItsFile) {
    const std::string sans = fonttest::SansBytes();
    ASSERT_FALSE(sans.empty()) << "the built-in face is missing";
    test::TempContent files;
    const std::string text = ManyCharacters();
    TextLayout layout;
    for (const fonttest::CorruptFont& c : fonttest::CorruptFonts(sans)) {
        SCOPED_TRACE(c.name);
        const auto file = files.Write("fonts/" + c.name + ".ttf", c.bytes);
        FontAtlas font;
        std::string error;
        if (!font.Load(file, error)) {
            EXPECT_EQ(error.rfind(file.string() + ": ", 0), 0u) << error;
            EXPECT_GT(error.size(), file.string().size() + 2) << "a reason follows the name";
            continue;
        }
        EXPECT_FALSE(c.rejected) << "loaded";
        ASSERT_EQ(font.pixels().size(), size_t(font.width()) * size_t(font.height()));
        font.Layout(text, Rect{0, 0, 600, 400}, TextSettings{20, TextAnchor::MiddleCenter, true}, layout);
        EXPECT_FALSE(layout.lines.empty());
        for (const GlyphQuad& q : layout.glyphs) {
            for (float v : {q.rect.x, q.rect.y, q.rect.width, q.rect.height}) ASSERT_TRUE(std::isfinite(v));
            for (vec2 uv : {q.uvMin, q.uvMax}) {
                ASSERT_GE(uv.x, 0);
                ASSERT_LE(uv.x, 1);
                ASSERT_GE(uv.y, 0);
                ASSERT_LE(uv.y, 1);
            }
        }
    }
}

}  // namespace
}  // namespace kw
