// An input timeline file read as --input reads it.
#include <string>
#include <vector>

#include "app/InputTimeline.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzInputTimeline(const uint8_t* data, size_t size) {
    QuietLog quiet;
    InputTimeline timeline;
    std::vector<std::string> errors;
    timeline.Load(WriteInput("inputs/fuzz-input.json", data, size), errors);
    return 0;
}

}  // namespace kw::fuzz
