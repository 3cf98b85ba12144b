#include "engine/render/FontAtlas.h"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>

#include "engine/core/Files.h"

namespace kw {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;
constexpr uint32_t kFallback = '?';
constexpr uint32_t kFirstAscii = 32, kLastAscii = 126;
constexpr uint32_t kAsciiCount = kLastAscii - kFirstAscii + 1;
constexpr int kWhiteSize = 4;  // the opaque block, pixels
constexpr int kGap = 1;        // empty pixels between atlas entries, so filtering never bleeds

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

uint32_t NextCodepoint(std::string_view text, size_t& i) {
    const auto byte = [&](size_t k) { return uint8_t(text[k]); };
    const uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra = 0;
    uint32_t cp = 0, min = 0;
    if ((b0 & 0xE0) == 0xC0)
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    else if ((b0 & 0xF0) == 0xE0)
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    else if ((b0 & 0xF8) == 0xF0)
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    else {
        ++i;
        return kReplacement;
    }
    size_t k = i + 1;
    for (int n = 0; n < extra; ++n, ++k) {
        if (k >= text.size() || (byte(k) & 0xC0) != 0x80) {
            i = k;  // resume at the byte that broke the sequence
            return kReplacement;
        }
        cp = (cp << 6) | (byte(k) & 0x3F);
    }
    i = k;
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}

// ---------------------------------------------------------------- loading and baking

bool FontAtlas::Load(const std::filesystem::path& file, std::string& error) {
    auto bytes = ReadFile(file, file.string(), error);
    if (!bytes) return false;
    return LoadFromMemory(std::move(*bytes), file.string(), error);
}

bool FontAtlas::LoadFromMemory(std::string bytes, const std::string& displayName, std::string& error) {
    bytes_ = std::move(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes_.data());
    stbtt_fontinfo info;
    const int offset = bytes_.size() >= 12 ? stbtt_GetFontOffsetForIndex(data, 0) : -1;
    if (offset < 0 || !stbtt_InitFont(&info, data, offset)) {
        error = displayName + ": not a TrueType font";
        return false;
    }
    const float em = stbtt_ScaleForMappingEmToPixels(&info, 1.0f);  // font units to em
    int ascent = 0, descent = 0, gap = 0;
    stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
    ascent_ = float(ascent) * em;
    descent_ = float(descent) * em;
    lineHeight_ = float(ascent - descent + gap) * em;
    if (!(em > 0) || !(lineHeight_ > 0)) {
        error = displayName + ": the font has no usable size";
        return false;
    }

    std::vector<uint32_t> codes;
    for (uint32_t c = kFirstAscii; c <= kLastAscii; ++c) codes.push_back(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c) codes.push_back(c);
    codes.insert(codes.end(), std::begin(kExtras), std::end(kExtras));

    // Bake every glyph, then pack them in shelves (tallest first keeps the shelves full).
    struct Baked {
        Glyph glyph;
        unsigned char* bitmap = nullptr;
        int w = 0, h = 0, x = 0, y = 0;
    };
    std::vector<Baked> baked;
    const float bakeScale = stbtt_ScaleForMappingEmToPixels(&info, float(kBakeSize));
    for (uint32_t c : codes) {
        const int index = stbtt_FindGlyphIndex(&info, int(c));
        if (index == 0 && c != ' ') continue;  // not in this face
        Baked b;
        b.glyph.codepoint = c;
        int advance = 0, bearing = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        b.glyph.advance = float(advance) * em;
        int xoff = 0, yoff = 0;
        b.bitmap =
            stbtt_GetGlyphSDF(&info, bakeScale, index, kSpread, 128, 128.0f / float(kSpread), &b.w, &b.h, &xoff, &yoff);
        if (b.bitmap && b.w > 0 && b.h > 0) {
            b.glyph.drawn = true;
            b.glyph.x0 = float(xoff) / kBakeSize;
            b.glyph.x1 = float(xoff + b.w) / kBakeSize;
            b.glyph.y1 = -float(yoff) / kBakeSize;
            b.glyph.y0 = -float(yoff + b.h) / kBakeSize;
        }
        baked.push_back(b);
    }
    if (std::none_of(baked.begin(), baked.end(), [](const Baked& b) { return b.glyph.codepoint == kFallback; })) {
        for (Baked& b : baked) stbtt_FreeSDF(b.bitmap, nullptr);
        error = displayName + ": the font has no '?' to show unknown characters with";
        return false;
    }

    std::vector<size_t> order(baked.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return baked[a].h > baked[b].h; });
    int x = kGap + kWhiteSize + kGap, y = kGap, shelf = kWhiteSize;
    for (size_t i : order) {
        Baked& b = baked[i];
        if (!b.glyph.drawn) continue;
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
    height_ = (y + shelf + kGap + 3) / 4 * 4;
    pixels_.assign(size_t(kAtlasWidth) * size_t(height_), 0);
    for (int row = 0; row < kWhiteSize; ++row)
        std::fill_n(pixels_.begin() + std::ptrdiff_t((kGap + row) * kAtlasWidth + kGap), kWhiteSize, uint8_t(255));
    whiteUv_ = vec2(float(kGap) + kWhiteSize * 0.5f, float(kGap) + kWhiteSize * 0.5f) /
               vec2(float(kAtlasWidth), float(height_));
    const vec2 texel(1.0f / float(kAtlasWidth), 1.0f / float(height_));
    for (Baked& b : baked) {
        if (b.glyph.drawn) {
            for (int row = 0; row < b.h; ++row)
                std::copy_n(b.bitmap + size_t(row) * size_t(b.w), b.w,
                            pixels_.begin() + std::ptrdiff_t((b.y + row) * kAtlasWidth + b.x));
            // Rows run top first: the quad's lower edge shows the bitmap's last row.
            b.glyph.uvMin = vec2(float(b.x), float(b.y + b.h)) * texel;
            b.glyph.uvMax = vec2(float(b.x + b.w), float(b.y)) * texel;
        }
        stbtt_FreeSDF(b.bitmap, nullptr);
        b.bitmap = nullptr;
    }

    glyphs_.clear();
    std::fill(std::begin(latin_), std::end(latin_), int16_t(-1));
    std::sort(baked.begin(), baked.end(),
              [](const Baked& a, const Baked& b) { return a.glyph.codepoint < b.glyph.codepoint; });
    for (const Baked& b : baked) {
        if (b.glyph.codepoint < 256) latin_[b.glyph.codepoint] = int16_t(glyphs_.size());
        glyphs_.push_back(b.glyph);
    }

    kerning_.assign(size_t(kAsciiCount) * kAsciiCount, 0.0f);
    for (uint32_t a = kFirstAscii; a <= kLastAscii; ++a)
        for (uint32_t b = kFirstAscii; b <= kLastAscii; ++b)
            kerning_[(a - kFirstAscii) * kAsciiCount + (b - kFirstAscii)] =
                float(stbtt_GetCodepointKernAdvance(&info, int(a), int(b))) * em;
    return true;
}

std::shared_ptr<const FontAtlas> FontAtlas::Shared(const std::filesystem::path& file, std::string& error) {
    struct Entry {
        std::shared_ptr<const FontAtlas> atlas;
        std::string error;
    };
    static std::mutex mutex;
    static std::map<std::filesystem::path, Entry> cache;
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

std::vector<std::filesystem::path> FontAtlas::BuiltinSansPlaces(const std::filesystem::path* contentRoot) {
    std::vector<std::filesystem::path> places;
    if (contentRoot) places.push_back(*contentRoot / kBuiltinSansFile);
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) places.push_back(program.parent_path() / "content" / kBuiltinSansFile);
    places.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return places;
}

// ---------------------------------------------------------------- metrics

const FontAtlas::Glyph* FontAtlas::Find(uint32_t c) const {
    if (c < 256) return latin_[c] >= 0 ? &glyphs_[size_t(latin_[c])] : nullptr;
    auto it =
        std::lower_bound(glyphs_.begin(), glyphs_.end(), c, [](const Glyph& g, uint32_t v) { return g.codepoint < v; });
    return it != glyphs_.end() && it->codepoint == c ? &*it : nullptr;
}

const FontAtlas::Glyph& FontAtlas::Lookup(uint32_t c) const {
    if (const Glyph* g = Find(c)) return *g;
    if (c == '\t' || c == 0xA0)
        if (const Glyph* space = Find(' ')) return *space;
    return glyphs_[size_t(latin_[kFallback])];
}

float FontAtlas::Advance(uint32_t c) const { return Lookup(c).advance; }

float FontAtlas::Kerning(uint32_t a, uint32_t b) const {
    if (a < kFirstAscii || a > kLastAscii || b < kFirstAscii || b > kLastAscii || kerning_.empty()) return 0;
    return kerning_[(a - kFirstAscii) * kAsciiCount + (b - kFirstAscii)];
}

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
    return std::max(widest, width);
}

