/*
 * Turns a TrueType font into an 8-bit atlas of glyph distance fields with metrics in em, and lays
 * UTF-8 text out with it. Loading checks the face, collects outlines through FreeType, packs their
 * bitmaps, bakes them and leaves the glyphs sorted by codepoint, an order the lookup relies on.
 * Layout first cuts the text into lines, then walks the same characters again to place one quad
 * for each drawn glyph. Both passes add up the same kerning and advances, so their widths agree. A
 * failed load leaves the atlas as it was, because members change only after the last check.
 */
#include "engine/render/FontAtlas.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/core/Files.h"
#include "engine/render/GlyphOutline.h"

namespace kw {

namespace {

// Malformed bytes decode to this. It is not among the baked characters, so it shows as the
// fallback '?'.
constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kFallback = '?';
constexpr uint32_t kFirstAscii = 32, kLastAscii = 126;
constexpr uint32_t kAsciiCount = kLastAscii - kFirstAscii + 1;
constexpr int kWhiteSize = 4;  // the opaque block, pixels
constexpr int kGap = 1;        // empty pixels between atlas entries, so filtering never bleeds
// Past these a font is taken for corrupt: its metrics, advances, kerning and glyph boxes (em),
// the atlas its glyphs need, the lines of one glyph's flattened outline and the distance tests of
// the whole bake (DejaVu Sans: at most 350 lines a glyph, 4 million tests).
constexpr float kMaxEm = 4;
constexpr int kMaxAtlasHeight = 4096;
constexpr size_t kMaxGlyphLines = 1 << 14;
constexpr uint64_t kMaxBakeWork = uint64_t(1) << 27;

// The characters beyond Latin-1 that the game's texts use.
constexpr uint32_t kExtras[] = {
    0x011E, 0x011F,                  // Ğ ğ
    0x0130, 0x0131,                  // İ ı
    0x015E, 0x015F,                  // Ş ş
    0x2013, 0x2014,                  // en and em dash
    0x2018, 0x2019, 0x201C, 0x201D,  // quotes
    0x2022, 0x2026,                  // bullet, ellipsis
    0x20AC,                          // euro
    0x2190, 0x2191, 0x2192, 0x2193,  // arrows
};

bool IsSpace(uint32_t c) { return c == ' ' || c == '\t' || c == 0xA0; }

}  // namespace

// Decodes the character at byte i and moves i past it. i must be inside the text. At least one
// byte is consumed whatever the input, so loops over a string end.
uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    // min is the smallest codepoint that needs this many bytes, kept to detect overlong forms.
    uint32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0)
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    else {
        // A stray continuation byte or an impossible lead byte is consumed alone, so decoding
        // resumes at the next byte.
        ++i;
        return kReplacement;
    }
    size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= text.size() || (byte(k) & 0xC0) != 0x80) {
            i = k;  // resume at the byte that broke the sequence
            return kReplacement;
        }
        // Each continuation byte adds six bits: for E2 82 AC, cp goes 0x2, 0x82, 0x20AC, the euro
        // sign.
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    // Refuses overlong forms (C0 80 gives 0, below its min of 0x80), values past Unicode's end and
    // UTF-16 surrogates. i is already past the sequence, so it yields a single replacement.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// ---------------------------------------------------------------- loading and baking

