// A hazard level played headless by its solution timeline, with the frames that make objects (a
// ball fired, an effect copy left behind: World::objectsMade grew) and those that only end objects
// (an effect copy that has played out: fewer objects) counted apart from the steady ones:
//   hazard_bench [--level N] [--input FILE] [--content DIR] [--draw]   (HAZARD_BENCH_VERBOSE=1
//   lists the frames that allocated, by real time, to find the events behind them)
// Plays build "main" from the level's scene with "SelectedLevel" N in a fresh settings file and
// the timeline (default content/inputs/solutions/level-NN.json). Frames from the end of the start
// sequence (7 s) while the level's scene runs are measured: for the steady frames the median and
// 95th-percentile cost (game logic, physics, animators and audio state; nothing is drawn headless)
// and the heap allocations per frame; for the frames that make or end objects, their number, cost
// and allocations; and the most balls the level held at once.
// --draw plays the same run in a window (a display is needed: Xvfb) at the same fixed frame time
// and reports the renderer's draw calls, mesh instances and shadow casters per frame (medians).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/Runner.h"
#include "bench/AllocationCounter.h"
#include "bench/RunMeasure.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "game/GameTypes.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameCompMenu.h"
#include "game/common/GameManager.h"
#include "game/hazards/Ball.h"
#include "game/hazards/EndZone.h"

namespace {

constexpr double kStartSequenceSeconds = 7.0;  // 0.5 s + 3 s + 3 s and a margin
constexpr size_t kMaxFrames = 60 * 600;
constexpr int kBallCountEvery = 30;  // frames between counts of the balls

struct Frames {
    std::vector<double> costs;  // microseconds
    std::vector<uint64_t> allocations;
    std::vector<double> times;  // real time
    void Add(double cost, uint64_t n, double time) {
        if (costs.size() < kMaxFrames) {
            costs.push_back(cost);
            allocations.push_back(n);
            times.push_back(time);
        }
    }
    uint64_t allocationTotal() const {
        uint64_t t = 0;
        for (uint64_t n : allocations) t += n;
        return t;
    }
    size_t allocating() const { return size_t(std::count_if(allocations.begin(), allocations.end(), [](uint64_t n) { return n > 0; })); }
};

struct Samples {
    Frames steady, making, ending;
    std::vector<double> drawCalls, meshInstances, shadowCasters;
    std::chrono::steady_clock::time_point last;
    uint64_t lastAllocations = 0;
    uint64_t lastMade = 0;
    size_t lastObjects = 0;
    bool started = false;
    bool goal = false;
    int frame = 0;
    int mostBalls = 0;
};

int CountBalls(const kw::World& world) {
    int n = 0;
    world.ForEachObject([&](const kw::Object& o) { n += o.GetComponent<kw::Ball>() != nullptr; });
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    kw::bench::LevelRun run;
    if (!run.Parse("hazard_bench", argc, argv, {"--draw"})) return 1;
    const bool draw = run.has("--draw");

    kw::RegisterGameTypes();
    Samples s;
    for (Frames* f : {&s.steady, &s.making, &s.ending}) {
        f->costs.reserve(kMaxFrames);
        f->allocations.reserve(kMaxFrames);
        f->times.reserve(kMaxFrames);
    }
    for (auto* v : {&s.drawCalls, &s.meshInstances, &s.shadowCasters}) v->reserve(kMaxFrames);
    kw::bench::DiscardBuffer discard;
    std::ostream out(&discard);
    int status = kw::RunCommand(run.Command("keyway-hazard-bench", !draw), out, [&](const kw::World& world) {
        auto now = std::chrono::steady_clock::now();
        uint64_t allocations = kw::bench::AllocationCount();
        const bool inLevel = world.FindFirst<kw::GameManager>() != nullptr;
        if (s.started && inLevel) {
            const double cost = std::chrono::duration<double, std::micro>(now - s.last).count();
            Frames& kind = world.objectsMade() != s.lastMade    ? s.making
                           : world.objectCount() < s.lastObjects ? s.ending
                                                                 : s.steady;
            kind.Add(cost, allocations - s.lastAllocations, world.time().unscaledTime());
            if (const kw::Renderer* r = world.service<kw::Renderer>(); r && s.drawCalls.size() < kMaxFrames) {
                s.drawCalls.push_back(r->stats().drawCalls);
                s.meshInstances.push_back(r->stats().meshInstances);
                s.shadowCasters.push_back(r->stats().shadowCasters);
            }
            if (++s.frame % kBallCountEvery == 0) s.mostBalls = std::max(s.mostBalls, CountBalls(world));
        }
        s.started = world.time().unscaledTime() >= kStartSequenceSeconds;
        // The goal, the finale's game-complete panel, or the fade-out ending's load.
        if (const kw::oyunKontrol* c = world.FindFirst<kw::oyunKontrol>()) s.goal = s.goal || c->hedef;
        if (const kw::GameCompMenu* m = world.FindFirst<kw::GameCompMenu>()) s.goal = s.goal || m->open;
        if (const kw::EndZone* z = world.FindFirst<kw::EndZone>()) s.goal = s.goal || z->initiatedLoad;
        s.lastMade = world.objectsMade();
        s.lastObjects = world.objectCount();
        s.last = std::chrono::steady_clock::now();
        s.lastAllocations = kw::bench::AllocationCount();
    });
    if (status != 0) {
        std::fprintf(stderr, "hazard_bench: the run failed (status %d)\n", status);
        return 1;
    }
    const Frames& st = s.steady;
    std::printf("level %d: %zu steady, %zu object-making and %zu object-ending frames measured, end %s\n", run.level,
                st.costs.size(), s.making.costs.size(), s.ending.costs.size(), s.goal ? "reached" : "NOT reached");
    std::printf("median_frame_us %.1f\np95_frame_us %.1f\nallocations_per_steady_frame %.3f\nsteady_frames_allocating %zu\n",
                kw::bench::Percentile(st.costs, 0.5), kw::bench::Percentile(st.costs, 0.95),
                st.costs.empty() ? 0.0 : double(st.allocationTotal()) / double(st.costs.size()), st.allocating());
    for (const auto& [name, f] : {std::pair{"making", &s.making}, std::pair{"ending", &s.ending}}) {
        if (f->costs.empty()) continue;
        std::vector<double> n(f->allocations.begin(), f->allocations.end());
        std::printf("%s_frames %zu\n%s_median_frame_us %.1f\nallocations_per_%s_frame median %.0f, fewest %.0f, most %.0f\n",
                    name, f->costs.size(), name, kw::bench::Percentile(f->costs, 0.5), name,
                    kw::bench::Percentile(n, 0.5), kw::bench::Percentile(n, 0.0), kw::bench::Percentile(n, 1.0));
    }
    std::printf("most_balls %d\n", s.mostBalls);
    if (std::getenv("HAZARD_BENCH_VERBOSE"))
        for (const auto& [name, f] : {std::pair{"steady", &s.steady}, std::pair{"making", &s.making}, std::pair{"ending", &s.ending}})
            for (size_t i = 0; i < f->costs.size(); ++i)
                if (f->allocations[i])
                    std::printf("  %s t=%.3f allocations=%llu\n", name, f->times[i], (unsigned long long)f->allocations[i]);
    if (draw)
        std::printf("draw_calls %.0f\nmesh_instances %.0f\nshadow_casters %.0f\n", kw::bench::Percentile(s.drawCalls, 0.5),
                    kw::bench::Percentile(s.meshInstances, 0.5), kw::bench::Percentile(s.shadowCasters, 0.5));
    return s.goal ? 0 : 2;
}
