#pragma once
// The renderer's GLSL sources, in the common subset of GLSL 3.30 core and GLSL ES 3.00 (the
// program builder puts the "#version" line in front). Vertex attribute locations are fixed here
// and shared with the code that fills the buffers.
namespace kw::shaders {

// Mesh vertices.
constexpr unsigned kPosition = 0, kNormal = 1, kColor = 2;
// Mesh instances: model matrix (4 columns), normal matrix (3 columns), colour, flags.
constexpr unsigned kModel = 3, kNormalMatrix = 7, kInstanceColor = 10, kFlags = 11;
// Particle instances: position and size, colour.
constexpr unsigned kParticleCenter = 0, kParticleColor = 1;
// Debug line vertices: position, colour.
constexpr unsigned kLinePosition = 0, kLineColor = 1;

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;

}  // namespace kw::shaders
