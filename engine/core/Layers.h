#pragma once
// The 32 named layers. Unnamed layers have an empty name; names are set once by the project.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kw {

class Layers {
public:
    static constexpr int kCount = 32;

    // -1 when no layer has this name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int layer);
    static void SetName(int layer, std::string name);
    // Bit mask of the named layers; unknown names are left out.
    template <class... Names>
    static uint32_t GetMask(Names... names) {
        uint32_t mask = 0;
        ((mask |= MaskOf(names)), ...);
        return mask;
    }

private:
    static uint32_t MaskOf(std::string_view name) {
        int l = NameToLayer(name);
        return l < 0 ? 0u : (1u << l);
    }
    static std::array<std::string, kCount>& Names();
};

}  // namespace kw
