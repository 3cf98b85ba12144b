#pragma once
// Draws the world into the current GL context (OpenGL 3.3 core, or ES 3.0).
//
// A frame:
//   1. the shadow map of the directional light (DirectionalLight::Main, when it has shadows), fitted
//      around the main camera's view up to RenderSettings.shadowDistance;
//   2. every enabled camera with a targetTexture, lowest depth first, into its render texture;
//   3. the main camera (the first enabled Camera on an active object tagged "MainCamera") on the
//      screen: the sky gradient or its clear colour, the opaque meshes, the particles, then the
//      world's debug lines (DebugLines); with no main camera the screen is kNoCameraColor;
//   4. the canvases over everything.
// Each view draws the MeshRenderers of the layers in its camera's cullingMask that touch its view:
// meshes are lit by the light (Lambert) and the ambient colour, shadowed, and fogged, and drawn
// instanced, one draw call per mesh. Particle systems are camera-facing round sprites, sorted back
// to front and blended, one draw call per system.
//
// The world's space is left-handed; the cameras' projection matrices carry it into OpenGL's clip
// space, so meshes keep their winding (front faces are clockwise on the screen) and nothing else
// converts. Screen and render-texture pixels have their origin bottom-left.
//
// The renderer changes nothing in the world: a headless run, which draws nothing, plays the same.
// While it lives it is the world's Renderer service, so the canvas can show render textures.
#include <memory>
#include <string>

#include "engine/math/Math.h"

namespace kw {

class World;

class Renderer {
public:
    static constexpr Color kNoCameraColor{0.1f, 0.1f, 0.1f, 1.0f};
    static constexpr int kShadowMapSize = 2048;

    // Needs a current GL context. A shader that does not build is logged; the frame is then only
    // the clear colour.
    explicit Renderer(World& world);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws a frame into the default framebuffer of drawableSize pixels.
    void Draw(glm::ivec2 drawableSize);

    // The colour a frame of this world starts from (without a sky).
    static Color ClearColor(const World& world);

    // The GL texture of the render texture of that name (RGBA8, origin bottom-left), 0 when no
    // camera has drawn into it.
    unsigned RenderTextureId(const std::string& name) const;

    // What the last frame did.
    struct Stats {
        int drawCalls = 0;
        int meshInstances = 0;  // in every view
        int shadowCasters = 0;
        int particles = 0;
        int views = 0;
        size_t bufferAllocations = 0;  // GL buffer (re)allocations so far
        // CPU time of the calling thread inside the mesh and particle draw calls: a software
        // driver shades vertices there, which a GPU does on its own.
        double drawCallSeconds = 0;
    };
    const Stats& stats() const;
    bool ready() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World& world_;
};

}  // namespace kw
