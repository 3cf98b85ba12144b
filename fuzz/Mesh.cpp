// A mesh file loaded as a MeshHolder's mesh asset is.
#include "engine/core/Mesh.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzMesh(const uint8_t* data, size_t size) {
    LoadInputAs<Mesh>("meshes/fuzz-input.json", data, size);
    return 0;
}

}  // namespace kw::fuzz
