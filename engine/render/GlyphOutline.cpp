#include "engine/render/GlyphOutline.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kw {

namespace {

// Lines for a curve whose second derivative is at most `bend` pixels long: over a parameter step
// h a chord keeps within h^2 / 8 times that of the curve.
int Steps(float bend) {
    const float n = std::ceil(std::sqrt(bend / (8 * GlyphOutline::kFlatness)));
    return n >= 1 ? (n < 1000 ? int(n) : 1000) : 1;  // NaN: one line
}

}  // namespace

void GlyphOutline::Add(vec2 a, vec2 b) {
    if (a == b) return;
    if (lines_.size() >= maxLines_) {
        overflowed_ = true;
        return;
    }
    lines_.push_back(Line{a, b});
}

void GlyphOutline::MoveTo(vec2 p) {
    Close();
    start_ = pen_ = p;
}

void GlyphOutline::LineTo(vec2 p) {
    Add(pen_, p);
    pen_ = p;
}

void GlyphOutline::QuadTo(vec2 c, vec2 p) {
    const vec2 p0 = pen_;
    // B'' = 2 (p0 - 2c + p).
    const int n = Steps(2 * glm::length(p0 - 2.0f * c + p));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n), u = 1 - t;
        LineTo(i == n ? p : u * u * p0 + 2 * u * t * c + t * t * p);
    }
}

void GlyphOutline::CubicTo(vec2 c1, vec2 c2, vec2 p) {
    const vec2 p0 = pen_;
    // |B''| <= 6 max(|p0 - 2 c1 + c2|, |c1 - 2 c2 + p|).
    const int n = Steps(6 * std::max(glm::length(p0 - 2.0f * c1 + c2), glm::length(c1 - 2.0f * c2 + p)));
    for (int i = 1; i <= n; ++i) {
        const float t = float(i) / float(n), u = 1 - t;
        LineTo(i == n ? p : u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p);
    }
}

void GlyphOutline::Close() {
    Add(pen_, start_);
    pen_ = start_;
}

GlyphOutline::Span GlyphOutline::Reach(const Line& l, int w, int h, float spread) {
    // Pixels whose centre (x + 0.5) lies within spread of the line's box; fmax and fmin keep NaN out.
    const auto first = [&](float low, int size) {
        return int(std::fmin(std::fmax(std::ceil(low - spread - 0.5f), 0.0f), float(size)));
    };
    const auto end = [&](float high, int size) {
        return int(std::fmin(std::fmax(std::floor(high + spread - 0.5f) + 1, 0.0f), float(size)));
    };
    return Span{first(std::min(l.a.x, l.b.x), w), first(std::min(l.a.y, l.b.y), h), end(std::max(l.a.x, l.b.x), w),
                end(std::max(l.a.y, l.b.y), h)};
}

uint64_t GlyphOutline::BakeWork(int w, int h, float spread) const {
    uint64_t work = uint64_t(std::max(h, 0)) * lines_.size();  // the rows' crossings
    for (const Line& l : lines_) {
        const Span s = Reach(l, w, h, spread);
        if (s.x1 > s.x0 && s.y1 > s.y0) work += uint64_t(s.x1 - s.x0) * uint64_t(s.y1 - s.y0);
    }
    return work;
}

void GlyphOutline::Bake(int w, int h, float spread, bool evenOdd, uint8_t* pixels, size_t stride) const {
    if (w <= 0 || h <= 0) return;
    // The squared distance to the nearest line, for pixels within spread of one; the rest saturate.
    std::vector<float> nearest(size_t(w) * size_t(h), (spread + 1) * (spread + 1));
    for (const Line& l : lines_) {
        const Span s = Reach(l, w, h, spread);
        const vec2 ab = l.b - l.a;
        const float inverse = 1.0f / glm::dot(ab, ab);  // no line has zero length
        for (int y = s.y0; y < s.y1; ++y) {
            float* row = nearest.data() + size_t(y) * size_t(w);
            for (int x = s.x0; x < s.x1; ++x) {
                const vec2 p = vec2(float(x) + 0.5f, float(y) + 0.5f) - l.a;
                const vec2 d = p - ab * std::clamp(glm::dot(p, ab) * inverse, 0.0f, 1.0f);
                row[x] = std::min(row[x], glm::dot(d, d));
            }
        }
    }
    // The sign, row by row: the lines crossing the row of pixel centres, sorted by x, each adding
    // its direction to the winding of the centres to its right.
    std::vector<std::pair<float, int>> crossings;
    const float scale = 128.0f / spread;
    for (int y = 0; y < h; ++y) {
        const float cy = float(y) + 0.5f;
        crossings.clear();
        for (const Line& l : lines_) {
            if ((l.a.y <= cy) == (l.b.y <= cy)) continue;  // a vertex on the row counts for one of its lines
            crossings.emplace_back(l.a.x + (cy - l.a.y) * (l.b.x - l.a.x) / (l.b.y - l.a.y), l.b.y > l.a.y ? 1 : -1);
        }
        std::sort(crossings.begin(), crossings.end());
        size_t next = 0;
        int winding = 0;
        const float* distance = nearest.data() + size_t(y) * size_t(w);
        uint8_t* out = pixels + size_t(y) * stride;
        for (int x = 0; x < w; ++x) {
            const float cx = float(x) + 0.5f;
            for (; next < crossings.size() && crossings[next].first < cx; ++next) winding += crossings[next].second;
            const bool inside = evenOdd ? (winding & 1) != 0 : winding != 0;
            const float d = std::sqrt(distance[x]);
            out[x] = uint8_t(std::clamp(128.0f + (inside ? d : -d) * scale, 0.0f, 255.0f));
        }
    }
}

}  // namespace kw
