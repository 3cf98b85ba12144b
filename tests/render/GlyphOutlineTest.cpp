// Distance fields of outlines against the exact signed distance of their shapes: straight edges,
// curves flattened into lines, and the fill rules that decide what is inside.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "engine/render/GlyphOutline.h"

namespace kw {
namespace {

constexpr float kSpread = 6;

// What the bake should give a pixel whose centre lies at signed distance d (inside positive).
int Expected(float d) { return int(std::clamp(128.0f + d * 128.0f / kSpread, 0.0f, 255.0f)); }

std::vector<uint8_t> Bake(const GlyphOutline& outline, int size, bool evenOdd = false) {
    std::vector<uint8_t> field(size_t(size) * size_t(size), 77);
    outline.Bake(size, size, kSpread, evenOdd, field.data(), size_t(size));
    return field;
}

// The largest difference between the field and the exact signed distance at every pixel centre.
int WorstError(const std::vector<uint8_t>& field, int size, const std::function<float(vec2)>& distance) {
    int worst = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int got = field[size_t(y) * size_t(size) + size_t(x)];
            worst = std::max(worst, std::abs(got - Expected(distance(vec2(float(x) + 0.5f, float(y) + 0.5f)))));
        }
    return worst;
}

void Square(GlyphOutline& o, vec2 min, vec2 max, bool clockwise) {
    const vec2 corners[] = {min, vec2(max.x, min.y), max, vec2(min.x, max.y)};
    o.MoveTo(corners[0]);
    for (int i = 1; i < 4; ++i) o.LineTo(corners[clockwise ? i : 4 - i]);
    o.Close();
}

TEST(GlyphOutline, ASquaresFieldIsItsSignedDistanceWhicheverWayItWinds) {
    // The square from 4.3 to 15.6 in a 20 x 20 bitmap: off the pixel grid, so every row and column
    // has its own distance.
    const auto square = [](vec2 p) {
        const vec2 outside = glm::max(glm::max(vec2(4.3f) - p, p - vec2(15.6f)), vec2(0));
        if (outside.x > 0 || outside.y > 0) return -glm::length(outside);
        return std::min({p.x - 4.3f, 15.6f - p.x, p.y - 4.3f, 15.6f - p.y});
    };
    for (bool clockwise : {true, false}) {
        SCOPED_TRACE(clockwise ? "clockwise" : "counter-clockwise");
        GlyphOutline o(64);
        Square(o, vec2(4.3f), vec2(15.6f), clockwise);
        EXPECT_LE(WorstError(Bake(o, 20), 20, square), 1);
    }
}

TEST(GlyphOutline, CurvesBakeWithinALevelOfTheirExactDistance) {
    // A circle of radius 10 from four cubic curves (which stray from it by 0.003 pixels).
    GlyphOutline circle(4096);
    const vec2 c(16, 16);
    const float r = 10, k = 0.5522847f * r;
    circle.MoveTo(c + vec2(r, 0));
    circle.CubicTo(c + vec2(r, k), c + vec2(k, r), c + vec2(0, r));
    circle.CubicTo(c + vec2(-k, r), c + vec2(-r, k), c + vec2(-r, 0));
    circle.CubicTo(c + vec2(-r, -k), c + vec2(-k, -r), c + vec2(0, -r));
    circle.CubicTo(c + vec2(k, -r), c + vec2(r, -k), c + vec2(r, 0));
    circle.Close();
    EXPECT_LE(WorstError(Bake(circle, 32), 32, [&](vec2 p) { return r - glm::length(p - c); }), 1);

    // An arch: a parabola from (4, 26) over its top at y = 6 to (28, 26), closed by a line.
    GlyphOutline arch(4096);
    arch.MoveTo(vec2(4, 26));
    arch.QuadTo(vec2(16, -14), vec2(28, 26));
    arch.Close();
    const auto curveAt = [](float t) { return vec2(4 + 24 * t, 26 - 80 * t * (1 - t)); };
    const auto archDistance = [&](vec2 p) {
        float nearest = glm::length(p - vec2(std::clamp(p.x, 4.0f, 28.0f), 26));  // to the line
        for (int i = 0; i <= 4000; ++i) nearest = std::min(nearest, glm::length(p - curveAt(float(i) / 4000)));
        const bool inside = p.x > 4 && p.x < 28 && p.y < 26 && p.y > curveAt((p.x - 4) / 24).y;
        return inside ? nearest : -nearest;
    };
    EXPECT_LE(WorstError(Bake(arch, 32), 32, archDistance), 1);
}

TEST(GlyphOutline, FillRulesDecideWhetherAnInnerContourIsAHole) {
    struct Case {
        bool innerReversed, evenOdd, hole;
    };
    const Case cases[] = {
        {false, false, false},  // non-zero: winding twice is inside
        {true, false, true},    // non-zero: winding back cancels
        {false, true, true},    // even-odd: any second contour is a hole
        {true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "reversed " << c.innerReversed << ", even-odd " << c.evenOdd);
        GlyphOutline o(64);
        Square(o, vec2(2), vec2(30), true);
        Square(o, vec2(8), vec2(24), !c.innerReversed);
        const std::vector<uint8_t> field = Bake(o, 32, c.evenOdd);
        // The centre lies 7.5 pixels from the inner square's edges, the pixel by its corner 1.5.
        const int centre = field[16 * 32 + 16], corner = field[9 * 32 + 9];
        EXPECT_EQ(centre, c.hole ? 0 : 255);
        EXPECT_EQ(corner, Expected(c.hole ? -1.5f : 1.5f));
        EXPECT_EQ(field[5 * 32 + 5], Expected(3.5f));  // the ring between the squares stays inside
    }
}

TEST(GlyphOutline, CurvesNeedingMoreLinesThanAllowedOverflow) {
    GlyphOutline square(4);
    Square(square, vec2(0), vec2(8), true);
    EXPECT_FALSE(square.overflowed());
    GlyphOutline curve(8);
    curve.MoveTo(vec2(0));
    curve.QuadTo(vec2(100, 0), vec2(100, 100));  // bends far more than 8 lines can follow
    EXPECT_TRUE(curve.overflowed());
    EXPECT_EQ(curve.lineCount(), 8u);
}

}  // namespace
}  // namespace kw
