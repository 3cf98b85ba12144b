// The engine's kinds that keep a per-world enabled set: mesh renderers and particle systems (what
// the renderer draws and the particle step moves), the light and the render settings (the first
// enabled counts), and cameras.
#include <gtest/gtest.h>

#include "engine/render/Lighting.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Camera.h"
#include "tests/support/EnabledSetCases.h"

namespace kw::test {
namespace {

void MainLight(const World& w, const Seen& expected) { EXPECT_EQ(DirectionalLight::Main(w), First(expected)); }
void SettingsOf(const World& w, const Seen& expected) { EXPECT_EQ(RenderSettings::Of(w), First(expected)); }

void Cameras(const World& w, const Seen& expected) {
    std::vector<Camera*> cameras;
    Camera::Enabled(w, cameras);
    EXPECT_EQ(SeenOf(cameras), expected);
    EXPECT_EQ(Camera::Main(w), First(expected)) << "the first enabled camera tagged MainCamera";
}

// Every camera is tagged MainCamera, so the main camera is the first enabled one.
EnabledKind MainCameras() {
    EnabledKind k = KindOf<Camera>("Camera", Cameras);
    k.add = [](Object& o) -> Behaviour& {
        o.SetTag("MainCamera");
        return o.AddComponent<Camera>();
    };
    return k;
}

INSTANTIATE_TEST_SUITE_P(Engine, EnabledSets,
                         ::testing::Values(KindOf<MeshRenderer>("MeshRenderer"),
                                           KindOf<ParticleSystem>("ParticleSystem"),
                                           KindOf<DirectionalLight>("DirectionalLight", MainLight),
                                           KindOf<RenderSettings>("RenderSettings", SettingsOf), MainCameras()),
                         KindName);

}  // namespace
}  // namespace kw::test
