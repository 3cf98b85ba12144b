#pragma once
// A triangle mesh: positions, optional normals and colours, and one triangle index list per
// sub-mesh (three indices per triangle; cross(b - a, c - a) points out of the front face). Loaded
// from "keyway-mesh/1" JSON files or generated for the built-ins "builtin:cube" (1 m, centred),
// "builtin:plane" (10 x 10 m in XZ, facing +Y) and "builtin:sphere" (radius 0.5).
//
//   {"format": "keyway-mesh/1", "vertices": [[x, y, z], ...], "triangles": [i, j, k, ...],
//    "normals": [[x, y, z], ...], "colors": [[r, g, b, a], ...]}
//
// "normals" and "colors" are optional (normals are then averaged from the faces); "subMeshes":
// [[i, j, k, ...], ...] may stand in for "triangles".
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

struct Mesh {
    std::vector<vec3> vertices, normals;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> subMeshes;

    static constexpr const char* kAssetName = "mesh";
    // A built-in name or a file; nullptr with the reason in error.
    static std::shared_ptr<const Mesh> LoadAsset(const std::string& file, std::string& error);

    size_t triangleCount() const;
    // Face normals averaged per vertex (replaces normals).
    void RecalculateNormals();

    static Mesh Cube();
    static Mesh Plane();
    static Mesh Sphere(int segments = 24, int rings = 16);
};

}  // namespace kw
