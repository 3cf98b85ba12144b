// The renderer in this process, drawing worlds built in code into an offscreen window (each test
// runs in a child copy of the test program; RenderTestSupport.h). Colours are checked where the
// light leaves them exact: full ambient light and no directional light show a surface's colour.
#include <gtest/gtest.h>

#include <SDL.h>
#include <epoxy/gl.h>

#include "engine/core/World.h"
#include "engine/render/DebugLines.h"
#include "engine/render/GlResources.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Camera.h"
#include "tests/render/RenderTestSupport.h"

namespace kw {
namespace {

using namespace rendertest;

// A failed load is recorded and null is returned, because GoogleTest's fatal assertions can't be
// used in a function that returns a value.
std::shared_ptr<const Mesh> Builtin(const char* name) {
    std::string error;
    auto m = Mesh::LoadAsset(std::string("builtin:") + name, error);
    EXPECT_TRUE(m) << error;
    return m;
}

// Only a main camera gets the MainCamera tag and so draws the screen; the others are given a
// target texture by their test. Angles are in degrees: 90 about x looks straight down. Callers
// keep the reference to project points with ScreenOf.
Camera& AddCamera(World& world, vec3 position, vec3 euler, bool main = true) {
    Object& o = world.CreateObject(main ? "Eye" : "Extra");
    if (main) o.SetTag("MainCamera");
    o.transform().SetPosition(position);
    o.transform().SetEulerAngles(euler);
    return o.AddComponent<Camera>();
}

// A scene lit by ambient light only, so every surface shows exactly its colour.
void FlatLight(World& world) {
    // The fog and OpenGL ES tests fetch this component again with FindFirst to switch on fog or
    // sky.
    world.CreateObject("Settings").AddComponent<RenderSettings>().ambientColor = Color{1, 1, 1, 1};
}

// The mesh sits in a MeshHolder and the colour in the MeshRenderer beside it. The holder gets the
// caller's shared pointer, not a copy of the mesh, so objects made from one pointer share one
// mesh; the draw call counts below depend on that.
MeshRenderer& AddMesh(World& world, const std::shared_ptr<const Mesh>& mesh, vec3 position, Color color,
                      vec3 scale = vec3(1), const char* name = "Thing") {
    Object& o = world.CreateObject(name);
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    o.AddComponent<MeshHolder>().mesh = Asset<Mesh>(mesh, "builtin");
    auto& r = o.AddComponent<MeshRenderer>();
    r.color = color;
    return r;
}

// Draws one frame and reads it back at once, so renderer.stats() afterwards describes the frame in
// the returned image. The image has its top row first: use AtScreen, not At, with points from
// ScreenOf.
Image Frame(Renderer& renderer, GlWindow& window) {
    renderer.Draw(window.size());
    return FromPixels(ReadFramePixels(window.size()));
}

// A screen point of a world point (pixels, origin bottom-left).
glm::ivec2 ScreenOf(const Camera& camera, vec3 world, glm::ivec2 size) {
    const vec3 s = camera.WorldToScreenPoint(world, vec2(size));
    return glm::ivec2(int(s.x), int(s.y));
}

KW_GL_TEST(RenderGl, SurfacesShowColourPropertyVertexColoursAndFog) {
    World world;
    FlatLight(world);
    Camera& eye = AddCamera(world, vec3(0, 0, -10), vec3(0));
    eye.clearColor = Color{0, 0, 0, 1};
    auto material = std::make_shared<Material>();
    material->color = Color{1, 0, 0, 1};
    const auto cube = Builtin("cube");
    MeshRenderer& plain = AddMesh(world, cube, vec3(-2, 1, 0), Color{});
    MeshRenderer& tinted = AddMesh(world, cube, vec3(2, 1, 0), Color{});
    for (MeshRenderer* r : {&plain, &tinted}) r->material = Asset<Material>(material, "materials/red.json");
    // Both cubes share one red material. The override must turn this cube green and leave the
    // other red, so it can't be written into the material.
    tinted.SetColor("_ColorProp", Color{0, 1, 0, 1});

    Mesh painted = Mesh::Cube();
    // One colour per vertex. Blue (0, 0, 1) times the renderer's (1, 1, 0.5) is (0, 0, 0.5), which
    // is 127.5 of 255 and is checked as 128.
    painted.colors.assign(painted.vertices.size(), Color{0, 0, 1, 1});
    MeshRenderer& vertexColoured =
        AddMesh(world, std::make_shared<Mesh>(painted), vec3(-2, -1.5f, 0), Color{1, 1, 0.5f, 1});

    const glm::ivec2 size = window.size();
    Renderer renderer(world);
    Image image = Frame(renderer, window);
    // Captures image by reference, so after the second Frame the same helper reads the fogged
    // picture.
    auto at = [&](vec3 p) {
        glm::ivec2 s = ScreenOf(eye, p, size);
        return image.AtScreen(s.x, s.y);
    };
    // The points lie on the faces at z = -0.5, the side toward the camera at z = -10. Projecting a
    // cube's centre instead would land elsewhere on the face for cubes off the view axis.
    EXPECT_TRUE(NearColour(at(vec3(-2, 1, -0.5f)), 255, 0, 0)) << "the shared material";
    EXPECT_TRUE(NearColour(at(vec3(2, 1, -0.5f)), 0, 255, 0)) << "_ColorProp on one renderer";
    EXPECT_TRUE(NearColour(at(vec3(-2, -1.5f, -0.5f)), 0, 0, 128)) << "vertex colour times renderer colour";
    EXPECT_TRUE(NearColour(image.AtScreen(2, 2), 0, 0, 0)) << "the clear colour";

    // Linear fog from fogStart to fogEnd metres: the fog colour takes over with distance.
    RenderSettings* settings = world.FindFirst<RenderSettings>();
    settings->fog = true;
    settings->fogColor = Color{0, 0, 1, 1};
    settings->fogStart = 4;
    settings->fogEnd = 24;
    // Puts the near face at z = 29.5, at least 39.5 m from the camera and so well past fogEnd at
    // 24.
    tinted.transform().SetPosition(vec3(3, 1, 30));
    vertexColoured.SetEnabled(false);
    image = Frame(renderer, window);
    const vec3 face(-2, 1, -0.5f);
    // The share of surface colour left by the fog, using the straight-line distance to the eye.
    // The offset (-2, 1, 9.5) is about 9.76 m long, so keep is (24 - 9.76) / 20 = 0.712, giving
    // about 182 red and 73 blue.
    const float keep = (24 - glm::distance(face, eye.transform().position())) / 20;
    EXPECT_TRUE(NearColour(at(face), int(std::lround(255 * keep)), 0, int(std::lround(255 * (1 - keep))), 3)) << keep;
    EXPECT_TRUE(NearColour(at(vec3(3, 1, 29.5f)), 0, 0, 255)) << "past the fog's end";
    EXPECT_EQ(renderer.stats().meshInstances, 2);  // the disabled renderer is not drawn
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    world.Destroy(tinted.object());  // gone at the end of the frame: not drawn in it
    Frame(renderer, window);
    // Only the plain cube is left: the vertex coloured one is still disabled and the tinted one
    // was just destroyed.
    EXPECT_EQ(renderer.stats().meshInstances, 1);
}

// Debug lines show their colour over the scene, also where a surface is nearer, and are drawn
// only while the world has some.
KW_GL_TEST(RenderGl, DebugLinesShowOverTheScene) {
    World world;
    FlatLight(world);
    Camera& eye = AddCamera(world, vec3(0, 0, -10), vec3(0));
    eye.clearColor = Color{0, 0, 0, 1};
    // Scaled by 3, the cube reaches from z = -1.5 to 1.5, so lines at z = 4 are behind it as seen
    // from z = -10 and a depth test would hide them.
    AddMesh(world, Builtin("cube"), vec3(0, 0, 0), Color{1, 0, 0, 1}, vec3(3));
    Renderer renderer(world);
    const glm::ivec2 centre = ScreenOf(eye, vec3(0, 0, 0), window.size());
    EXPECT_TRUE(NearColour(Frame(renderer, window).AtScreen(centre.x, centre.y), 255, 0, 0));
    {
        DebugLines lines(world);
        // A band of lines behind the cube, thick enough to cover its centre pixel.
        for (int i = -20; i <= 20; ++i)
            lines.Line(vec3(-1, float(i) * 0.005f, 4), vec3(1, float(i) * 0.005f, 4), Color{0, 1, 0, 1});
        EXPECT_TRUE(NearColour(Frame(renderer, window).AtScreen(centre.x, centre.y), 0, 255, 0));
        lines.Clear();
        EXPECT_TRUE(NearColour(Frame(renderer, window).AtScreen(centre.x, centre.y), 255, 0, 0));
    }
    EXPECT_TRUE(NearColour(Frame(renderer, window).AtScreen(centre.x, centre.y), 255, 0, 0));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A cube whose face toward -Z is red and the rest blue, seen from -Z: a wrongly culled cube shows
// its blue far face from the inside.
KW_GL_TEST(RenderGl, MirroredObjectsKeepTheirFrontFaces) {
    World world;
    FlatLight(world);
    Camera& eye = AddCamera(world, vec3(0, 0, -10), vec3(0));
    eye.clearColor = Color{0, 0, 0, 1};
    Mesh cube = Mesh::Cube();
    // Picks the face by its normal, which needs vertices that are not shared between faces.
    // Pushing one colour per vertex also needs a cube that starts without colours, or the two
    // lists would differ in length.
    for (size_t i = 0; i < cube.vertices.size(); ++i)
        cube.colors.push_back(cube.normals[i].z < -0.5f ? Color{1, 0, 0, 1} : Color{0, 0, 1, 1});
    auto mesh = std::make_shared<Mesh>(cube);
    // A negative scale on one axis reverses the winding of the triangles, and on two axes the
    // reversals cancel: the products of the scales are 1, -1, -1 and 1. No case mirrors z, so the
    // red face stays toward the camera.
    const vec3 scales[] = {vec3(1), vec3(-1, 1, 1), vec3(1, -1, 1), vec3(-1, -1, 1)};
    // The cubes stand at x = -3.75, -1.25, 1.25 and 3.75. They share one mesh, so mirrored and
    // unmirrored instances of it appear in the same frame.
    for (int i = 0; i < 4; ++i) AddMesh(world, mesh, vec3(float(i) * 2.5f - 3.75f, 0, 0), Color{}, scales[i]);
    Renderer renderer(world);
    const Image image = Frame(renderer, window);
    for (int i = 0; i < 4; ++i) {
        const glm::ivec2 p = ScreenOf(eye, vec3(float(i) * 2.5f - 3.75f, 0, -0.5f), window.size());
        EXPECT_TRUE(NearColour(image.AtScreen(p.x, p.y), 255, 0, 0)) << "scale " << scales[i].x << ", " << scales[i].y;
    }
}

// Counts draw calls for a hundred cubes sharing a mesh plus one strip, then rewrites the strip's
// vertices for twelve frames and checks that the buffer allocations stop growing.
KW_GL_TEST(RenderGl, SharedMeshesDrawAsOneCallAndEditedVerticesReuseTheirBuffers) {
    World world;
    FlatLight(world);
    Camera& eye = AddCamera(world, vec3(0, 10, -20), vec3(30, 0, 0));
    eye.clearColor = Color{0, 0, 0, 1};
    const auto cube = Builtin("cube");
    for (int i = 0; i < 100; ++i)
        AddMesh(world, cube, vec3(float(i % 10) - 4.5f, 0, float(i / 10)), Color{1, 1, 1, 1}, vec3(0.5f));
    // A flexing strip: its own copy of a plane, rewritten every frame.
    MeshRenderer& strip =
        AddMesh(world, Builtin("plane"), vec3(0, 0, -6), Color{1, 0, 1, 1}, vec3(0.3f, 1, 0.1f), "Strip");
    // The light is there for the shadow pass, which the caster and draw call counts below include.
    world.CreateObject("Sun").AddComponent<DirectionalLight>().transform().SetEulerAngles(vec3(50, 30, 0));

    Renderer renderer(world);
    // 100 cubes and the strip make 101 instances, but only two different meshes.
    Frame(renderer, window);
    EXPECT_EQ(renderer.stats().meshInstances, 101);
    EXPECT_EQ(renderer.stats().shadowCasters, 101);
    // Two meshes: one instanced call each in the shadow pass and in the view.
    EXPECT_EQ(renderer.stats().drawCalls, 4);

    MeshHolder& holder = *strip.holder();
    const glm::ivec2 size = window.size();
    // The place the strip reaches in the last frame of the loop, 2 m above its start. It is tested
    // before the loop as well, so the final check can't pass on something that was there already.
    const glm::ivec2 probe = ScreenOf(eye, vec3(0, 2, -6), size);
    Image image = Frame(renderer, window);
    // With a tolerance as wide as 60, even a rough magenta counts as the strip being there too
    // early.
    EXPECT_FALSE(NearColour(image.AtScreen(probe.x, probe.y), 255, 0, 255, 60)) << "nothing there yet";
    size_t allocations = 0;
    for (int frame = 0; frame < 12; ++frame) {
        Mesh& m = holder.EditMesh();
        // Runs from 2 / 12, about 0.17, in the first frame to 2.0 in the last. The strip's y scale
        // is 1, so mesh units are metres here.
        const float rise = 2.0f * float(frame + 1) / 12.0f;  // up to 2 m
        const Mesh flat = Mesh::Plane();
        // Starts from an unedited plane in each frame; adding the rise to the vertices already
        // moved would pile the steps up. The copy must keep the plane's vertex count and order for
        // the indices to match.
        for (size_t i = 0; i < m.vertices.size(); ++i) m.vertices[i] = flat.vertices[i] + vec3(0, rise, 0);
        image = Frame(renderer, window);
        // The baseline is taken after the first edited frame, so buffers allocated for that first
        // edit are allowed. The remaining eleven edits have to reuse them.
        if (frame == 0) allocations = renderer.stats().bufferAllocations;
        EXPECT_EQ(renderer.stats().bufferAllocations, allocations) << "frame " << frame;
    }
    EXPECT_TRUE(NearColour(image.AtScreen(probe.x, probe.y), 255, 0, 255, 8)) << "the strip rose into view";
}

// Reads a GL texture's pixels through a framebuffer, as an Image (rows from the top).
Image ReadTexture(unsigned texture, int width, int height) {
    // The caller passes the texture's real size, since pixels read from outside a framebuffer are
    // undefined.
    gl::Framebuffer fb;
    fb.Create();
    fb.Bind();
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    Pixels p;
    p.width = width;
    p.height = height;
    p.rgba.assign(size_t(width) * size_t(height) * 4, 0);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Alignment 1 means rows without padding, which matches the width * height * 4 bytes reserved
    // above.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    // Goes back to the window's framebuffer, so later drawing and reading don't use this temporary
    // one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // GL delivers the bottom row first, and FromPixels turns the rows round.
    return FromPixels(p);
}

KW_GL_TEST(RenderGl, CamerasDrawIntoNamedRenderTexturesSkippingMaskedLayers) {
    World world;
    FlatLight(world);
    // With nothing in view, the middle of the screen must be plain grey, 0.5 * 255 or about 128.
    // Anything from the texture cameras that leaked onto the screen would show there.
    Camera& eye = AddCamera(world, vec3(0, 0, -10), vec3(0, 180, 0));  // looks away from everything
    eye.clearColor = Color{0.5f, 0.5f, 0.5f, 1};
    AddMesh(world, Builtin("cube"), vec3(0, 0, 0), Color{0, 1, 0, 1}, vec3(2));
    MeshRenderer& marker =
        AddMesh(world, Builtin("sphere"), vec3(0, 0, -1.5f), Color{1, 1, 0, 1}, vec3(1.0f), "Marker");
    marker.object().SetLayer(5);

    Camera& map = AddCamera(world, vec3(0, 10, 0), vec3(90, 0, 0), false);  // straight down
    map.orthographic = true;
    // Half the height of the view: 6 m fill the 32 rows, about 5.3 pixels per metre, and the 64
    // columns span 12 m.
    map.orthographicSize = 3;
    map.targetTexture = "minimap";
    map.targetTextureSize = vec2(64, 32);
    map.clearColor = Color{0, 0, 1, 1};
    Camera& masked = AddCamera(world, vec3(0, 10, 0), vec3(90, 0, 0), false);
    masked.orthographic = true;
    masked.orthographicSize = 3;
    masked.targetTexture = "nomarker";
    // Clears bit 5 alone, the marker's layer, and leaves the other layers visible.
    masked.cullingMask = ~(1 << 5);
    masked.clearColor = Color{0, 0, 1, 1};

    Renderer renderer(world);
    // An id of 0 means there is no such texture. The name gets one once a frame has drawn its
    // camera, so the id is asked for again after Frame.
    EXPECT_EQ(renderer.RenderTextureId("minimap"), 0u);  // nothing drawn yet
    Image screen = Frame(renderer, window);
    // The screen, "minimap" and "nomarker".
    EXPECT_EQ(renderer.stats().views, 3);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_TRUE(NearColour(screen.AtScreen(window.size().x / 2, window.size().y / 2), 128, 128, 128))
        << "the main view";
    const unsigned id = renderer.RenderTextureId("minimap");
    ASSERT_NE(id, 0u);
    EXPECT_EQ(renderer.RenderTextureId("elsewhere"), 0u);

    // Seen from above with +Z up the texture: the cube fills the middle, the marker lies below it.
    const Image top = ReadTexture(id, 64, 32);
    ASSERT_EQ(top.width, 64);
    EXPECT_TRUE(NearColour(top.AtScreen(32, 16), 0, 255, 0)) << "the cube";
    EXPECT_TRUE(NearColour(top.AtScreen(2, 2), 0, 0, 255)) << "the camera's clear colour";
    // The marker is at z = -1.5, half of the 3 m below the centre: 16 - 0.5 * 16 = row 8, counted
    // from the bottom.
    const int markerY = int(16 + (-1.5f / 3.0f) * 16);
    EXPECT_TRUE(NearColour(top.AtScreen(32, markerY), 255, 255, 0)) << "the marker";
    const Image other = ReadTexture(renderer.RenderTextureId("nomarker"), 256, 256);
    // The same spot in a 256 by 256 picture: 1.5 m is 64 pixels, so row 128 - 64 = 64. It shows
    // the blue clear colour where the other texture has the yellow marker.
    EXPECT_TRUE(NearColour(other.AtScreen(128, int(128 - 1.5f * 256 / 6)), 0, 0, 255)) << "a masked layer is not drawn";
}

KW_GL_TEST(RenderGl, ParticlesShowTheirColourWhereTheyAre) {
    World world;
    FlatLight(world);
    Camera& eye = AddCamera(world, vec3(0, 0, -10), vec3(0));
    eye.clearColor = Color{0, 0, 0, 1};
    Object& fx = world.CreateObject("Fx");
    fx.transform().SetPosition(vec3(2, 1, 0));
    auto& ps = fx.AddComponent<ParticleSystem>();
    ps.startSpeed = 0;
    ps.startSize = 1;
    // Equal start and end colours keep the expected colour independent of the particles' age.
    ps.startColor = ps.endColor = Color{1, 0.5f, 0, 1};
    ps.emissionRate = 0;
    // With no steady emission, this burst of three at time 0 is the only source, and zero speed
    // keeps the particles at the emitter. The short Simulate call is what releases them.
    ps.bursts = {{0, 3}};
    ps.Simulate(0.01f);
    ASSERT_EQ(ps.particleCount(), 3);
    // A wall behind them and one in front of a second system: particles are depth tested.
    AddMesh(world, Builtin("cube"), vec3(-2, 1, -2), Color{0, 0, 1, 1});
    Object& hidden = world.CreateObject("Hidden");
    hidden.transform().SetPosition(vec3(-2, 1, 0));
    auto& hiddenFx = hidden.AddComponent<ParticleSystem>();
    // Colour and size keep their defaults, because this system is only checked for not being seen.
    hiddenFx.startSpeed = 0;
    hiddenFx.emissionRate = 0;
    hiddenFx.bursts = {{0, 3}};
    hiddenFx.Simulate(0.01f);

    Renderer renderer(world);
    const Image image = Frame(renderer, window);
    const glm::ivec2 at = ScreenOf(eye, vec3(2, 1, 0), window.size());
    EXPECT_TRUE(NearColour(image.AtScreen(at.x, at.y), 255, 128, 0)) << "the particle's colour";
    // A particle of size 1 reaches about 0.5 m from its centre, so a point just over 1 m to the
    // right must still show the background.
    const glm::ivec2 beside = ScreenOf(eye, vec3(3, 1, 0), window.size());
    EXPECT_TRUE(NearColour(image.AtScreen(beside.x + 2, beside.y), 0, 0, 0)) << "only as large as its size";
    const glm::ivec2 behind = ScreenOf(eye, vec3(-2, 1, 0), window.size());
    EXPECT_TRUE(NearColour(image.AtScreen(behind.x, behind.y), 0, 0, 255)) << "behind the wall";
    EXPECT_EQ(renderer.stats().particles, 6);  // the hidden ones too: the depth test hides them
}

// The vertex shader is valid and only the fragment shader is broken, so the message has to name
// the right stage. The same Program object is then built again, which shows that a failed build
// leaves it empty but usable.
KW_GL_TEST(RenderGl, ShaderErrorsNameTheShaderAndStage) {
    gl::Program p;
    std::string error;
    EXPECT_FALSE(p.Build("broken", "void main() { gl_Position = vec4(0.0); }", "void main() { nonsense; }", error));
    EXPECT_TRUE(Contains(error, "shader 'broken' (fragment)")) << error;
    EXPECT_FALSE(p);
    EXPECT_TRUE(p.Build("fine", "void main() { gl_Position = vec4(0.0); }",
                        "out vec4 c; void main() { c = vec4(1.0); }", error))
        << error;
    EXPECT_TRUE(p);
}

// The same shaders build and draw on OpenGL ES 3.0, as phones run them.
TEST(RenderGl, ShadersBuildAndDrawOnOpenGlEs3) {
    // Written out by hand, because KW_GL_TEST would open a GlWindow first and this test has to
    // create its own ES context.
    if (!GlChild::InChild()) return GlChild::RunThisTest();
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL reads these attributes when the window and context are created, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_Window* w = SDL_CreateWindow("es", 0, 0, 160, 120, SDL_WINDOW_OPENGL);
    ASSERT_TRUE(w) << SDL_GetError();
    SDL_GLContext context = SDL_GL_CreateContext(w);
    ASSERT_TRUE(context) << SDL_GetError();
    // Needs a current context, which SDL_GL_CreateContext has just provided. Without this check, a
    // driver that gave desktop GL would let the test pass without trying ES.
    ASSERT_FALSE(epoxy_is_desktop_gl());
    {
        // This block ends before the context is deleted, so the renderer is destroyed while its GL
        // context still exists.
        World world;
        FlatLight(world);
        AddCamera(world, vec3(0, 0, -5), vec3(0)).clearColor = Color{0, 0, 0, 1};
        AddMesh(world, Builtin("cube"), vec3(0), Color{0, 1, 0, 1});
        world.CreateObject("Sun").AddComponent<DirectionalLight>().transform().SetEulerAngles(vec3(30, 20, 0));
        Object& fx = world.CreateObject("Fx");
        fx.AddComponent<ParticleSystem>().Simulate(0.5f);
        // Sky, sunlight and particles are all switched on so that the ES run covers more shaders
        // than a plain mesh needs.
        world.FindFirst<RenderSettings>()->sky = true;
        Renderer renderer(world);
        EXPECT_TRUE(renderer.ready());
        renderer.Draw(glm::ivec2(160, 120));
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const Image image = FromPixels(ReadFramePixels(glm::ivec2(160, 120)));
        // Index 1 is the green channel. A lower bound is enough here; exact colours are left to
        // the tests above.
        EXPECT_GT(image.AtScreen(80, 60)[1], 200);  // the cube
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
    // Torn down in reverse order of creation: context, window, then SDL.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(w);
    SDL_Quit();
}

}  // namespace
}  // namespace kw
