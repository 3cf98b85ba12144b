#pragma once
// A picture read from a PNG file on the CPU, ready to upload: the canvas renderer reads a sprite
// with it when the sprite is first drawn, and `keyway --check` reads every picture a scene or
// template names with it, so a broken one is found without a window or a GL context.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

struct Picture {
    static constexpr int kMaxSide = 8192;  // pixels; larger pictures are refused before decoding

    glm::ivec2 size{0, 0};
    std::vector<uint8_t> rgba;  // 4 bytes a pixel, bottom row first, as texture coordinates run
};

// The picture in a PNG file; nullopt with the reason, naming the file, in error.
std::optional<Picture> ReadPicture(const std::filesystem::path& file, std::string& error);

}  // namespace kw
