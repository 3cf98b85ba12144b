#pragma once
// A triangle mesh: positions, optional normals and colours, and one triangle index list per
// sub-mesh (three indices per triangle; cross(b - a, c - a) points out of the front face). Loaded
// from "keyway-mesh/1" JSON files or generated for the built-ins, all centred on the origin:
//   "builtin:cube"      1 m cube
//   "builtin:plane"     10 x 10 m in XZ, facing +Y
//   "builtin:sphere"    radius 0.5
//   "builtin:capsule"   radius 0.5, height 2 along Y (hemispheres centred at y = +-0.5)
//   "builtin:cylinder"  radius 0.5, height 2 along Y, capped
//   "builtin:cone"      base radius 0.5 at y = -0.5, apex at y = +0.5, capped
// Colours are per vertex (empty: white); a renderer multiplies them with its material colour.
//
//   {"format": "keyway-mesh/1", "vertices": [[x, y, z], ...], "triangles": [i, j, k, ...],
//    "normals": [[x, y, z], ...], "colors": [[r, g, b, a], ...]}
//
// Coordinates fit a float and colour components lie in 0..1; indices are below the vertex count.
// "normals" and "colors" are optional (normals are then averaged from the faces); "subMeshes":
// [[i, j, k, ...], ...] may stand in for "triangles".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

struct Bounds {
    vec3 min{0, 0, 0}, max{0, 0, 0};
    vec3 center() const { return (min + max) * 0.5f; }
    vec3 size() const { return max - min; }
};

struct Mesh {
    std::vector<vec3> vertices, normals;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> subMeshes;

    static constexpr const char* kAssetName = "mesh";
    // A built-in name or a file; nullptr with the reason in error.
    static std::shared_ptr<const Mesh> LoadAsset(const std::string& file, std::string& error);

    size_t triangleCount() const;
    size_t indexCount() const { return triangleCount() * 3; }
    // Face normals averaged per vertex (replaces normals).
    void RecalculateNormals();
    // The box around the vertices (all zero for an empty mesh).
    Bounds bounds() const;

    static Mesh Cube();
    static Mesh Plane();
    static Mesh Sphere(int segments = 24, int rings = 16);
    static Mesh Capsule(int segments = 24, int rings = 16);
    static Mesh Cylinder(int segments = 24);
    static Mesh Cone(int segments = 24);

    // One part of a merge: a mesh placed by a matrix (usually its object's local-to-world), in a
    // colour (usually the colour its renderer showed it in).
    struct Part {
        const Mesh* mesh = nullptr;  // skipped when null
        mat4 transform{1.0f};
        Color color;  // multiplies the part's vertex colours (white where it has none)
    };
    // The parts in one mesh: positions by each matrix, normals by its inverse transpose, triangles
    // turned where a matrix mirrors, so front faces stay front faces. With mergeSubMeshes every
    // triangle lands in one sub-mesh; otherwise each part's sub-mesh i joins sub-mesh i of the
    // result. The result has vertex colours when any part has them or a colour other than white.
    static Mesh Combine(const std::vector<Part>& parts, bool mergeSubMeshes = true);
};

}  // namespace kw
