// A libFuzzer program for one target, named by KEYWAY_FUZZ_TARGET at compile time.
#include <cstdio>
#include <cstdlib>

#include "fuzz/FuzzTargets.h"

namespace {

kw::fuzz::Entry FindEntry() {
    for (const kw::fuzz::Target& t : kw::fuzz::kTargets)
        if (t.name == KEYWAY_FUZZ_TARGET) return t.entry;
    std::fprintf(stderr, "fuzz: no target named %s\n", KEYWAY_FUZZ_TARGET);
    std::abort();
}

const kw::fuzz::Entry gEntry = FindEntry();

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return gEntry(data, size); }
