// A UI sprite picture read as the canvas renderer reads it.
#include <string>

#include "engine/render/Picture.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzPng(const uint8_t* data, size_t size) {
    std::string error;
    ReadPicture(WriteInput("ui/fuzz-input.png", data, size), error);
    return 0;
}

}  // namespace kw::fuzz
