// The font atlas and its text layout, on the CPU: the built-in face's metrics and widths, where the
// nine alignments put a block of lines, line breaks and word wrap, UTF-8 and unknown characters, and
// the glyph quads against the lines they belong to.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "tests/render/UiDrawSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

using uidraw::Sans;

// The text of each line of a layout.
std::vector<std::string> LineTexts(std::string_view text, const TextLayout& layout) {
    std::vector<std::string> out;
    for (const TextLine& l : layout.lines) out.emplace_back(text.substr(l.begin, l.end - l.begin));
    return out;
}

TEST(FontAtlas, TheBuiltinFaceHasItsMetricsAndAnAtlasWithAnOpaqueBlock) {
    const FontAtlas& f = Sans();
    // DejaVu Sans: ascent 0.928 em, descent -0.236 em, no line gap.
    EXPECT_NEAR(f.ascent(), 0.928f, 0.002f);
    EXPECT_NEAR(f.descent(), -0.236f, 0.002f);
    EXPECT_NEAR(f.lineHeight(), 1.164f, 0.002f);
    ASSERT_GT(f.height(), 0);
    ASSERT_EQ(f.pixels().size(), size_t(f.width()) * size_t(f.height()));
    const vec2 w = f.whiteUv();
    EXPECT_EQ(f.pixels()[size_t(w.y * float(f.height())) * size_t(f.width()) + size_t(w.x * float(f.width()))], 255);
    for (uint32_t c : {uint32_t('A'), uint32_t('/'), 0xE9u, 0x11Fu, 0x131u, 0x15Eu, 0x2026u, 0x2192u})
        EXPECT_TRUE(f.Has(c)) << c;
    EXPECT_FALSE(f.Has(0x4E2D));  // a CJK character is not baked
}

TEST(FontAtlas, WidthsAreAdvancesAndKerningScaledByTheFontSize) {
    const FontAtlas& f = Sans();
    const float ab = f.Advance('A') + f.Kerning('A', 'V') + f.Advance('V');
    EXPECT_LT(f.Kerning('A', 'V'), 0);  // the face pulls A and V together
    EXPECT_NEAR(f.MeasureWidth("AV", 10), ab * 10, 1e-4f);
    EXPECT_NEAR(f.MeasureWidth("AV", 40), ab * 40, 1e-3f);
    EXPECT_LT(f.MeasureWidth("iiii", 20), f.MeasureWidth("WWWW", 20));
    // The widest line counts; a newline adds no width.
    EXPECT_NEAR(f.MeasureWidth("ab\nlonger line\nx", 20), f.MeasureWidth("longer line", 20), 1e-4f);
    EXPECT_EQ(f.MeasureWidth("", 20), 0);
    // Unknown characters and broken UTF-8 take the width of '?'.
    EXPECT_NEAR(f.MeasureWidth("\xE4\xB8\xAD", 20), f.MeasureWidth("?", 20), 1e-4f);
    EXPECT_NEAR(f.MeasureWidth("\xC3", 20), f.MeasureWidth("?", 20), 1e-4f);
    EXPECT_NEAR(f.MeasureWidth("\xC3"
                               "a",
                               20),
                f.MeasureWidth("?a", 20), 1e-4f);
}

TEST(FontAtlas, Utf8DecodesAndRejectsBrokenSequences) {
    struct Case {
        const char* bytes;
        std::vector<uint32_t> codes;
    };
    const Case cases[] = {
        {"a/b", {'a', '/', 'b'}},
        {"\xC4\x9F\xC5\x9E", {0x11F, 0x15E}},  // ğ Ş
        {"\xE2\x80\xA6", {0x2026}},            // …
        {"\xF0\x9F\x98\x80", {0x1F600}},       // four bytes
        {"\xC0\xAF", {0xFFFD}},                // overlong '/'
        {"\xED\xA0\x80", {0xFFFD}},            // a surrogate
        {"\xE2\x80"
         "a",
         {0xFFFD, 'a'}},  // cut short: the next character survives
        {"\xFF"
         "b",
         {0xFFFD, 'b'}},
    };
    for (const Case& c : cases) {
        std::string_view text = c.bytes;
        std::vector<uint32_t> got;
        for (size_t i = 0; i < text.size();) got.push_back(NextCodepoint(text, i));
        EXPECT_EQ(got, c.codes) << c.bytes;
    }
}

