#include "engine/render/Picture.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/core/Files.h"

namespace kw {

namespace {

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// Why the bytes are no PNG the decoder may be given; empty when they may.
std::string CheckPngChunks(const std::string& bytes) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0)
        return "not a PNG file";
    // Each chunk: length, type, data, CRC; the length counts the data only.
    for (size_t at = sizeof kPngSignature; at < bytes.size();) {
        if (bytes.size() - at < 12) return "a chunk at byte " + std::to_string(at) + " is cut off";
        const uint64_t length = BigEndian32(data + at);
        if (length > bytes.size() - at - 12)
            return "the chunk '" + bytes.substr(at + 4, 4) + "' at byte " + std::to_string(at) + " claims " +
                   std::to_string(length) + " bytes, more than the file holds";
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return "";
        at += 12 + size_t(length);
    }
    return "the file ends before its IEND chunk";
}

}  // namespace

std::optional<Picture> ReadPicture(const std::filesystem::path& file, std::string& error) {
    auto bytes = ReadFile(file, file.string(), error);
    if (!bytes) return std::nullopt;
    auto fail = [&](const std::string& why) -> std::optional<Picture> {
        error = "'" + file.string() + "' is not a readable PNG (" + why + ")";
        return std::nullopt;
    };
    if (std::string why = CheckPngChunks(*bytes); !why.empty()) return fail(why);
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
    const int length = int(std::min<size_t>(bytes->size(), size_t(INT32_MAX)));
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) return fail(stbi_failure_reason());
    if (w > kMaxPictureSide || h > kMaxPictureSide)
        return fail(std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " +
                    std::to_string(kMaxPictureSide) + " on a side");
    std::unique_ptr<stbi_uc, void (*)(void*)> decoded(stbi_load_from_memory(data, length, &w, &h, &channels, 4),
                                                      stbi_image_free);
    if (!decoded) return fail(stbi_failure_reason());
    Picture p;
    p.size = glm::ivec2(w, h);
    p.pixels.resize(size_t(w) * size_t(h) * 4);
    const size_t row = size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::copy_n(decoded.get() + size_t(h - 1 - y) * row, row, p.pixels.begin() + std::ptrdiff_t(size_t(y) * row));
    return p;
}

}  // namespace kw
