/*
 * Generates, merges and loads triangle meshes held as parallel per-vertex arrays with one index
 * list per sub-mesh. The generators note the vertex count before appending, and offset their
 * indices by it, so pieces of a shape can be added one after another. Triangles a, b, c wind so
 * that cross(b - a, c - a) points out of the surface, which recalculated normals rely on. Loading
 * picks a generator by built-in name or checks and parses a JSON file; a failure gives a null
 * pointer and a reason.
 */
#include "engine/core/Mesh.h"

#include "engine/core/Files.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/JsonNumbers.h"
#include "engine/core/Value.h"

namespace kw {

size_t Mesh::triangleCount() const {
    size_t n = 0;
    // Integer division leaves out an incomplete triple at the end of a list.
    for (const auto& s : subMeshes) n += s.size() / 3;
    return n;
}

// Sums the face normals at each vertex, then normalises. Vertices shared by faces come out smooth,
// while duplicated ones keep a hard edge. Positions (0,0,0), (0,0,1), (1,0,0) in that order give
// +Y.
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
        // A vertex in no triangle, or in collapsed ones alone, has a sum near zero; dividing by
        // its length would give NaN.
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
                // Each corner is half of n plus or minus u and v, so the cube has side 1 about the
                // origin. Six faces of four corners make 24 vertices.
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
    // Ten cells of size 1 need 11 vertices a side: 121 in all, spanning -5 to 5 on x and z.
    constexpr int kCells = 10;
    for (int z = 0; z <= kCells; ++z)
        for (int x = 0; x <= kCells; ++x) {
            m.vertices.push_back(vec3(float(x) - kCells * 0.5f, 0, float(z) - kCells * 0.5f));
            m.normals.push_back(kUp);
        }
    for (int z = 0; z < kCells; ++z)
        for (int x = 0; x < kCells; ++x) {
            // A row holds 11 vertices, so the cell at x 0, z 1 has a = 11, b = 12, c = 22 and d =
            // 23.
            uint32_t a = uint32_t(z * (kCells + 1) + x), b = a + 1, c = a + kCells + 1, d = c + 1;
            // cross(c - a, b - a) is +Y: x runs along +X, z along +Z.
            tris.insert(tris.end(), {a, c, b, b, c, d});
        }
    return m;
}

namespace {

constexpr float kPi = 3.14159265358979f;

// Unit direction in the ground plane, starting at +Z for s = 0 and turning towards +X. The
// triangle winding of the round shapes depends on this direction of turn.
vec3 Radial(int s, int segments) {
    float azimuth = 2.0f * kPi * float(s) / float(segments);
    return vec3(std::sin(azimuth), 0, std::cos(azimuth));
}

// A body of revolution about Y made of rings from the top pole to the bottom pole: ring i lies at
// polar angle polar[i] on a sphere of radius 0.5 moved up by lift[i] (a capsule splits its sphere
// at the equator and lifts the halves apart). Normals are the sphere's.
void AddRoundBody(Mesh& m, int segments, const std::vector<float>& polar, const std::vector<float>& lift) {
    auto& tris = m.subMeshes.back();
    const uint32_t base = uint32_t(m.vertices.size());
    const int rings = int(polar.size());
    // Each ring repeats its first position at s = segments, so a ring takes segments + 1 vertices
    // and the last face needs no wrap-around index.
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s <= segments; ++s) {
            vec3 n = Radial(s, segments) * std::sin(polar[r]) + kUp * std::cos(polar[r]);
            m.vertices.push_back(0.5f * n + kUp * lift[r]);
            m.normals.push_back(n);
        }
    for (int r = 0; r + 1 < rings; ++r)
        for (int s = 0; s < segments; ++s) {
            // The stride is segments + 1: with 4 segments, r = 1 and s = 2 give a = base + 7, b =
            // base + 8, c = base + 12 and d = base + 13.
            uint32_t a = base + uint32_t(r * (segments + 1) + s), b = a + 1, c = a + segments + 1, d = c + 1;
            // a and b share a ring, c and d lie below them; the face that would collapse into a pole
            // is left out.
            if (r != 0) tris.insert(tris.end(), {a, c, b});
            if (r + 2 != rings) tris.insert(tris.end(), {b, c, d});
        }
}

