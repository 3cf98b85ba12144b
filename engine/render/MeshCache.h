#pragma once
// Meshes on the GPU: one vertex array with interleaved vertices (position, normal, colour) and one
// index buffer per mesh, made when a mesh is first drawn. A mesh that changed (a MeshHolder's own
// copy with a newer revision) is written again into the same buffers when its sizes are
// unchanged. Entries whose mesh is gone are freed by Collect.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Mesh.h"
#include "engine/render/GlResources.h"

namespace kw {

class MeshHolder;

struct GpuMesh {
    const Mesh* key = nullptr;
    std::weak_ptr<const Mesh> owner;
    uint64_t revision = 0;
    gl::VertexArray vao;
    gl::Buffer vertices, indices;
    GLsizei indexCount = 0;
    vec3 center{0, 0, 0};  // local bounding sphere
    float radius = 0;
};

class MeshCache {
public:
    static constexpr GLsizei kVertexStride = 10 * sizeof(float);

    // The slot of the holder's current mesh, uploaded and up to date; -1 when it has no triangles.
    int Get(const MeshHolder& holder);
    GpuMesh& at(int slot) { return meshes_[size_t(slot)]; }
    // Frees entries whose mesh no longer exists.
    void Collect();
    // Buffer reallocations so far, over every mesh (steady frames add none).
    size_t allocations() const;
    size_t size() const { return index_.size(); }
    // One more than the highest slot in use.
    size_t slotCount() const { return meshes_.size(); }

private:
    void Upload(GpuMesh& g, const Mesh& m);

    std::vector<GpuMesh> meshes_;
    std::vector<int> free_;
    std::unordered_map<const Mesh*, int> index_;
    std::vector<float> scratch_;
    std::vector<uint32_t> indexScratch_;
    size_t freedAllocations_ = 0;
};

}  // namespace kw
