#pragma once
// Shared by the canvas and font tests: the built-in face, and PNG pictures painted by a function.
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/FontAtlas.h"
#include "engine/render/UiLightBand.h"

namespace kw::uidraw {

// A light band that stays where a test puts it.
class FixedBand : public UiLightBand {
public:
    KW_COMPONENT(UiTestFixedBand, UiLightBand)
    LightBand band;
    bool CurrentBand(LightBand& out) const override {
        out = band;
        return true;
    }
};

// The built-in face as the canvas finds it (without a content folder of its own).
inline const FontAtlas& Sans() {
    static std::shared_ptr<const FontAtlas> font = [] {
        std::string error = "no place holds it";
        std::shared_ptr<const FontAtlas> f;
        for (const auto& place : FontAtlas::BuiltinSansPlaces(nullptr))
            if (std::filesystem::exists(place) && (f = FontAtlas::Shared(place, error))) break;
        EXPECT_TRUE(f) << "the built-in face is missing: " << error;
        return f;
    }();
    return *font;
}

// A PNG of w x h pixels whose colour comes from paint(x, y), y counted from the top as files store rows.
template <class F>
void WritePicture(const std::filesystem::path& file, int w, int h, F paint) {
    std::vector<unsigned char> rgba(size_t(w) * size_t(h) * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const glm::u8vec4 c = paint(x, y);
            for (int k = 0; k < 4; ++k) rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(k)] = c[k];
        }
    std::filesystem::create_directories(file.parent_path());
    ASSERT_TRUE(stbi_write_png(file.c_str(), w, h, 4, rgba.data(), w * 4));
}

}  // namespace kw::uidraw
