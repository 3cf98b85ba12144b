#include "engine/core/Files.h"
#include "engine/core/Mesh.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Value.h"

namespace kw {

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (const auto& s : subMeshes) n += s.size() / 3;
    return n;
}

void Mesh::RecalculateNormals() {
    normals.assign(vertices.size(), vec3(0));
    for (const auto& s : subMeshes)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            uint32_t a = s[i], b = s[i + 1], c = s[i + 2];
            if (a >= vertices.size() || b >= vertices.size() || c >= vertices.size()) continue;
            vec3 n = glm::cross(vertices[b] - vertices[a], vertices[c] - vertices[a]);  // area weighted
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
    for (vec3& n : normals) {
        float len = glm::length(n);
        n = len > 1e-12f ? n / len : kUp;
    }
}

Mesh Mesh::Cube() {
    Mesh m;
    m.subMeshes.emplace_back();
    auto& tris = m.subMeshes.back();
    // One quad per face with its own normal, so the corners stay sharp.
    const vec3 axes[3] = {kRight, kUp, kForward};
    for (int axis = 0; axis < 3; ++axis)
        for (float sign : {1.0f, -1.0f}) {
            vec3 n = axes[axis] * sign;
            vec3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            if (sign < 0) std::swap(u, v);  // keep cross(u, v) along n
            uint32_t base = uint32_t(m.vertices.size());
            for (vec2 c : {vec2(-1, -1), vec2(1, -1), vec2(1, 1), vec2(-1, 1)}) {
                m.vertices.push_back(0.5f * (n + c.x * u + c.y * v));
                m.normals.push_back(n);
            }
            tris.insert(tris.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    return m;
}

Mesh Mesh::Plane() {
    Mesh m;
    m.subMeshes.emplace_back();
    auto& tris = m.subMeshes.back();
    constexpr int kCells = 10;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) {
            m.vertices.push_back(vec3(float(x) - kCells * 0.5f, 0, float(z) - kCells * 0.5f));
            m.normals.push_back(kUp);
        }
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            uint32_t a = uint32_t(z * (kCells + 1) + x), b = a + 1, c = a + kCells + 1, d = c + 1;
            // cross(c - a, b - a) is +Y: x runs along +X, z along +Z.
            tris.insert(tris.end(), {a, c, b, b, c, d});
        }
    return m;
}

Mesh Mesh::Sphere(int segments, int rings) {
    Mesh m;
    m.subMeshes.emplace_back();
    auto& tris = m.subMeshes.back();
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    for (int r = 0; r <= rings; ++r) {
        float polar = 3.14159265f * float(r) / float(rings);
        for (int s = 0; s <= segments; ++s) {
            float azimuth = 2.0f * 3.14159265f * float(s) / float(segments);
            vec3 n(std::sin(polar) * std::sin(azimuth), std::cos(polar), std::sin(polar) * std::cos(azimuth));
            m.vertices.push_back(0.5f * n);
            m.normals.push_back(n);
        }
    }
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            uint32_t a = uint32_t(r * (segments + 1) + s), b = a + 1, c = a + segments + 1, d = c + 1;
            // a and b share a ring, c and d lie below them; each pair of rings meets in two faces
            // (one of them collapses at a pole).
            if (r != 0) tris.insert(tris.end(), {a, c, b});
            if (r != rings - 1) tris.insert(tris.end(), {b, c, d});
        }
    return m;
}

namespace {

bool ReadVec(const Json& j, float* out, size_t n) {
    if (!j.is_array() || j.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
        if (!std::isfinite(out[i])) return false;
    }
    return true;
}

bool ReadIndices(const Json& j, size_t vertexCount, std::vector<uint32_t>& out, std::string& error, const std::string& key) {
    if (!j.is_array()) {
        error = "\"" + key + "\" must be a list of vertex indices";
        return false;
    }
    if (j.size() % 3 != 0) {
        error = "\"" + key + "\" holds " + std::to_string(j.size()) + " indices, not a multiple of 3";
        return false;
    }
    out.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number_integer() || j[i].get<int64_t>() < 0 || uint64_t(j[i].get<int64_t>()) >= vertexCount) {
            error = "\"" + key + "\"[" + std::to_string(i) + "] is not an index below the vertex count " +
                    std::to_string(vertexCount);
            return false;
        }
        out.push_back(uint32_t(j[i].get<int64_t>()));
    }
    return true;
}

