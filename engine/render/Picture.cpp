/*
 * Reads a whole PNG file into memory, checks it in steps from cheap to costly (signature, length,
 * header), then decodes it to RGBA and flips its rows into a Picture. Each refusal leaves the
 * reason in error and returns nullopt.
 */
#include "engine/render/Picture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "engine/core/Files.h"

namespace kw {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

}  // namespace

std::optional<Picture> ReadPicture(const std::filesystem::path& file, std::string& error) {
    const std::string name = file.string();
    auto bytes = ReadFile(file, name, error);
    if (!bytes) return std::nullopt;
    auto fail = [&](const std::string& why) -> std::optional<Picture> {
        error = "'" + name + "' is not a readable PNG (" + why + ")";
        return std::nullopt;
    };
    if (bytes->size() < sizeof kPngSignature || std::memcmp(bytes->data(), kPngSignature, sizeof kPngSignature) != 0)
        return fail(bytes->empty() ? "the file is empty" : "no PNG signature");
    // stb takes the length as an int, so it must fit before the cast below.
    if (bytes->size() > size_t(INT_MAX)) return fail("the file is too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
    const int length = int(bytes->size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return fail(stbi_failure_reason());
    if (w <= 0 || h <= 0 || w > Picture::kMaxSide || h > Picture::kMaxSide)
        return fail(std::to_string(w) + "x" + std::to_string(h) + " pixels; at most " +
                    std::to_string(Picture::kMaxSide) + " on a side");
    // Asking for 4 channels gives RGBA whatever the file holds; `channels` still gets the file's
    // own count.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) return fail(stbi_failure_reason());
    Picture p;
    p.size = glm::ivec2(w, h);
    const size_t row = size_t(w) * 4;
    p.rgba.resize(row * size_t(h));
    // stb gives the top row first; with h = 3, output row 0 comes from input row 2.
    for (int y = 0; y < h; ++y)
        std::copy_n(pixels + size_t(h - 1 - y) * row, row, p.rgba.begin() + std::ptrdiff_t(size_t(y) * row));
    stbi_image_free(pixels);
    return p;
}

}  // namespace kw
