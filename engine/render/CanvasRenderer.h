#pragma once
// Draws the world's screen-space canvases over the frame (OpenGL 3.3 core or ES 3.0).
//
// A frame has two steps, so tests and benchmarks can look at the first without a GL context:
// - Build (CPU only): lays the canvases out again for the current screen (after the frame's updates,
//   so moves made in Update and LateUpdate show, and a resized screen re-lays them out), then
//   walks the event system's graphics in drawing order (canvases by sortingOrder, then scene order;
//   within a canvas parents before children, later siblings on top) and fills one vertex and one
//   index list, reused from frame to frame. Consecutive quads that sample the same texture form
//   one batch.
// - Submit (GL): uploads both lists into buffers that only ever grow and draws each batch with one
//   call, blended over the frame, with no depth test.
// Draw does both.
//
// Vertices are in screen pixels of the input state's screen size (what the canvases are fitted
// to; 1920x1080 without one), origin bottom-left; the submit stretches that over the drawable.
//
// What is drawn:
// - Image: a plain rectangle of its shown colour (Graphic::displayedColor, so button tints show),
//   or a sprite: a PNG picture by content path, or "rendertexture:NAME", the render texture a
//   camera draws into (nothing shows until a camera has drawn it). Simple, Sliced and Filled
//   images as ImageType describes; preserveAspect for Simple and Filled.
// - Text: its string laid out by the font atlas (FontAtlas) in its rectangle, in its colour.
//   "builtin:sans" is DejaVu Sans; any other font is a content path of a TrueType file.
// - A UiLightBand (the shine effect) on an image's object: its band over the picture.
// A graphic on an object without a RectTransform fills the rectangle of the nearest element above
// it. World-space canvases are not drawn here.
//
// A sprite or font that cannot be read is reported once (naming the component, the field and the
// file); the image then shows as a plain rectangle, the text in the built-in face.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Math.h"

namespace kw {

class Content;
class Graphic;
class World;

struct CanvasVertex {
    vec2 position;  // screen pixels
    vec2 uv;
    uint32_t color;  // RGBA, 8 bits each, red in the lowest byte
    float shade;     // CanvasShade
};

// How the fragment shader turns the texture sample into a colour.
enum class CanvasShade : int {
    Textured = 0,  // colour x texture
    Masked = 1,    // colour, with alpha x the texture's alpha (light bands over a picture)
    Text = 2,      // colour, with alpha from the distance field of the font atlas
};

struct CanvasBatch {
    int texture = 0;  // CanvasRenderer texture slot
    uint32_t firstIndex = 0, indexCount = 0;
};

// Registers how `keyway --check` reads the files that images and texts name, as drawing reads
// them: pictures with ReadPicture, fonts with FontAtlas (RegisterRenderTypes calls it).
void RegisterCanvasFileDecoders();

class CanvasRenderer {
public:
    // Construction reads nothing; the built-in font is baked at the first Build that needs it.
    explicit CanvasRenderer(World& world);
    ~CanvasRenderer();
    CanvasRenderer(const CanvasRenderer&) = delete;
    CanvasRenderer& operator=(const CanvasRenderer&) = delete;

    // Build, then Submit into the bound framebuffer of drawableSize pixels. Needs a current context.
    void Draw(glm::ivec2 drawableSize);
    // The CPU step: layout and this frame's vertices, indices and batches.
    void Build();
    // The GL step for the last Build.
    void Submit(glm::ivec2 drawableSize);

    // Where sprite and font paths are found; by default the content of the world's scene manager.
    void SetContent(const Content* content) { content_ = content; }

    // ---- the last Build
    const std::vector<CanvasVertex>& vertices() const { return vertices_; }
    const std::vector<uint32_t>& indices() const { return indices_; }
    const std::vector<CanvasBatch>& batches() const { return batches_; }
    vec2 screenSize() const { return screen_; }
    // What a texture slot shows: "font:PATH", "sprite:PATH" or "rendertexture:NAME".
    const std::string& TextureName(int slot) const;
    // The vertices a graphic added in the last Build; false when it added none.
    bool VerticesOf(const Graphic& graphic, uint32_t& first, uint32_t& count) const;

    struct Stats {
        int graphics = 0;  // graphics that added vertices
        int quads = 0;     // quads and band pieces
        int batches = 0;
        int drawCalls = 0;             // of the last Submit
        size_t bufferAllocations = 0;  // GL buffer (re)allocations so far
    };
    const Stats& stats() const { return stats_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    World& world_;
    const Content* content_ = nullptr;
    std::vector<CanvasVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<CanvasBatch> batches_;
    vec2 screen_{1920, 1080};
    Stats stats_;
};

// Packs a colour (components clamped to 0..1) as CanvasVertex::color.
uint32_t PackColor(Color c);
Color UnpackColor(uint32_t packed);

}  // namespace kw
