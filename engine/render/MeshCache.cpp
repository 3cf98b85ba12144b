/*
 * Turns a MeshHolder's current mesh into a slot that holds its GPU buffers, uploading only when
 * the mesh is new or its revision has moved. index_ maps mesh addresses to slots in meshes_, and
 * free_ lists emptied slots for reuse. Get fills or refreshes a slot through Upload, and Collect
 * empties slots whose mesh has died. Collect must not run while a slot number from Get is still to
 * be used.
 */
#include "engine/render/MeshCache.h"

#include "engine/render/MeshRenderer.h"
#include "engine/render/Shaders.h"

namespace kw {

int MeshCache::Get(const MeshHolder& holder) {
    const Mesh* m = holder.current();
    if (!m) return -1;
    // Asset meshes use revision 0 because the counter belongs to the holder: two holders sharing
    // one asset would otherwise disagree and upload it again and again.
    const uint64_t revision = holder.hasOwnMesh() ? holder.revision() : 0;
    int slot;
    if (auto it = index_.find(m); it != index_.end()) {
        slot = it->second;
        GpuMesh& g = meshes_[size_t(slot)];
        const bool stale = g.owner.expired();  // a new mesh where a freed one lived
        if (stale || g.revision != revision) {
            if (stale) g.owner = holder.sharedMesh();
            g.revision = revision;
            Upload(g, *m);
        }
    } else {
        if (!free_.empty()) {
            slot = free_.back();
            free_.pop_back();
        } else {
            slot = int(meshes_.size());
            meshes_.emplace_back();
        }
        GpuMesh& g = meshes_[size_t(slot)];
        g.key = m;
        g.owner = holder.sharedMesh();
        g.revision = revision;
        g.vao.Create();
        g.vertices.Create();
        g.indices.Create();
        g.vao.Bind();
        glBindBuffer(GL_ARRAY_BUFFER, g.vertices.id());
        gl::VertexArray::Attribute(shaders::kPosition, 3, kVertexStride, 0);
        gl::VertexArray::Attribute(shaders::kNormal, 3, kVertexStride, 3 * sizeof(float));
        gl::VertexArray::Attribute(shaders::kColor, 4, kVertexStride, 6 * sizeof(float));
        index_.emplace(m, slot);
        Upload(g, *m);
    }
    // A mesh without triangles keeps its slot, so later calls do not set it up again; only the
    // answer is -1.
    return meshes_[size_t(slot)].indexCount > 0 ? slot : -1;
}

void MeshCache::Upload(GpuMesh& g, const Mesh& m) {
    const size_t n = m.vertices.size();
    // Ten floats a vertex: position 0 to 2, normal 3 to 5, colour 6 to 9, matching the attribute
    // offsets set in Get.
    scratch_.resize(n * 10);
    const bool hasNormals = m.normals.size() == n, hasColors = m.colors.size() == n;
    for (size_t i = 0; i < n; ++i) {
        float* v = &scratch_[i * 10];
        const vec3 p = m.vertices[i], nm = hasNormals ? m.normals[i] : kUp;
        const Color c = hasColors ? m.colors[i] : Color{};
        v[0] = p.x, v[1] = p.y, v[2] = p.z;
        v[3] = nm.x, v[4] = nm.y, v[5] = nm.z;
        v[6] = c.r, v[7] = c.g, v[8] = c.b, v[9] = c.a;
    }
    indexScratch_.clear();
    for (const auto& sub : m.subMeshes)
        for (size_t i = 0; i + 2 < sub.size(); i += 3)
            if (sub[i] < n && sub[i + 1] < n && sub[i + 2] < n)  // code-made meshes are not checked on load
                indexScratch_.insert(indexScratch_.end(), {sub[i], sub[i + 1], sub[i + 2]});
    g.vao.Bind();  // the index buffer binding belongs to the vertex array
    g.vertices.Upload(GL_ARRAY_BUFFER, scratch_.size() * sizeof(float), scratch_.data());
    g.indices.Upload(GL_ELEMENT_ARRAY_BUFFER, indexScratch_.size() * sizeof(uint32_t), indexScratch_.data());
    g.indexCount = GLsizei(indexScratch_.size());
    const Bounds b = m.bounds();
    g.center = b.center();
    // Half the diagonal of the bounds, so the sphere encloses the box: a 2 x 2 x 2 box gives 3.46
    // * 0.5 = 1.73.
    g.radius = glm::length(b.size()) * 0.5f;
    glBindVertexArray(0);
}

void MeshCache::Collect() {
    for (auto it = index_.begin(); it != index_.end();) {
        GpuMesh& g = meshes_[size_t(it->second)];
        if (!g.owner.expired()) {
            ++it;
            continue;
        }
        // The counts are saved before the slot is reset; without that, allocations() would fall
        // when meshes die.
        freedAllocations_ += g.vertices.allocations() + g.indices.allocations();
        free_.push_back(it->second);
        g = GpuMesh{};
        it = index_.erase(it);
    }
}

size_t MeshCache::allocations() const {
    size_t n = freedAllocations_;
    for (const auto& [mesh, slot] : index_)
        n += meshes_[size_t(slot)].vertices.allocations() + meshes_[size_t(slot)].indices.allocations();
    return n;
}

}  // namespace kw
