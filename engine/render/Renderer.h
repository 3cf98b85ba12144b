#pragma once
// Draws the world into the current GL context's default framebuffer (OpenGL 3.3 core).
//
// For now a frame is the main camera's clear colour over the whole drawable; with no main camera
// (the first enabled Camera on an active object tagged "MainCamera") the frame is a dark grey.
// The world's own coordinates (screen origin bottom-left) are OpenGL's too, so nothing flips here.
#include "engine/math/Math.h"

namespace kw {

class World;

class Renderer {
public:
    static constexpr Color kNoCameraColor{0.1f, 0.1f, 0.1f, 1.0f};

    explicit Renderer(World& world);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Clears to the clear colour and sets the viewport to drawableSize (pixels).
    void Draw(glm::ivec2 drawableSize);

    // The colour a frame of this world starts from.
    static Color ClearColor(const World& world);

private:
    void CreateResources();   // shaders and buffers, once a context is current
    void DestroyResources();

    World& world_;
};

}  // namespace kw
