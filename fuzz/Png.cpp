// A UI sprite picture decoded with the call the canvas renderer makes, into 8-bit RGBA.
#include <stb/stb_image.h>

#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzPng(const uint8_t* data, size_t size) {
    const std::string file = WriteInput("ui/fuzz-input.png", data, size).string();
    int w = 0, h = 0, channels = 0;
    if (unsigned char* pixels = stbi_load(file.c_str(), &w, &h, &channels, 4)) stbi_image_free(pixels);
    return 0;
}

}  // namespace kw::fuzz
