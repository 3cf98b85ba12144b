#pragma once
// A TrueType face baked into one glyph atlas, and the text layout that places its glyphs. The
// layout is CPU work only (no GL), so tests and the canvas renderer's build step share it.
//
// Glyphs are baked once as signed distance fields at kBakeSize pixels per em: one channel, 128 on
// the outline, rising inside, falling outside, spread over kSpread pixels. One bake draws crisp
// text at any size. The atlas also holds a small opaque block (whiteUv) so plain rectangles can be
// drawn from the same texture as text, in the same batch.
//
// Characters baked: printable ASCII, Latin-1 (U+00A0 to U+00FF), the Turkish letters outside it
// (Ğ ğ İ ı Ş ş), typographic quotes and dashes, the ellipsis, bullet, euro sign, multiplication
// sign and the four arrows. Text is UTF-8; any other character (or a broken byte sequence) shows
// as '?'.
//
// Sizes are in em: a font size of 14 canvas units makes the em square 14 units tall. Line height
// is the face's ascent - descent + line gap (DejaVu Sans: about 1.16 em).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kw {

// One glyph of laid-out text: its quad in the text's local units (y up) and the atlas area it
// shows (uvMin at the quad's lower-left corner, uvMax at its upper-right one).
struct GlyphQuad {
    Rect rect;
    vec2 uvMin{0, 0}, uvMax{0, 0};
    uint32_t codepoint = 0;
};

struct TextLine {
    uint32_t begin = 0, end = 0;  // byte range of the text (a breaking space or newline excluded)
    float x = 0;                  // left end of the line
    float baseline = 0;
    float width = 0;  // sum of advances and kerning
};

// The result of a layout; reuse one to keep its storage between layouts.
struct TextLayout {
    std::vector<GlyphQuad> glyphs;
    std::vector<TextLine> lines;
    Rect bounds;  // the lines' advance boxes: left of the leftmost line to the right of the widest,
                  // the first line's ascent to the last line's descent
};

struct TextSettings {
    float fontSize = 14;
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wordWrap = true;
};

class FontAtlas {
public:
    static constexpr int kBakeSize = 48;  // pixels per em of the baked distance fields
    static constexpr int kSpread = 6;     // pixels of distance on each side of the outline
    static constexpr int kAtlasWidth = 1024;
    static constexpr std::string_view kBuiltinSans = "builtin:sans";
    static constexpr std::string_view kBuiltinSansFile = "fonts/DejaVuSans.ttf";  // content path

    // Bakes the face in a TrueType file, read by FreeType. False with a message naming the file
    // when FreeType cannot read it or the face is unusable: no Unicode map or no '?', units per em
    // outside 16 to 16384, metrics, advances, kerning or glyph boxes beyond 4 em, or outlines too
    // complex for the atlas. A failed load leaves the atlas as it was.
    bool Load(const std::filesystem::path& file, std::string& error);
    bool LoadFromMemory(std::string bytes, const std::string& displayName, std::string& error);

    // One baked atlas per font file, shared by everything that draws with it (baking takes a
    // moment). nullptr with the reason in error; a file that failed fails again without retrying.
    static std::shared_ptr<const FontAtlas> Shared(const std::filesystem::path& file, std::string& error);
    // Where the built-in face is looked for, first found wins: the content folder, the content
    // folder beside the running program, the system's copy of the Debian font.
    static std::vector<std::filesystem::path> BuiltinSansPlaces(const std::filesystem::path* contentRoot);

    // Face metrics in em: ascent above the baseline, descent below it (negative).
    float ascent() const { return ascent_; }
    float descent() const { return descent_; }
    float lineHeight() const { return lineHeight_; }
    // Horizontal advance of a character in em (unknown characters: that of '?').
    float Advance(uint32_t codepoint) const;
    // Extra advance between two characters in em (ASCII pairs of the face's kern table; 0 for others).
    float Kerning(uint32_t left, uint32_t right) const;
    bool Has(uint32_t codepoint) const { return Find(codepoint) != nullptr; }

    // The width of the widest line (split at "\n" only) at fontSize.
    float MeasureWidth(std::string_view text, float fontSize) const;
    // Lays text out in rect (local units, y up). Replaces what out held; allocates only to grow it.
    void Layout(std::string_view text, const Rect& rect, const TextSettings& settings, TextLayout& out) const;

    // The atlas: one channel, rows top first, kAtlasWidth wide.
    int width() const { return kAtlasWidth; }
    int height() const { return height_; }
    const std::vector<uint8_t>& pixels() const { return pixels_; }
    // A texture coordinate inside the opaque block.
    vec2 whiteUv() const { return whiteUv_; }

private:
    struct Glyph {
        uint32_t codepoint = 0;
        float advance = 0;                     // em
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the bitmap's box from the pen on the baseline, em, y up
        vec2 uvMin{0, 0}, uvMax{0, 0};
        bool drawn = false;  // has a bitmap (spaces do not)
    };

    const Glyph* Find(uint32_t codepoint) const;
    const Glyph& Lookup(uint32_t codepoint) const;  // falls back to '?'
    // Breaks text into lines of at most maxWidth (local units) into out.lines.
    void BreakLines(std::string_view text, float size, float maxWidth, TextLayout& out) const;

    std::vector<Glyph> glyphs_;   // Latin-1 by code, then the others sorted by code
    int16_t latin_[256];          // index into glyphs_, -1 when absent
    std::vector<float> kerning_;  // ASCII pairs, em
    float ascent_ = 0.8f, descent_ = -0.2f, lineHeight_ = 1.2f;
    int height_ = 0;
    std::vector<uint8_t> pixels_;
    vec2 whiteUv_{0, 0};
};

// Decodes one UTF-8 character at text[i] and moves i past it; broken sequences give U+FFFD.
uint32_t NextCodepoint(std::string_view text, size_t& i);

}  // namespace kw
