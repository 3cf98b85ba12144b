// A material file loaded as a MeshRenderer's material asset is.
#include "engine/render/MeshRenderer.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzMaterial(const uint8_t* data, size_t size) {
    LoadInputAs<Material>("materials/fuzz-input.json", data, size);
    return 0;
}

}  // namespace kw::fuzz