// A flat disc of radius 0.5 at height y facing +Y (up) or -Y.
void AddDisc(Mesh& m, int segments, float y, bool up) {
    auto& tris = m.subMeshes.back();
    const vec3 n = up ? kUp : -kUp;
    // The disc gets its own centre and rim vertices instead of sharing the side's, so its flat
    // normal leaves a sharp edge.
    const uint32_t centre = uint32_t(m.vertices.size());
    m.vertices.push_back(vec3(0, y, 0));
    m.normals.push_back(n);
    for (int s = 0; s <= segments; ++s) {
        m.vertices.push_back(Radial(s, segments) * 0.5f + kUp * y);
        m.normals.push_back(n);
    }
    for (int s = 0; s < segments; ++s) {
        // Centre, p, q faces +Y because the rim turns from +Z towards +X; the downward disc swaps
        // p and q to face -Y.
        uint32_t p = centre + 1 + uint32_t(s), q = p + 1;
        if (up)
            tris.insert(tris.end(), {centre, p, q});
        else
            tris.insert(tris.end(), {centre, q, p});
    }
}

// A mesh with one empty sub-mesh, for the generators to fill.
Mesh OnePart() {
    Mesh m;
    m.subMeshes.emplace_back();
    return m;
}

}  // namespace

Mesh Mesh::Sphere(int segments, int rings) {
    Mesh m = OnePart();
    // Fewer than 3 segments enclose no volume, and 2 rings are the least that put a ring between
    // the poles. With 4 segments and 2 rings the result has 8 triangles.
    segments = std::max(3, segments);
    rings = std::max(2, rings);
    std::vector<float> polar, lift;
    for (int r = 0; r <= rings; ++r) {
        polar.push_back(kPi * float(r) / float(rings));
        lift.push_back(0);
    }
    AddRoundBody(m, segments, polar, lift);
    return m;
}

Mesh Mesh::Capsule(int segments, int rings) {
    Mesh m = OnePart();
    segments = std::max(3, segments);
    rings = std::max(2, rings + (rings & 1));  // an even count puts a ring on the equator
    std::vector<float> polar, lift;
    // Six rings give entries 0 to 3 lifted by 0.5 and 3 to 6 lowered by 0.5, eight in all. The
    // poles end at y = 1 and y = -1, so the capsule is 2 high with radius 0.5.
    for (int r = 0; r <= rings / 2; ++r) {
        polar.push_back(kPi * float(r) / float(rings));
        lift.push_back(0.5f);
    }
    for (int r = rings / 2; r <= rings; ++r) {  // the equator twice: the band between is the side
        polar.push_back(kPi * float(r) / float(rings));
        lift.push_back(-0.5f);
    }
    AddRoundBody(m, segments, polar, lift);
    return m;
}

Mesh Mesh::Cylinder(int segments) {
    Mesh m = OnePart();
    auto& tris = m.subMeshes.back();
    segments = std::max(3, segments);
    // The whole top ring comes before the bottom one, which places c exactly below a at an offset
    // of segments + 1. Height is 2, radius 0.5.
    for (float y : {1.0f, -1.0f})
        for (int s = 0; s <= segments; ++s) {
            vec3 n = Radial(s, segments);
            m.vertices.push_back(n * 0.5f + kUp * y);
            m.normals.push_back(n);
        }
    for (int s = 0; s < segments; ++s) {
        uint32_t a = uint32_t(s), b = a + 1, c = a + uint32_t(segments) + 1, d = c + 1;
        tris.insert(tris.end(), {a, c, b, b, c, d});
    }
    AddDisc(m, segments, 1.0f, true);
    AddDisc(m, segments, -1.0f, false);
    return m;
}

Mesh Mesh::Cone(int segments) {
    Mesh m = OnePart();
    auto& tris = m.subMeshes.back();
    segments = std::max(3, segments);
    // The side leans back by its slope: height 1 over radius 0.5.
    auto sideNormal = [](vec3 radial) { return glm::normalize(radial + kUp * 0.5f); };
    for (int s = 0; s < segments; ++s) {
        // One apex vertex per face, with the normal of the face's middle, so the tip shades smoothly.
        float mid = 2.0f * kPi * (float(s) + 0.5f) / float(segments);
        // Each face owns three vertices. Neighbours repeat the rim position with the same normal,
        // so the side still shades smoothly around.
        uint32_t apex = uint32_t(m.vertices.size());
        m.vertices.push_back(vec3(0, 0.5f, 0));
        m.normals.push_back(sideNormal(vec3(std::sin(mid), 0, std::cos(mid))));
        for (int k : {s, s + 1}) {
            vec3 radial = Radial(k, segments);
            m.vertices.push_back(radial * 0.5f - kUp * 0.5f);
            m.normals.push_back(sideNormal(radial));
        }
        tris.insert(tris.end(), {apex, apex + 1, apex + 2});
    }
    AddDisc(m, segments, -0.5f, false);
    return m;
}

