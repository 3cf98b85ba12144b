// A TrueType face loaded and baked into a distance-field atlas through FontAtlas's public interface.
#include <string>

#include "engine/render/FontAtlas.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzFont(const uint8_t* data, size_t size) {
    QuietLog quiet;
    FontAtlas atlas;
    std::string error;
    atlas.LoadFromMemory(std::string(reinterpret_cast<const char*>(data), size), "fuzz-input.ttf", error);
    return 0;
}

}  // namespace kw::fuzz
