#pragma once
// Screenshots: the frame just drawn, read back from the current GL context, written as a PNG whose
// top row is the screen's top.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

// RGBA pixels, bottom row first (as OpenGL reads them).
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Reads the buffer the frame was drawn into, before it is swapped. Alpha reads as opaque.
Pixels ReadFramePixels(glm::ivec2 size);

// Writes bottom-row-first pixels as a PNG, top row first. False with a message naming the file.
bool WritePng(const std::filesystem::path& file, const Pixels& pixels, std::string& error);

}  // namespace kw