bool ParseMesh(const Json& j, Mesh& m, std::string& error) {
    if (!j.is_object() || !j.contains("format") || j["format"] != "keyway-mesh/1") {
        error = "not a mesh file (\"format\" must be \"keyway-mesh/1\")";
        return false;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (it.key() != "format" && it.key() != "vertices" && it.key() != "triangles" && it.key() != "subMeshes" &&
            it.key() != "normals" && it.key() != "colors") {
            error = "unknown key \"" + it.key() + "\"";
            return false;
        }
    if (!j.contains("vertices") || !j["vertices"].is_array()) {
        error = "\"vertices\" must be a list of [x, y, z]";
        return false;
    }
    const Json& vs = j["vertices"];
    m.vertices.resize(vs.size());
    for (size_t i = 0; i < vs.size(); ++i)
        if (!ReadVec(vs[i], &m.vertices[i].x, 3)) {
            error = "\"vertices\"[" + std::to_string(i) + "] is not [x, y, z] of finite numbers";
            return false;
        }
    if (j.contains("triangles") == j.contains("subMeshes")) {
        error = "give either \"triangles\" or \"subMeshes\"";
        return false;
    }
    if (j.contains("triangles")) {
        m.subMeshes.emplace_back();
        if (!ReadIndices(j["triangles"], m.vertices.size(), m.subMeshes.back(), error, "triangles")) return false;
    } else {
        const Json& subs = j["subMeshes"];
        if (!subs.is_array()) {
            error = "\"subMeshes\" must be a list of index lists";
            return false;
        }
        m.subMeshes.resize(subs.size());
        for (size_t s = 0; s < subs.size(); ++s)
            if (!ReadIndices(subs[s], m.vertices.size(), m.subMeshes[s], error, "subMeshes[" + std::to_string(s) + "]"))
                return false;
    }
    if (j.contains("normals")) {
        const Json& ns = j["normals"];
        if (!ns.is_array() || ns.size() != m.vertices.size()) {
            error = "\"normals\" must hold one [x, y, z] per vertex";
            return false;
        }
        m.normals.resize(ns.size());
        for (size_t i = 0; i < ns.size(); ++i)
            if (!ReadVec(ns[i], &m.normals[i].x, 3)) {
                error = "\"normals\"[" + std::to_string(i) + "] is not [x, y, z] of finite numbers";
                return false;
            }
    } else {
        m.RecalculateNormals();
    }
    if (j.contains("colors")) {
        const Json& cs = j["colors"];
        if (!cs.is_array() || cs.size() != m.vertices.size()) {
            error = "\"colors\" must hold one [r, g, b, a] per vertex";
            return false;
        }
        m.colors.resize(cs.size());
        for (size_t i = 0; i < cs.size(); ++i)
            if (!ReadVec(cs[i], &m.colors[i].r, 4)) {
                error = "\"colors\"[" + std::to_string(i) + "] is not [r, g, b, a] of finite numbers";
                return false;
            }
    }
    return true;
}

}  // namespace

std::shared_ptr<const Mesh> Mesh::LoadAsset(const std::string& file, std::string& error) {
    if (file.starts_with("builtin:")) {
        std::string name = file.substr(8);
        if (name == "cube") return std::make_shared<const Mesh>(Cube());
        if (name == "plane") return std::make_shared<const Mesh>(Plane());
        if (name == "sphere") return std::make_shared<const Mesh>(Sphere());
        error = "no built-in mesh named \"" + name + "\" (there are cube, plane and sphere)";
        return nullptr;
    }
    auto parsed = ReadJsonFile(file, file, error);
    if (!parsed) return nullptr;
    const Json& j = *parsed;
    auto mesh = std::make_shared<Mesh>();
    if (!ParseMesh(j, *mesh, error)) {
        error = file + ": " + error;
        return nullptr;
    }
    return mesh;
}

}  // namespace kw
