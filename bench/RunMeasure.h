#pragma once
// Helpers of the benchmarks that time whole headless runs of the game: a stream that takes the
// run's trace lines and keeps none (so writing them costs no memory), and percentiles of frame costs.
#include <algorithm>
#include <streambuf>
#include <vector>

namespace kw::bench {

class DiscardBuffer : public std::streambuf {
protected:
    int_type overflow(int_type c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

inline double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace kw::bench
