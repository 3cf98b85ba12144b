#pragma once
// Signed distance fields of glyph outlines. An outline is given as contours of lines and quadratic
// or cubic curves in bitmap pixels (x right, y down, the bitmap's top-left corner at 0, 0); curves
// are flattened into lines that stay within kFlatness pixels of them. Baking gives every pixel the
// distance from its centre to the nearest line, positive inside the outline, as one byte:
// 128 on the outline, 128 / spread more per pixel inside, less outside, 255 and 0 from spread
// pixels on (rounded down, as a byte cast does).
//
//     GlyphOutline outline(4096);
//     outline.MoveTo({2, 2});
//     outline.LineTo({10, 2});
//     outline.QuadTo({10, 10}, {2, 10});
//     outline.Close();
//     std::vector<uint8_t> field(16 * 16);
//     outline.Bake(16, 16, 6, false, field.data(), 16);
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

class GlyphOutline {
public:
    static constexpr float kFlatness = 0.01f;  // pixels between a curve and its lines, at most

    // At most maxLines lines; more leave the outline incomplete (see overflowed).
    explicit GlyphOutline(size_t maxLines) : maxLines_(maxLines) {}

    // Starts a contour, closing the one before.
    void MoveTo(vec2 p);
    void LineTo(vec2 p);
    void QuadTo(vec2 control, vec2 p);
    void CubicTo(vec2 control1, vec2 control2, vec2 p);
    // Closes the contour with a line back to its start.
    void Close();

    // True when the curves needed more than maxLines lines.
    bool overflowed() const { return overflowed_; }
    size_t lineCount() const { return lines_.size(); }

    // An upper bound of the distance tests Bake makes for a w x h bitmap: what baking will cost.
    uint64_t BakeWork(int w, int h, float spread) const;
    // Writes the field into a w x h bitmap whose rows, top first, start stride bytes apart. Inside
    // is where the contours wind around a point (evenOdd: an odd number of times).
    void Bake(int w, int h, float spread, bool evenOdd, uint8_t* pixels, size_t stride) const;

private:
    struct Line {
        vec2 a, b;
    };
    void Add(vec2 a, vec2 b);
    // The pixel range a line's distance tests cover (its box grown by spread, inside the bitmap).
    struct Span {
        int x0, y0, x1, y1;  // x1 and y1 past the end
    };
    static Span Reach(const Line& l, int w, int h, float spread);

    size_t maxLines_;
    std::vector<Line> lines_;
    vec2 start_{0, 0}, pen_{0, 0};
    bool overflowed_ = false;
};

}  // namespace kw
