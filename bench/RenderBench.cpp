// The renderer's frame: 2,000 mesh objects (five shared primitives in many colours, a tenth of them
// moving every frame, shadows on) and a canvas of 300 elements, drawn into a 1280x720 offscreen
// window (SDL's offscreen driver; Mesa's software GL on machines without a GPU).
//
// - RenderFrameCpu: the CPU time of the calling thread inside Renderer::Draw, which builds and
//   submits the frame; the GL driver may still be working when it returns (no glFinish).
//   /primitives draws the built-in meshes; Mesa's software driver shades their vertices on the
//   calling thread inside the draw calls, which a GPU would do instead. /triangles gives every
//   object a one-triangle mesh (five of them, so the batching is the same), which leaves the
//   renderer's own work and the GL calls: the cost a hardware driver would see. The counter
//   in_draw_calls_ms is the part of the time spent inside the draw calls themselves (where the
//   software driver still shades each instance's vertices).
// - RenderFrameFinished: the wall time of Draw plus glFinish, the whole frame on this machine's GL.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <epoxy/gl.h>
#include <time.h>

#include <cstdlib>
#include <memory>

#include "bench/AllocationCounter.h"
#include "bench/CanvasGrid.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace kw {
namespace {

constexpr int kObjects = 2000;
constexpr int kMovingEvery = 10;  // one object in ten moves each frame

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct RenderScene {
    Window window;
    std::string error;
    InputState input;
    World world;
    FrameLoop loop{world, input, nullptr};
    EventSystem events{world, input};  // the canvas draws in its layout and order
    std::unique_ptr<Renderer> renderer;
    std::vector<Transform*> movers;
    int uiElements = 0;
    int frame = 0;

    explicit RenderScene(bool triangles) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!window.Open(Window::Options{}, error)) return;
        SDL_GL_SetSwapInterval(0);
        input.SetScreenSize(vec2(window.drawableSize()));
        world.SetService<InputState>(&input);

        Object& eye = world.CreateObject("Eye");
        eye.SetTag("MainCamera");
        eye.transform().SetPosition(vec3(0, 30, -45));
        eye.transform().SetEulerAngles(vec3(35, 0, 0));
        eye.AddComponent<Camera>().farClipPlane = 300;
        world.CreateObject("Sun").AddComponent<DirectionalLight>().transform().SetEulerAngles(vec3(45, -30, 0));
        auto& settings = world.CreateObject("Settings").AddComponent<RenderSettings>();
        settings.sky = settings.fog = true;
        settings.shadowDistance = 60;