Bounds Mesh::bounds() const {
    if (vertices.empty()) return {};
    // Starts from a real vertex, since starting from zero would stretch the box to the origin for
    // a mesh that lies away from it.
    Bounds b{vertices[0], vertices[0]};
    for (const vec3& v : vertices) {
        b.min = glm::min(b.min, v);
        b.max = glm::max(b.max, v);
    }
    return b;
}

// Works in two passes: the first sizes the output and decides whether it needs colours, the second
// appends each part in its placed position. Both must skip the same null meshes. Without merging,
// sub-mesh s of every part lands in output sub-mesh s, so parts with 1 and 3 sub-meshes give 3.
Mesh Mesh::Combine(const std::vector<Part>& parts, bool mergeSubMeshes) {
    Mesh out;
    size_t vertexTotal = 0;
    bool anyColors = false;
    size_t subCount = mergeSubMeshes ? 1 : 0;
    for (const Part& p : parts) {
        if (!p.mesh) continue;
        vertexTotal += p.mesh->vertices.size();
        // One coloured or tinted part is enough to give every vertex a colour, because colors has
        // to stay parallel to vertices.
        anyColors = anyColors || !p.mesh->colors.empty() || p.color != Color{};
        if (!mergeSubMeshes) subCount = std::max(subCount, p.mesh->subMeshes.size());
    }
    out.vertices.reserve(vertexTotal);
    out.normals.reserve(vertexTotal);
    if (anyColors) out.colors.reserve(vertexTotal);
    out.subMeshes.resize(subCount);
    for (const Part& p : parts) {
        if (!p.mesh) continue;
        const Mesh& m = *p.mesh;
        // Taken before this part's vertices go in: after a first part of 4 vertices, index 2 of
        // the second becomes 6.
        const uint32_t base = uint32_t(out.vertices.size());
        const glm::mat3 linear(p.transform);
        // The inverse transpose keeps normals perpendicular under uneven scale. Scaling x by 2
        // turns the tangent (1,-1,0) into (2,-1,0) and the normal (1,1,0) into (0.5,1,0), whose
        // dot product is still 0.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(linear));
        // A negative determinant means the transform mirrors, which reverses the winding; the
        // index loop swaps two corners of each triangle to turn it back.
        const bool mirrored = glm::determinant(linear) < 0;
        const bool hasNormals = m.normals.size() == m.vertices.size();
        for (size_t i = 0; i < m.vertices.size(); ++i) {
            out.vertices.push_back(vec3(p.transform * vec4(m.vertices[i], 1.0f)));
            vec3 n = hasNormals ? normalMatrix * m.normals[i] : kUp;
            float len = glm::length(n);
            out.normals.push_back(len > 1e-12f ? n / len : kUp);
            if (anyColors) {
                // Vertices beyond the part's colour list take the default colour, then the part's
                // tint multiplies it: 0.5 under a tint of 0.5 becomes 0.25.
                const Color c = i < m.colors.size() ? m.colors[i] : Color{};
                out.colors.push_back({c.r * p.color.r, c.g * p.color.g, c.b * p.color.b, c.a * p.color.a});
            }
        }
        for (size_t s = 0; s < m.subMeshes.size(); ++s) {
            auto& dst = out.subMeshes[mergeSubMeshes ? 0 : s];
            const auto& src = m.subMeshes[s];
            for (size_t i = 0; i + 2 < src.size(); i += 3) {
                if (mirrored)
                    dst.insert(dst.end(), {base + src[i], base + src[i + 2], base + src[i + 1]});
                else
                    dst.insert(dst.end(), {base + src[i], base + src[i + 1], base + src[i + 2]});
            }
        }
        if (!hasNormals && !m.vertices.empty()) {
            // A part without normals gets face normals from its placed triangles.
            Mesh placed;
            placed.vertices.assign(out.vertices.begin() + base, out.vertices.end());
            for (const auto& src : m.subMeshes) placed.subMeshes.push_back(src);
            placed.RecalculateNormals();
            std::copy(placed.normals.begin(), placed.normals.end(), out.normals.begin() + base);
        }
    }
    return out;
}