// ---------------------------------------------------------------- layout

void FontAtlas::BreakLines(std::string_view text, float size, float maxWidth, TextLayout& out) const {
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
            if (IsSpace(c)) {
                if (!IsSpace(previous) && at > line.begin) {
                    canBreak = true;
                    breakEnd = at;
                    breakWidth = width;
                }
            } else if (canBreak && width + advance > maxWidth * (1 + 1e-5f)) {
                how = Wrapped;
                break;
            }
            width += advance;
            previous = c;
            line.end = uint32_t(next);
        }
        if (how == Wrapped) {
            // This line ends before the run of spaces; the next starts after it.
            line.end = uint32_t(breakEnd);
            width = breakWidth;
            next = breakEnd;
            for (size_t peek = next; peek < text.size() && IsSpace(NextCodepoint(text, peek));) next = peek;
        }
        line.width = width;
        out.lines.push_back(line);
        if (how == EndOfText || (how == Wrapped && next >= text.size())) return;
        i = next;  // after a newline: the byte after it, which may be the end (an empty last line)
    }
}

void FontAtlas::Layout(std::string_view text, const Rect& rect, const TextSettings& settings, TextLayout& out) const {
    out.glyphs.clear();
    out.lines.clear();
    out.bounds = Rect{rect.x, rect.y + rect.height, 0, 0};
    const float size = std::isfinite(settings.fontSize) ? std::max(settings.fontSize, 0.0f) : 0.0f;
    if (text.empty() || size <= 0 || glyphs_.empty()) return;
    const float maxWidth = settings.wordWrap ? std::max(rect.width, 0.0f) : std::numeric_limits<float>::infinity();
    BreakLines(text, size, maxWidth, out);

    const int a = int(settings.alignment);
    const int column = a % 3, row = a / 3;  // column: left, centre, right; row: upper, middle, lower
    const float step = lineHeight_ * size;
    const float blockHeight = (ascent_ - descent_) * size + float(out.lines.size() - 1) * step;
    float top = rect.y + rect.height;
    if (row == 1)
        top = rect.y + rect.height * 0.5f + blockHeight * 0.5f;
    else if (row == 2)
        top = rect.y + blockHeight;

    float left = std::numeric_limits<float>::infinity(), right = -left;
    for (size_t n = 0; n < out.lines.size(); ++n) {
        TextLine& line = out.lines[n];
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
        for (size_t i = line.begin; i < line.end;) {
            const uint32_t c = NextCodepoint(text, i);
            pen += Kerning(previous, c) * size;
            const Glyph& g = Lookup(c);
            if (g.drawn) {
                GlyphQuad& q = out.glyphs.emplace_back();
                q.rect =
                    Rect{pen + g.x0 * size, line.baseline + g.y0 * size, (g.x1 - g.x0) * size, (g.y1 - g.y0) * size};
                q.uvMin = g.uvMin;
                q.uvMax = g.uvMax;
                q.codepoint = c;
            }
            pen += g.advance * size;
            previous = c;
        }
    }
    out.bounds = Rect{left, top - blockHeight, right - left, blockHeight};
}

}  // namespace kw