TEST(FontAtlas, AlignmentPlacesTheBlockOfLinesInTheRectangle) {
    const FontAtlas& f = Sans();
    const Rect rect{100, 50, 400, 300};
    const float size = 20;
    const std::string text = "One\nlonger line";
    const float blockHeight = (f.ascent() - f.descent()) * size + f.lineHeight() * size;
    const float wide = f.MeasureWidth("longer line", size), narrow = f.MeasureWidth("One", size);
    struct Case {
        TextAnchor anchor;
        float top;        // the block's top edge
        float firstLeft;  // where the first line starts
    };
    const float centreX = rect.x + rect.width / 2;
    const Case cases[] = {
        {TextAnchor::UpperLeft, 350, 100},
        {TextAnchor::UpperCenter, 350, centreX - narrow / 2},
        {TextAnchor::UpperRight, 350, 500 - narrow},
        {TextAnchor::MiddleLeft, 200 + blockHeight / 2, 100},
        {TextAnchor::MiddleCenter, 200 + blockHeight / 2, centreX - narrow / 2},
        {TextAnchor::MiddleRight, 200 + blockHeight / 2, 500 - narrow},
        {TextAnchor::LowerLeft, 50 + blockHeight, 100},
        {TextAnchor::LowerCenter, 50 + blockHeight, centreX - narrow / 2},
        {TextAnchor::LowerRight, 50 + blockHeight, 500 - narrow},
    };
    TextLayout layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.anchor));
        f.Layout(text, rect, TextSettings{size, c.anchor, true}, layout);
        ASSERT_EQ(layout.lines.size(), 2u);
        EXPECT_NEAR(layout.bounds.y + layout.bounds.height, c.top, 1e-3f);
        EXPECT_NEAR(layout.bounds.height, blockHeight, 1e-3f);
        EXPECT_NEAR(layout.lines[0].x, c.firstLeft, 1e-3f);
        EXPECT_NEAR(layout.lines[0].baseline, c.top - f.ascent() * size, 1e-3f);
        EXPECT_NEAR(layout.lines[0].baseline - layout.lines[1].baseline, f.lineHeight() * size, 1e-3f);
        EXPECT_NEAR(layout.bounds.width, wide, 1e-3f);
        // Each line is aligned on its own: the same column for both.
        const int column = int(c.anchor) % 3;
        const float second = column == 0 ? 100 : column == 1 ? centreX - wide / 2 : 500 - wide;
        EXPECT_NEAR(layout.lines[1].x, second, 1e-3f);
    }
}

TEST(FontAtlas, LinesBreakAtNewlinesAndWrapAtSpaces) {
    const FontAtlas& f = Sans();
    const float size = 20;
    const float oneTwo = f.MeasureWidth("one two", size);
    struct Case {
        const char* name;
        std::string text;
        float width;
        bool wrap;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"newlines", "a\nb\n\nc", 1000, true, {"a", "b", "", "c"}},
        {"a trailing newline makes an empty last line", "a\n", 1000, true, {"a", ""}},
        {"wraps at the last space that fits", "one two three", oneTwo + 1, true, {"one two", "three"}},
        {"runs of spaces vanish at a wrap", "one two   three", oneTwo + 1, true, {"one two", "three"}},
        {"one word per line", "one two three", 1, true, {"one", "two", "three"}},
        {"a word wider than the rectangle stays whole", "unbreakable", 10, true, {"unbreakable"}},
        {"wrapping off keeps the line", "one two three", 1, false, {"one two three"}},
        {"wrapping off still breaks at newlines", "one two\nthree", 1, false, {"one two", "three"}},
        {"leading spaces are not a break", "  one", 1, true, {"  one"}},
    };
    TextLayout layout;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Layout(c.text, Rect{0, 0, c.width, 100}, TextSettings{size, TextAnchor::UpperLeft, c.wrap}, layout);
        EXPECT_EQ(LineTexts(c.text, layout), c.lines);
        for (const TextLine& l : layout.lines)
            EXPECT_NEAR(l.width, f.MeasureWidth(std::string_view(c.text).substr(l.begin, l.end - l.begin), size),
                        1e-3f);
    }
}