namespace {

// Names the spot for messages, such as "vertices"[3].
std::string Element(const char* key, size_t i) { return "\"" + std::string(key) + "\"[" + std::to_string(i) + "]"; }

// Element i of "vertices" or "normals"; false with the reason in error.
bool ReadVector(const Json& j, const char* key, size_t i, vec3& out, std::string& error) {
    // Writes three floats starting at out.x, relying on x, y and z lying next to each other in a
    // vec3.
    switch (detail::ReadNumbers(j, &out.x, 3)) {
        case detail::NumbersRead::Read: return true;
        case detail::NumbersRead::WrongShape: error = Element(key, i) + " is not [x, y, z]"; break;
        case detail::NumbersRead::OutOfRange:
            error = Element(key, i) + ": " + j.dump() + " has a number out of range for a float";
            break;
    }
    return false;
}

// Element i of "colors"; false with the reason in error.
bool ReadVertexColor(const Json& j, size_t i, Color& out, std::string& error) {
    switch (detail::ReadColor(j, out)) {
        case detail::NumbersRead::Read: return true;
        case detail::NumbersRead::WrongShape: error = Element("colors", i) + " is not [r, g, b, a]"; break;
        case detail::NumbersRead::OutOfRange:
            error = Element("colors", i) + ": colour components are 0 to 1, got " + j.dump();
            break;
    }
    return false;
}

// Appends one checked index list to out. vertexCount must be final, so the vertices are read
// first. On failure out may hold the indices before the bad one.
bool ReadIndices(const Json& j, size_t vertexCount, std::vector<uint32_t>& out, std::string& error,
                 const std::string& key) {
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
        // The order matters: the range test comes before the conversion, as 4294967296 would wrap
        // to 0 as a uint32_t and pass for a valid index.
        if (!j[i].is_number_integer() || !detail::FitsInteger<uint32_t>(j[i]) || j[i].get<uint32_t>() >= vertexCount) {
            error = "\"" + key + "\"[" + std::to_string(i) + "] is not an index below the vertex count " +
                    std::to_string(vertexCount);
            return false;
        }
        out.push_back(j[i].get<uint32_t>());
    }
    return true;
}

// Fills m step by step and stops at the first error, leaving it partly filled, so the caller must
// drop it on false. Vertices come first because indices, normals and colours are checked against
// their count.
bool ParseMesh(const Json& j, Mesh& m, std::string& error) {
    if (!j.is_object() || !j.contains("format") || j["format"] != "keyway-mesh/1") {
        error = "not a mesh file (\"format\" must be \"keyway-mesh/1\")";
        return false;
    }
    // Refusing unknown keys means a misspelt optional one, such as "normal", is reported instead
    // of silently ignored.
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
        if (!ReadVector(vs[i], "vertices", i, m.vertices[i], error)) return false;
    // Equal answers mean both keys are there or neither is, and each case is an error.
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
            if (!ReadVector(ns[i], "normals", i, m.normals[i], error)) return false;
    } else {
        // Needs the sub-meshes already read, since the normals come from their triangles.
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
            if (!ReadVertexColor(cs[i], i, m.colors[i], error)) return false;
    }
    return true;
}

}  // namespace

// Each call builds or parses a new mesh; nothing is cached here, so callers that want to share one
// must keep the pointer.
std::shared_ptr<const Mesh> Mesh::LoadAsset(const std::string& file, std::string& error) {
    if (file.starts_with("builtin:")) {
        // Eight is the length of "builtin:".
        std::string name = file.substr(8);
        if (name == "cube") return std::make_shared<const Mesh>(Cube());
        if (name == "plane") return std::make_shared<const Mesh>(Plane());
        if (name == "sphere") return std::make_shared<const Mesh>(Sphere());
        if (name == "capsule") return std::make_shared<const Mesh>(Capsule());
        if (name == "cylinder") return std::make_shared<const Mesh>(Cylinder());
        if (name == "cone") return std::make_shared<const Mesh>(Cone());
        error = "no built-in mesh named \"" + name + "\" (there are cube, plane, sphere, capsule, cylinder and cone)";
        return nullptr;
    }
    // The file name doubles as display name, so an error from here already starts with it, while
    // ParseMesh's reason gets it added below.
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
