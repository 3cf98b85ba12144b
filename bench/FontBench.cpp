// Baking the built-in face into its distance-field atlas: what the first text of a run waits for
// (FontAtlas::Shared bakes each font file once). The file is read once; each iteration bakes it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "engine/core/Files.h"
#include "engine/render/FontAtlas.h"

namespace kw {
namespace {

void FontAtlasBakeBuiltin(benchmark::State& state) {
    const std::filesystem::path file =
        std::filesystem::path(KEYWAY_SOURCE_DIR) / "content" / FontAtlas::kBuiltinSansFile;
    std::string error;
    const auto bytes = ReadFile(file, file.string(), error);
    if (!bytes) {
        state.SkipWithError(error.c_str());
        return;
    }
    FontAtlas atlas;
    for (auto _ : state) {
        if (!atlas.LoadFromMemory(*bytes, file.string(), error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        benchmark::DoNotOptimize(atlas.pixels().data());
    }
    state.counters["atlas_rows"] = atlas.height();
}
BENCHMARK(FontAtlasBakeBuiltin)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