namespace {

// FreeType's text for an error code (Debian's build leaves its own strings out).
const char* FreeTypeMessage(FT_Error code) {
#undef FTERRORS_H_
    // clang-format off
#define FT_ERROR_START_LIST switch (code) {
// With the header's include guard undefined, including it again expands its error list through
// these macros into one case per code.
#define FT_ERRORDEF(e, v, s) case v: return s;
#define FT_ERROR_END_LIST }
    // clang-format on
#include FT_ERRORS_H
    return "unknown error";
}

// Pads to at least four hex digits: 0x41 gives "U+0041".
std::string CodeName(uint32_t c) {
    char name[16];
    std::snprintf(name, sizeof name, "U+%04X", unsigned(c));
    return name;
}

// The library and one face, released together.
struct FreeTypeFace {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~FreeTypeFace() {
        // The face goes first, since closing the library destroys the faces it still owns. Null
        // members mean the load stopped before creating them.
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Hands a glyph's outline (font units, y up) to a GlyphOutline in its bitmap's pixels (y down).
struct OutlineSink {
    GlyphOutline& outline;
    double scale;      // pixels per font unit
    double left, top;  // the bitmap's top-left corner, pixels from the glyph's origin (y down)
    // Scales, flips y and moves the origin to the bitmap's corner. With scale 0.02, left -8 and
    // top -20, the point (100, 500) becomes (2 + 8, -10 + 20) = (10, 10).
    vec2 At(const FT_Vector* v) const {
        return vec2(float(double(v->x) * scale - left), float(-double(v->y) * scale - top));
    }
    static OutlineSink& Of(void* user) { return *static_cast<OutlineSink*>(user); }
    int Go() const { return outline.overflowed() ? 1 : 0; }  // non-zero stops the decomposition
};

// In FreeType's order: move, line, quadratic curve, cubic curve. The closing zeros are its shift
// and delta, so points arrive in plain font units and At does all the scaling.
const FT_Outline_Funcs kOutlineFuncs = {
    [](const FT_Vector* to, void* user) {
        OutlineSink& s = OutlineSink::Of(user);
        s.outline.MoveTo(s.At(to));
        return s.Go();
    },
    [](const FT_Vector* to, void* user) {
        OutlineSink& s = OutlineSink::Of(user);
        s.outline.LineTo(s.At(to));
        return s.Go();
    },
    [](const FT_Vector* control, const FT_Vector* to, void* user) {
        OutlineSink& s = OutlineSink::Of(user);
        s.outline.QuadTo(s.At(control), s.At(to));
        return s.Go();
    },
    [](const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
        OutlineSink& s = OutlineSink::Of(user);
        s.outline.CubicTo(s.At(control1), s.At(control2), s.At(to));
        return s.Go();
    },
    0,
    0,
};

}  // namespace

bool FontAtlas::Load(const std::filesystem::path& file, std::string& error) {
    auto bytes = ReadFile(file, file.string(), error);
    if (!bytes) return false;
    return LoadFromMemory(std::move(*bytes), file.string(), error);
}

// Builds everything in locals and reports the first problem in error, prefixed with displayName.
bool FontAtlas::LoadFromMemory(std::string bytes, const std::string& displayName, std::string& error) {
    const auto fail = [&](const std::string& why) {
        error = displayName + ": " + why;
        return false;
    };
    const auto freeType = [](FT_Error e) { return std::string(" (FreeType: ") + FreeTypeMessage(e) + ")"; };
    FreeTypeFace ft;
    if (const FT_Error e = FT_Init_FreeType(&ft.library)) return fail("FreeType does not start" + freeType(e));
    // FreeType reads the font from this buffer without copying it, so bytes must outlive the face.
    // It does: ft is a local and is destroyed before the parameter.
    if (const FT_Error e = FT_New_Memory_Face(ft.library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                              FT_Long(bytes.size()), 0, &ft.face))
        return fail("not a TrueType font" + freeType(e));
    const FT_Face face = ft.face;
    if (!FT_IS_SFNT(face)) return fail("not a TrueType font");
    if (!FT_IS_SCALABLE(face)) return fail("the font has no outlines");
    if (face->num_glyphs <= 0) return fail("the font has no glyphs");
    // FreeType selects a Unicode map on opening when the font has one. The lookups below pass
    // Unicode codepoints, which another encoding would map to wrong glyphs.
    if (!face->charmap || face->charmap->encoding != FT_ENCODING_UNICODE)
        return fail("the font has no Unicode character map");
    const int units = face->units_per_EM;
    if (units < 16 || units > 16384)
        return fail("its units per em (" + std::to_string(units) + ") are outside 16 to 16384");
    const float em = 1.0f / float(units);  // font units to em
    // Descent is negative for a font that reaches below the baseline, so ascent - descent is the
    // full height of a line's box. With 2048 units per em, an ascender of 1901 is about 0.928 em.
    const float ascent = float(face->ascender) * em, descent = float(face->descender) * em;
    const float lineHeight = float(face->height) * em;
    if (!(ascent > descent && lineHeight > 0 && ascent <= kMaxEm && descent >= -kMaxEm && lineHeight <= kMaxEm))
        return fail("its ascent, descent and line height (" + std::to_string(ascent) + ", " + std::to_string(descent) +
                    ", " + std::to_string(lineHeight) + " em) are not usable");

    std::vector<uint32_t> codes;
    for (uint32_t c = kFirstAscii; c <= kLastAscii; ++c) codes.push_back(c);
    // Starts at 0xA0 because 0x7F to 0x9F are control codes with nothing to draw.
    for (uint32_t c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
    codes.insert(codes.end(), std::begin(kExtras), std::end(kExtras));

    // Read every glyph's outline, pack the bitmaps in shelves (tallest first keeps the shelves
    // full), then bake each field in its place.
    struct Baked {
        Glyph glyph;
        GlyphOutline outline{kMaxGlyphLines};
        bool evenOdd = false;
        int w = 0, h = 0, x = 0, y = 0;
    };
    std::vector<Baked> baked;
    baked.reserve(codes.size());
    const double pixels = double(kBakeSize) / double(units);  // font units to baked pixels
    uint64_t work = 0;
    for (uint32_t c : codes) {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        // Index 0 is the face's missing-glyph entry. Skipped characters get no atlas entry, and
        // Lookup substitutes for them later.
        if (index == 0 && c != ' ') continue;  // not in this face
        // Unscaled loading gives metrics and points in font units, so no pixel size has to be set
        // and the factors em and pixels apply directly.
        if (const FT_Error e = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE))
            return fail("the glyph of " + CodeName(c) + " cannot be read" + freeType(e));
        const FT_GlyphSlot slot = face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return fail("the glyph of " + CodeName(c) + " is not an outline");
        Baked& b = baked.emplace_back();
        b.glyph.codepoint = c;
        b.glyph.advance = float(slot->metrics.horiAdvance) * em;
        if (!(b.glyph.advance >= 0 && b.glyph.advance <= kMaxEm))
            return fail("the advance of " + CodeName(c) + " (" + std::to_string(b.glyph.advance) +
                        " em) is outside 0 to " + std::to_string(int(kMaxEm)) + " em");
        // A glyph without points, as a space usually is, stays in the list for its advance but
        // gets no bitmap.
        if (slot->outline.n_points <= 0) continue;
        FT_BBox box;
        // The control box encloses the curves' control points, so it is never smaller than the
        // shape, though it may be larger.
        FT_Outline_Get_CBox(&slot->outline, &box);
        for (FT_Pos v : {box.xMin, box.yMin, box.xMax, box.yMax})
            if (std::abs(float(v) * em) > kMaxEm)
                return fail("the glyph of " + CodeName(c) + " reaches beyond " + std::to_string(int(kMaxEm)) +
                            " em from its origin");
        // The bitmap covers the outline's box on whole pixels, grown by the spread on each side.
        const int left = int(std::floor(double(box.xMin) * pixels)), right = int(std::ceil(double(box.xMax) * pixels));
        // Rows count downwards, so the outline's highest point gives the top row.
        const int top = int(std::floor(-double(box.yMax) * pixels)),
                  bottom = int(std::ceil(-double(box.yMin) * pixels));
        // A box with no area after rounding has nothing to bake, but the glyph keeps its advance.
        if (right <= left || bottom <= top) continue;
        // An outline from 1.3 to 9.2 pixels has left 1 and right 10, so the bitmap is 9 pixels
        // wide plus the spread twice.
        b.w = right - left + 2 * kSpread;
        b.h = bottom - top + 2 * kSpread;
        OutlineSink sink{b.outline, pixels, double(left - kSpread), double(top - kSpread)};
        const FT_Error e = FT_Outline_Decompose(&slot->outline, &kOutlineFuncs, &sink);
        // Tested before e, because the sink stops an overflowing decomposition with a non-zero
        // code that would otherwise be reported as an unreadable outline.
        if (b.outline.overflowed())
            return fail("the glyph of " + CodeName(c) + " needs more than " + std::to_string(kMaxGlyphLines) +
                        " lines of outline");
        if (e) return fail("the outline of " + CodeName(c) + " cannot be read" + freeType(e));
        b.outline.Close();
        // Copied now because the next FT_Load_Glyph reuses the slot, while baking waits until all
        // glyphs are packed.
        b.evenOdd = (slot->outline.flags & FT_OUTLINE_EVEN_ODD_FILL) != 0;
        // The cost is summed over the glyphs before any is baked, so a font over the limit is
        // refused before that time is spent.
        work += b.outline.BakeWork(b.w, b.h, float(kSpread));
        if (work > kMaxBakeWork) return fail("its outlines are too complex to bake");
        b.glyph.drawn = true;
        // The quad covers the whole bitmap, spread included, in em from the glyph's origin. Its y
        // points up again, hence the minus signs: y1, the upper edge, comes from top.
        b.glyph.x0 = float(left - kSpread) / kBakeSize;
        b.glyph.x1 = float(right + kSpread) / kBakeSize;
        b.glyph.y1 = -float(top - kSpread) / kBakeSize;
        b.glyph.y0 = -float(bottom + kSpread) / kBakeSize;
    }
    // Lookup indexes the fallback's entry without a check, so an atlas must not load without it.
    if (std::none_of(baked.begin(), baked.end(), [](const Baked& b) { return b.glyph.codepoint == kFallback; }))
        return fail("the font has no '?' to show unknown characters with");

    std::vector<size_t> order(baked.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    // Sorting indices leaves the outlines in place, and equal heights keep character order, so the
    // packing is repeatable.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return baked[a].h > baked[b].h; });
    // The opaque block takes the first shelf's left end, from pixel 1 to 4 both ways, so glyphs
    // start at x = 6 and that shelf is at least 4 high.
    int x = kGap + kWhiteSize + kGap, y = kGap, shelf = kWhiteSize;
    for (size_t i : order) {
        Baked& b = baked[i];
        if (!b.glyph.drawn) continue;
        // A glyph that does not fit with its gap opens a new shelf below the tallest entry of the
        // current one.
        if (x + b.w + kGap > kAtlasWidth) {
            x = kGap;
            y += shelf + kGap;
            shelf = 0;
        }
        b.x = x;
        b.y = y;
        x += b.w + kGap;
        shelf = std::max(shelf, b.h);
    }
    // Rounds the height up to a multiple of 4: 121 becomes 124, and 124 stays.
    const int height = (y + shelf + kGap + 3) / 4 * 4;
    if (height > kMaxAtlasHeight)
        return fail("its glyphs do not fit an atlas of " + std::to_string(kAtlasWidth) + " x " +
                    std::to_string(kMaxAtlasHeight) + " pixels");

    // One row per first character and one column per second. 'A' then 'V' is at (65 - 32) * 95 +
    // (86 - 32) = 3189. Pairs without kerning stay 0.
    std::vector<float> kerning(size_t(kAsciiCount) * kAsciiCount, 0.0f);
    if (FT_HAS_KERNING(face)) {
        FT_UInt ascii[kAsciiCount];
        for (uint32_t c = kFirstAscii; c <= kLastAscii; ++c) ascii[c - kFirstAscii] = FT_Get_Char_Index(face, c);
        for (uint32_t a = 0; a < kAsciiCount; ++a)
            for (uint32_t b = 0; b < kAsciiCount; ++b) {
                FT_Vector k{0, 0};
                // A pair that cannot be read keeps its 0 instead of failing the font.
                if (FT_Get_Kerning(face, ascii[a], ascii[b], FT_KERNING_UNSCALED, &k) != 0) continue;
                const float value = float(k.x) * em;
                if (!(std::abs(value) <= kMaxEm))
                    return fail("the kerning of '" + std::string(1, char(a + kFirstAscii)) + "' and '" +
                                std::string(1, char(b + kFirstAscii)) + "' is beyond " + std::to_string(int(kMaxEm)) +
                                " em");
                kerning[a * kAsciiCount + b] = value;
            }
    }

    // Nothing below reports failure, so the old contents are replaced only from here on.
    ascent_ = ascent;
    descent_ = descent;
    lineHeight_ = lineHeight;
    height_ = height;
    kerning_ = std::move(kerning);
    pixels_.assign(size_t(kAtlasWidth) * size_t(height_), 0);
    for (int row = 0; row < kWhiteSize; ++row)
        std::fill_n(pixels_.begin() + std::ptrdiff_t((kGap + row) * kAtlasWidth + kGap), kWhiteSize, uint8_t(255));
    // The centre of the opaque block, pixel (3, 3), has two opaque texels on each side, so a quad
    // that uses this one coordinate reads full coverage even with linear filtering.
    whiteUv_ = vec2(float(kGap) + kWhiteSize * 0.5f, float(kGap) + kWhiteSize * 0.5f) /
               vec2(float(kAtlasWidth), float(height_));
    const vec2 texel(1.0f / float(kAtlasWidth), 1.0f / float(height_));
    for (Baked& b : baked) {
        if (!b.glyph.drawn) continue;
        // Writes straight into the shared image. The atlas width is the stride from one bitmap row
        // to the next.
        b.outline.Bake(b.w, b.h, float(kSpread), b.evenOdd, pixels_.data() + size_t(b.y) * kAtlasWidth + size_t(b.x),
                       kAtlasWidth);
        // Rows run top first: the quad's lower edge shows the bitmap's last row.
        b.glyph.uvMin = vec2(float(b.x), float(b.y + b.h)) * texel;
        b.glyph.uvMax = vec2(float(b.x + b.w), float(b.y)) * texel;
    }

    glyphs_.clear();
    // -1 marks a Latin-1 character the font lacks. At most 210 characters are baked, so the
    // positions fit 16 bits.
    std::fill(std::begin(latin_), std::end(latin_), int16_t(-1));
    // Find's binary search needs this order. It can only be made now, since the packing order
    // above holds positions in the unsorted list.
    std::sort(baked.begin(), baked.end(),
              [](const Baked& a, const Baked& b) { return a.glyph.codepoint < b.glyph.codepoint; });
    for (const Baked& b : baked) {
        if (b.glyph.codepoint < 256) latin_[b.glyph.codepoint] = int16_t(glyphs_.size());
        glyphs_.push_back(b.glyph);
    }
    return true;
}

// Gives every caller in the process the same atlas for a path. Failures are cached too, so a bad
// file is not read again and later callers get the same message. The key is the path as given, so
// two spellings of one file load twice.
std::shared_ptr<const FontAtlas> FontAtlas::Shared(const std::filesystem::path& file, std::string& error) {
    struct Entry {
        std::shared_ptr<const FontAtlas> atlas;
        std::string error;
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Entry> cache;
    // Held through the load, so two threads cannot bake the same font at once; requests for other
    // fonts wait as well.
    std::lock_guard lock(mutex);
    auto it = cache.find(file);
    if (it == cache.end()) {
        Entry e;
        auto atlas = std::make_shared<FontAtlas>();
        if (atlas->Load(file, e.error)) e.atlas = std::move(atlas);
        it = cache.emplace(file, std::move(e)).first;
    }
    if (!it->second.atlas) error = it->second.error;
    return it->second.atlas;
}

// Lists candidates in order of preference without checking that they exist; a null contentRoot
// leaves out the first.
std::vector<std::filesystem::path> FontAtlas::BuiltinSansPlaces(const std::filesystem::path* contentRoot) {
    std::vector<std::filesystem::path> places;
    if (contentRoot) places.push_back(*contentRoot / kBuiltinSansFile);
    std::error_code ec;
    // On Linux this link names the running program. Where it cannot be read, ec is set instead of
    // an exception thrown, and that place is left out.
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) places.push_back(program.parent_path() / "content" / kBuiltinSansFile);
    places.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return places;
}

// ---------------------------------------------------------------- metrics

const FontAtlas::Glyph* FontAtlas::Find(uint32_t c) const {
    // Latin-1 is a direct table lookup; the rest is searched by codepoint. The pointer refers into
    // glyphs_, so a later load invalidates it.
    if (c < 256) return latin_[c] >= 0 ? &glyphs_[size_t(latin_[c])] : nullptr;
    auto it =
        std::lower_bound(glyphs_.begin(), glyphs_.end(), c, [](const Glyph& g, uint32_t v) { return g.codepoint < v; });
    return it != glyphs_.end() && it->codepoint == c ? &*it : nullptr;
}

// Needs a loaded atlas: the last resort indexes the '?' entry, which only a successful load
// guarantees.
const FontAtlas::Glyph& FontAtlas::Lookup(uint32_t c) const {
    if (const Glyph* g = Find(c)) return *g;
    // A tab is not among the baked characters, so it comes out as wide as one space.
    if (c == '\t' || c == 0xA0)
        if (const Glyph* space = Find(' ')) return *space;
    return glyphs_[size_t(latin_[kFallback])];
}

float FontAtlas::Advance(uint32_t c) const { return Lookup(c).advance; }

float FontAtlas::Kerning(uint32_t a, uint32_t b) const {
    // Callers pass 0 as the previous character at the start of a line; it lies outside the table,
    // so the first glyph gets no kerning.
    if (a < kFirstAscii || a > kLastAscii || b < kFirstAscii || b > kLastAscii || kerning_.empty()) return 0;
    return kerning_[(a - kFirstAscii) * kAsciiCount + (b - kFirstAscii)];
}

// Width in pixels of the widest line, broken at newlines only. At size 20 with advances of 0.6 em
// and no kerning, "ab\nabc" has lines of 24 and 36, so the result is 36.
float FontAtlas::MeasureWidth(std::string_view text, float fontSize) const {
    float widest = 0, width = 0;
    uint32_t previous = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t c = NextCodepoint(text, i);
        if (c == '\n') {
            widest = std::max(widest, width);
            width = 0;
            previous = 0;
            continue;
        }
        width += (Kerning(previous, c) + Advance(c)) * fontSize;
        previous = c;
    }
    // The last line has no newline to record it, so it is compared here.
    return std::max(widest, width);
}

// ---------------------------------------------------------------- layout

void FontAtlas::BreakLines(std::string_view text, float size, float maxWidth, TextLayout& out) const {
    // Each pass of the outer loop adds one line, whose begin and end are byte offsets into the
    // text. Wrapping happens only at spaces, so a single word wider than maxWidth runs over it.
    size_t i = 0;
    for (;;) {
        TextLine line;
        line.begin = line.end = uint32_t(i);
        float width = 0;
        uint32_t previous = 0;
        // The last place to wrap at: the end of the text before a run of spaces, and its width.
        bool canBreak = false;
        size_t breakEnd = 0;
        float breakWidth = 0;
        enum { EndOfText, Newline, Wrapped } how = EndOfText;
        size_t next = i;
        while (next < text.size()) {
            const size_t at = next;
            const uint32_t c = NextCodepoint(text, next);
            if (c == '\n') {
                how = Newline;
                break;
            }
            const float advance = (Kerning(previous, c) + Advance(c)) * size;
            // Spaces do not trigger a wrap themselves; they may hang past the edge until a visible
            // character follows.
            if (IsSpace(c)) {
                // Only the first space of a run marks a break, so the line ends right after its
                // word. Spaces that open a line do not count, as breaking there would leave it
                // empty.
                if (!IsSpace(previous) && at > line.begin) {
                    canBreak = true;
                    breakEnd = at;
                    breakWidth = width;
                }
            } else if (canBreak && width + advance > maxWidth * (1 + 1e-5f)) {
                // The small tolerance keeps text that exactly fits from wrapping through rounding.
                // With advances of 10 and a maxWidth of 60, "aaa bbb" marks a break at byte 3 with
                // width 30; the last b would reach 70, so the line ends at 3 and the next begins
                // at 4.
                how = Wrapped;
                break;
            }
            width += advance;
            previous = c;
            // Spaces before a newline or the end of the text stay in the line and its width,
            // unlike those at a wrap.
            line.end = uint32_t(next);
        }
        if (how == Wrapped) {
            // This line ends before the run of spaces; the next starts after it.
            line.end = uint32_t(breakEnd);
            width = breakWidth;
            next = breakEnd;
            // peek moves past each character as it is tested, and next follows only after a space,
            // so next stops at the first character that is not one.
            for (size_t peek = next; peek < text.size() && IsSpace(NextCodepoint(text, peek));) next = peek;
        }
        line.width = width;
        out.lines.push_back(line);
        if (how == EndOfText || (how == Wrapped && next >= text.size())) return;
        i = next;  // after a newline: the byte after it, which may be the end (an empty last line)
    }
}

void FontAtlas::Layout(std::string_view text, const Rect& rect, const TextSettings& settings, TextLayout& out) const {
    // Clearing keeps the vectors' storage for reuse. An early return leaves no glyphs and an empty
    // bounds at the rectangle's upper-left corner.
    out.glyphs.clear();
    out.lines.clear();
    out.bounds = Rect{rect.x, rect.y + rect.height, 0, 0};
    // A negative, infinite or NaN font size becomes 0 and draws nothing.
    const float size = std::isfinite(settings.fontSize) ? std::max(settings.fontSize, 0.0f) : 0.0f;
    if (text.empty() || size <= 0 || glyphs_.empty()) return;
    // No width exceeds infinity, so without word wrap only newlines end a line.
    const float maxWidth = settings.wordWrap ? std::max(rect.width, 0.0f) : std::numeric_limits<float>::infinity();
    BreakLines(text, size, maxWidth, out);

    const int a = int(settings.alignment);
    // Alignment counts row by row: 5 gives column 2 and row 1, the right edge at middle height.
    const int column = a % 3, row = a / 3;  // column: left, centre, right; row: upper, middle, lower
    const float step = lineHeight_ * size;
    // One full line box plus a step for each further line. With ascent 0.9, descent -0.2, line
    // height 1.2, size 20 and three lines, that is 22 + 48 = 70.
    const float blockHeight = (ascent_ - descent_) * size + float(out.lines.size() - 1) * step;
    // The upper edge of the text block, y up. In a rectangle from 0 to 100, that 70-pixel block
    // centred has its top at 50 + 35 = 85; a taller block overflows both ends equally.
    float top = rect.y + rect.height;
    if (row == 1)
        top = rect.y + rect.height * 0.5f + blockHeight * 0.5f;
    else if (row == 2)
        top = rect.y + blockHeight;

    float left = std::numeric_limits<float>::infinity(), right = -left;
    for (size_t n = 0; n < out.lines.size(); ++n) {
        TextLine& line = out.lines[n];
        // Continuing that example, the baselines are 85 - 18 = 67, then 43 and 19.
        line.baseline = top - ascent_ * size - float(n) * step;
        line.x = rect.x;
        if (column == 1)
            line.x = rect.x + (rect.width - line.width) * 0.5f;
        else if (column == 2)
            line.x = rect.x + rect.width - line.width;
        left = std::min(left, line.x);
        right = std::max(right, line.x + line.width);
        float pen = line.x;
        uint32_t previous = 0;
        // Repeats BreakLines' sums of kerning and advance, so the pen ends at line.x + line.width.
        // A change to one must be made in the other, or aligned text shifts.
        for (size_t i = line.begin; i < line.end;) {
            const uint32_t c = NextCodepoint(text, i);
            pen += Kerning(previous, c) * size;
            const Glyph& g = Lookup(c);
            if (g.drawn) {
                GlyphQuad& q = out.glyphs.emplace_back();
                // The quad includes the spread around the shape, so it can begin left of the pen:
                // with the pen at 100, size 20, x0 -0.1 and x1 0.7, it starts at 98 and is 16
                // wide.
                q.rect =
                    Rect{pen + g.x0 * size, line.baseline + g.y0 * size, (g.x1 - g.x0) * size, (g.y1 - g.y0) * size};
                q.uvMin = g.uvMin;
                q.uvMax = g.uvMax;
                // The character from the text, which differs from the glyph's own codepoint when a
                // substitute is shown.
                q.codepoint = c;
            }
            pen += g.advance * size;
            previous = c;
        }
    }
    // Spans line widths and line boxes rather than the glyph quads, so the spread does not enlarge
    // it.
    out.bounds = Rect{left, top - blockHeight, right - left, blockHeight};
}

}  // namespace kw
