// A whole level played headless by its solution timeline, as the game runs it:
//   level_bench [--level N] [--input FILE] [--content DIR]   (LEVEL_BENCH_VERBOSE=1 lists the
//   frames that allocated, by real time, to find the events behind them)
// Plays build "main" from the level's scene with "SelectedLevel" N in a fresh settings file and
// the timeline (default content/inputs/solutions/level-NN.json). Frames after the start sequence
// (7 s of play) are measured: the median and 95th-percentile cost of a frame (game logic, physics,
// animators and audio state; nothing is drawn headless) and the heap allocations per frame.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "bench/AllocationCounter.h"
#include "bench/RunMeasure.h"
#include "engine/core/World.h"
#include "game/GameTypes.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameCompMenu.h"

namespace {

constexpr double kStartSequenceSeconds = 7.0;  // 0.5 s + 3 s + 3 s and a margin
constexpr size_t kMaxFrames = 60 * 600;

struct Samples {
    std::vector<double> costs;  // microseconds
    uint64_t allocations = 0;
    std::vector<std::pair<double, uint64_t>> allocatingFrames;  // (real time, allocations)
    std::chrono::steady_clock::time_point last;
    uint64_t lastAllocations = 0;
    bool started = false;
    bool goal = false;
};

}  // namespace

int main(int argc, char** argv) {
    kw::bench::LevelRun run;
    if (!run.Parse("level_bench", argc, argv)) return 1;
    const int level = run.level;

    kw::RegisterGameTypes();
    Samples s;
    s.costs.reserve(kMaxFrames);
    s.allocatingFrames.reserve(4096);
    kw::bench::DiscardBuffer discard;
    std::ostream out(&discard);
    int status = kw::RunCommand(
        run.Command("keyway-level-bench"),
        out, [&](const kw::World& world) {
            auto now = std::chrono::steady_clock::now();
            uint64_t allocations = kw::bench::AllocationCount();
            if (s.started && s.costs.size() < kMaxFrames) {
                s.costs.push_back(std::chrono::duration<double, std::micro>(now - s.last).count());
                s.allocations += allocations - s.lastAllocations;
                if (allocations != s.lastAllocations && s.allocatingFrames.size() < s.allocatingFrames.capacity())
                    s.allocatingFrames.emplace_back(world.time().unscaledTime(), allocations - s.lastAllocations);
            }
            s.started = world.time().unscaledTime() >= kStartSequenceSeconds;
            // The goal, or on the last course the finale's game-complete panel.
            if (const kw::oyunKontrol* c = world.FindFirst<kw::oyunKontrol>()) s.goal = s.goal || c->hedef;
            if (const kw::GameCompMenu* m = world.FindFirst<kw::GameCompMenu>()) s.goal = s.goal || m->open;
            s.last = std::chrono::steady_clock::now();
            s.lastAllocations = kw::bench::AllocationCount();
        });
    if (status != 0) {
        std::fprintf(stderr, "level_bench: the run failed (status %d)\n", status);
        return 1;
    }
    std::printf("level %d: %zu frames measured, end %s\n", level, s.costs.size(), s.goal ? "reached" : "NOT reached");
    std::printf("median_frame_us %.1f\np95_frame_us %.1f\nallocations_per_frame %.3f\n",
                kw::bench::Percentile(s.costs, 0.5), kw::bench::Percentile(s.costs, 0.95),
                s.costs.empty() ? 0.0 : double(s.allocations) / double(s.costs.size()));
    if (std::getenv("LEVEL_BENCH_VERBOSE"))
        for (auto [t, n] : s.allocatingFrames) std::printf("  t=%.3f allocations=%llu\n", t, (unsigned long long)n);
    return s.goal ? 0 : 2;
}
