#pragma once
// Reading a PNG picture file (UI sprites) into 8-bit RGBA pixels, rows bottom first as texture
// coordinates run. The file is checked before it is decoded: it must be a PNG, no side may exceed
// kMaxPictureSide, and no chunk may claim more bytes than the file holds (the decoder would
// otherwise reserve what a chunk claims, up to 2 GB for a few hundred bytes of file).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

inline constexpr int kMaxPictureSide = 8192;

struct Picture {
    glm::ivec2 size{0, 0};
    std::vector<uint8_t> pixels;  // RGBA, size.x * size.y * 4 bytes
};

// nullopt with the reason (naming the file) in error.
std::optional<Picture> ReadPicture(const std::filesystem::path& file, std::string& error);

}  // namespace kw