TEST(FontAtlas, GlyphQuadsSitOnTheirLinesAndCoverTheirAdvances) {
    const FontAtlas& f = Sans();
    const float size = 40;
    const float pad = float(FontAtlas::kSpread) / FontAtlas::kBakeSize * size;  // distance margin around each bitmap
    TextLayout layout;
    const std::string text = "Hx y\ng/";
    f.Layout(text, Rect{0, 0, 1000, 500}, TextSettings{size, TextAnchor::UpperLeft, false}, layout);
    ASSERT_EQ(layout.lines.size(), 2u);
    // Spaces draw nothing; every other character one quad.
    ASSERT_EQ(layout.glyphs.size(), 5u);
    const uint32_t expected[] = {'H', 'x', 'y', 'g', '/'};
    for (size_t i = 0; i < 5; ++i) EXPECT_EQ(layout.glyphs[i].codepoint, expected[i]);
    const GlyphQuad& h = layout.glyphs[0];
    const float first = layout.lines[0].baseline;
    // 'H' stands on the baseline and is as tall as the face's capitals (0.73 em), plus the margin.
    EXPECT_NEAR(h.rect.y, first - pad, 1.5f);
    EXPECT_NEAR(h.rect.y + h.rect.height, first + 0.729f * size + pad, 1.5f);
    EXPECT_NEAR(h.rect.x, 0.098f * size - pad, 1.5f);  // its left bearing, 0.098 em
    // 'y' and 'g' reach below their baselines; the second line's glyphs lie below the first line.
    EXPECT_LT(layout.glyphs[2].rect.y, first - pad - 0.1f * size);
    EXPECT_LT(layout.glyphs[3].rect.y + layout.glyphs[3].rect.height, first);
    // Texture areas lie inside the atlas and are not empty.
    for (const GlyphQuad& q : layout.glyphs) {
        EXPECT_GT(q.uvMax.x, q.uvMin.x);
        EXPECT_LT(q.uvMax.y, q.uvMin.y);  // rows run top first
        for (vec2 uv : {q.uvMin, q.uvMax}) {
            EXPECT_GE(uv.x, 0);
            EXPECT_LE(uv.x, 1);
            EXPECT_GE(uv.y, 0);
            EXPECT_LE(uv.y, 1);
        }
    }
    // Nothing, or a zero size, lays out nothing.
    f.Layout("", Rect{0, 0, 10, 10}, TextSettings{}, layout);
    EXPECT_TRUE(layout.glyphs.empty() && layout.lines.empty());
    f.Layout("abc", Rect{0, 0, 10, 10}, TextSettings{0, TextAnchor::UpperLeft, true}, layout);
    EXPECT_TRUE(layout.glyphs.empty());
}

TEST(FontAtlas, FilesThatAreNotFontsFailWithTheirName) {
    test::TempContent files;
    const auto junk = files.Write("fonts/junk.ttf", "this is not a font file at all");
    FontAtlas f;
    std::string error;
    EXPECT_FALSE(f.Load(junk, error));
    EXPECT_NE(error.find("junk.ttf: not a TrueType font"), std::string::npos) << error;
    error.clear();
    EXPECT_FALSE(FontAtlas::Shared(files.root() / "fonts/missing.ttf", error));
    EXPECT_NE(error.find("missing.ttf"), std::string::npos) << error;
}

}  // namespace
}  // namespace kw