        const char* names[] = {"cube", "sphere", "capsule", "cylinder", "cone"};
        std::shared_ptr<const Mesh> meshes[5];
        for (int i = 0; i < 5; ++i) {
            if (triangles) {
                auto m = std::make_shared<Mesh>();
                m->vertices = {vec3(-0.5f, 0, 0), vec3(0, 1, 0), vec3(0.5f, 0, float(i) * 0.1f)};
                m->subMeshes = {{0, 1, 2}};
                m->RecalculateNormals();
                meshes[i] = m;
            } else {
                meshes[i] = Mesh::LoadAsset(std::string("builtin:") + names[i], error);
            }
        }
        auto material = std::make_shared<Material>();
        Add(Mesh::LoadAsset("builtin:plane", error), vec3(0), vec3(12, 1, 12), Color{0.5f, 0.6f, 0.5f, 1}, material);
        for (int i = 0; i < kObjects - 1; ++i) {
            // A 45 x 45 grid, 2 m apart, in front of the camera.
            const vec3 p(float(i % 45) * 2.0f - 44.0f, 0.6f, float(i / 45) * 2.0f - 30.0f);
            const Color c{0.3f + 0.7f * float(i % 7) / 6.0f, 0.3f + 0.7f * float(i % 5) / 4.0f,
                          0.3f + 0.7f * float(i % 3) / 2.0f, 1};
            MeshRenderer& r = Add(meshes[i % 5], p, vec3(0.8f), Color{}, material);
            r.SetColor("_ColorProp", c);
            if (i % kMovingEvery == 0) movers.push_back(&r.transform());
        }
        for (int i = 0; i < 4; ++i) {
            Object& fx = world.CreateObject("Fx");
            fx.transform().SetPosition(vec3(float(i) * 10 - 15, 1, -10));
            auto& ps = fx.AddComponent<ParticleSystem>();
            ps.emissionRate = 50;
            ps.startColor = Color{1, 0.7f, 0.2f, 1};
            ps.endColor = Color{1, 0.2f, 0, 0};
        }
        BuildCanvas();
        renderer = std::make_unique<Renderer>(world);
    }

    MeshRenderer& Add(const std::shared_ptr<const Mesh>& mesh, vec3 position, vec3 scale, Color color,
                      const std::shared_ptr<Material>& material) {
        Object& o = world.CreateObject("Mesh");
        o.transform().SetPosition(position);
        o.transform().SetLocalScale(scale);
        o.AddComponent<MeshHolder>().mesh = Asset<Mesh>(mesh, "builtin");
        auto& r = o.AddComponent<MeshRenderer>();
        r.color = color;
        r.material = Asset<Material>(material, "materials/bench.json");
        return r;
    }

    // The shared 301-element grid: images, every fourth element a text.
    void BuildCanvas() {
        uiElements = bench::BuildCanvasGrid(world, Color{0, 0, 0, 0.3f}, [](Object& e, int p, int i) {
            if (i % 4 == 0) {
                auto& t = e.AddComponent<Text>();
                t.text = "Label " + std::to_string(p * 24 + i);
                t.fontSize = 18;
            } else {
                e.AddComponent<Image>().color = Color{1, 1, 1, 0.5f};
            }
        });
    }

    // The game's share of a frame: the movers move, the particles step (not timed).
    void Advance() {
        ++frame;
        for (size_t i = 0; i < movers.size(); ++i) {
            vec3 p = movers[i]->position();
            p.y = 0.6f + 0.5f * std::sin(float(frame) * 0.05f + float(i));
            movers[i]->SetPosition(p);
        }
        loop.RunFrame(1.0f / 60.0f);
        StepParticleSystems(world);
    }
};

void RenderFrameCpu(benchmark::State& state) {
    RenderScene scene(state.range(0) == 1);
    if (!scene.renderer) {
        state.SkipWithError(("no GL window: " + scene.error).c_str());
        return;
    }
    const glm::ivec2 size = scene.window.drawableSize();
    for (int i = 0; i < 150; ++i) {  // past every first-time allocation and upload, particles at their most
        scene.Advance();
        scene.renderer->Draw(size);
        SDL_GL_SwapWindow(scene.window.handle());
    }
    uint64_t allocations = 0;
    int64_t frames = 0;
    double inDrawCalls = 0;
    for (auto _ : state) {
        scene.Advance();
        const uint64_t before = bench::AllocationCount();
        const double start = ThreadSeconds();
        scene.renderer->Draw(size);
        state.SetIterationTime(ThreadSeconds() - start);
        inDrawCalls += scene.renderer->stats().drawCallSeconds;
        allocations += bench::AllocationCount() - before;
        ++frames;
        SDL_GL_SwapWindow(scene.window.handle());  // lets the driver finish the frame, untimed
    }
    const Renderer::Stats& s = scene.renderer->stats();
    state.counters["mesh_instances"] = s.meshInstances;
    state.counters["shadow_casters"] = s.shadowCasters;
    state.counters["draw_calls"] = s.drawCalls;
    state.counters["ui_elements"] = scene.uiElements;
    state.counters["allocations_per_frame"] = double(allocations) / double(frames);
    // Of the time above, the share spent inside the driver's draw calls.
    state.counters["in_draw_calls_ms"] = inDrawCalls / double(frames) * 1e3;
}
BENCHMARK(RenderFrameCpu)->ArgName("triangles")->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void RenderFrameFinished(benchmark::State& state) {
    RenderScene scene(false);
    if (!scene.renderer) {
        state.SkipWithError(("no GL window: " + scene.error).c_str());
        return;
    }
    const glm::ivec2 size = scene.window.drawableSize();
    for (int i = 0; i < 10; ++i) {
        scene.Advance();
        scene.renderer->Draw(size);
        glFinish();
    }
    for (auto _ : state) {
        scene.Advance();
        scene.renderer->Draw(size);
        glFinish();
    }
    state.counters["width"] = size.x;
    state.counters["height"] = size.y;
}
BENCHMARK(RenderFrameFinished)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kw
