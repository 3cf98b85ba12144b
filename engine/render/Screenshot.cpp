#include "engine/render/Screenshot.h"

#include <epoxy/gl.h>
#include <stb/stb_image_write.h>
#include <fstream>
#include <string>

namespace kw {

Pixels ReadFramePixels(glm::ivec2 size) {
    Pixels p;
    if (size.x <= 0 || size.y <= 0) return p;
    p.width = size.x;
    p.height = size.y;
    p.rgba.assign(size_t(p.width) * size_t(p.height) * 4, 0);
    GLint drawBuffer = GL_BACK;
    glGetIntegerv(GL_DRAW_BUFFER0, &drawBuffer);  // a single-buffered surface draws to the front
    glReadBuffer(GLenum(drawBuffer));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, p.width, p.height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // The screen is opaque whatever alpha the frame was cleared with.
    for (size_t i = 3; i < p.rgba.size(); i += 4) p.rgba[i] = 255;
    return p;
}

bool WritePng(const std::filesystem::path& file, const Pixels& pixels, std::string& error) {
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.rgba.size() != size_t(pixels.width) * size_t(pixels.height) * 4) {
        error = "cannot write '" + file.string() + "': there is no frame to write";
        return false;
    }
    // Encoded in memory, then written with every step checked: a full disk or a device that takes
    // no data is an error, not a picture reported as written.
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    stbi_flip_vertically_on_write(1);
    const int encoded =
        stbi_write_png_to_func(append, &png, pixels.width, pixels.height, 4, pixels.rgba.data(), pixels.width * 4);
    stbi_flip_vertically_on_write(0);
    if (!encoded) {
        error = "cannot write '" + file.string() + "': the picture could not be encoded";
        return false;
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), std::streamsize(png.size()));
    out.close();
    if (!out) {
        error = "cannot write '" + file.string() + "'";
        return false;
    }
    return true;
}

}  // namespace kw
