// The render test scene (content/scenes/render-test.json) drawn by the keyway program: where the
// scene's objects are is read from the same file, loaded here, and the screenshot is sampled there.
#include <gtest/gtest.h>

#include "engine/app/EngineTypes.h"
#include "engine/core/World.h"
#include "engine/render/Lighting.h"
#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/UiDrawSupport.h"

namespace kw {
namespace {

using namespace rendertest;

const fs::path kContent = fs::path(KEYWAY_SOURCE_DIR) / "content";
constexpr vec2 kScreen{1280, 720};

int Channel(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

TEST(RenderScene, TheTestSceneShowsLightShadowParticlesAndSky) {
    RegisterEngineTypes();
    World world;
    Content content(kContent);
    SceneManager scenes(world, content);
    ContentErrors errors;
    ASSERT_TRUE(scenes.LoadScenePath("scenes/render-test.json", -1, &errors)) << Describe(errors);
    const Camera* eye = Camera::Main(world);
    const DirectionalLight* sun = DirectionalLight::Main(world);
    const RenderSettings* settings = RenderSettings::Of(world);
    Object* cube = world.FindPath("/Cube");
    Object* floor = world.FindPath("/Floor");
    Object* sparks = world.FindPath("/Sparks");
    ASSERT_TRUE(eye && sun && settings && cube && floor && sparks);

    Folder folder("");
    WriteText(folder.content() / "scenes/a.json", ReadText(kContent / "scenes/render-test.json"));
    const fs::path png = folder.dir() / "scene.png";
    ChildResult r = folder.Run({"--frames", "8", "--screenshot", png.string(), "--at", "0.05"}, kOffscreen);
    ASSERT_EQ(r.status, 0) << r.err;
    const rendertest::Image image = LoadPng(png);
    ASSERT_EQ(image.width, int(kScreen.x)) << r.err;
    auto at = [&](vec3 world) {
        const vec3 s = eye->WorldToScreenPoint(world, kScreen);
        EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.x < kScreen.x && s.y < kScreen.y && s.z > 0) << "off screen";
        return image.AtScreen(int(s.x), int(s.y));
    };

    // Lambert light: ambient plus the light times the cosine between the surface and the light.
    const vec3 toLight = -glm::normalize(sun->direction());
    const float up = glm::dot(kUp, toLight);
    const Color ambient = settings->ambientColor;
    const Color floorColor{0.6f, 0.6f, 0.6f, 1}, cubeColor{0.9f, 0.15f, 0.1f, 1};
    auto lit = [&](Color c, float shadow) {
        const float k = ambient.r + up * (1 - sun->shadowStrength * shadow);
        return glm::ivec3(Channel(c.r * k), Channel(c.g * k), Channel(c.b * k));
    };

    // The cube's top is lit.
    const vec3 top = cube->transform().position() + vec3(0, cube->transform().lossyScale().y / 2, 0);
    const glm::ivec3 cubeTop = lit(cubeColor, 0);
    EXPECT_TRUE(NearColour(at(top), cubeTop.x, cubeTop.y, cubeTop.z, 4)) << "the lit top of the cube";

    // Its shadow falls away from the light; beside the shadow the floor is lit.
    const vec3 base(cube->transform().position().x, 0, cube->transform().position().z);
    const vec3 away = glm::normalize(vec3(-toLight.x, 0, -toLight.z));
    vec3 side(-away.z, 0, away.x);
    if (side.z > 0) side = -side;  // toward the camera, where the cube hides nothing
    const vec3 shadowed = base + away * 1.1f, beside = shadowed + side * 2.0f;
    const glm::ivec3 inShadow = lit(floorColor, 1), inLight = lit(floorColor, 0);
    EXPECT_TRUE(NearColour(at(shadowed), inShadow.x, inShadow.y, inShadow.z, 6)) << "in the cube's shadow";
    EXPECT_TRUE(NearColour(at(beside), inLight.x, inLight.y, inLight.z, 4)) << "the lit floor beside it";
    EXPECT_LT(Brightness(at(shadowed)) * 3, Brightness(at(beside)) * 2);

    // The particles sit still where they were emitted: bright yellow there.
    const unsigned char* spark = at(sparks->transform().position());
    EXPECT_GT(spark[0], 240);
    EXPECT_GT(spark[1], 240);
    EXPECT_LT(spark[2], 80);

    // The sky's gradient at the top of the screen, by the direction the pixel looks in.
    const vec2 skyPixel(640.5f, kScreen.y - 1.5f);
    const Ray ray = eye->ScreenPointToRay(skyPixel, kScreen);
    const float t = std::sqrt(std::clamp(ray.direction.y, 0.0f, 1.0f));
    const Color b = settings->skyBottomColor, tp = settings->skyTopColor;
    EXPECT_TRUE(NearColour(image.AtScreen(int(skyPixel.x), int(skyPixel.y)), Channel(b.r + (tp.r - b.r) * t),
                           Channel(b.g + (tp.g - b.g) * t), Channel(b.b + (tp.b - b.b) * t), 3))
        << "the sky";

    // The canvas label over it all: white in the stem of its 'K' (0.098 to 0.197 em right of the
    // pen, up to the cap height of 0.729 em), the sky again just after the word.
    const Text* label =
        world.FindPath("/Canvas/Label") ? world.FindPath("/Canvas/Label")->GetComponent<Text>() : nullptr;
    ASSERT_TRUE(label);
    const float scale = kScreen.y / 1080, size = float(label->fontSize);
    const vec2 corner(40 * scale, kScreen.y - 40 * scale);  // the label's upper-left corner
    const float stemY = corner.y - (0.928f - 0.729f / 2) * size * scale;
    EXPECT_TRUE(NearColour(image.AtScreen(int(corner.x + 0.1475f * size * scale), int(stemY)), 255, 255, 255, 3))
        << "the stem of the label's K";
    const vec2 after(corner.x + (uidraw::Sans().MeasureWidth(label->text, size) + 30) * scale, stemY);
    const Ray past = eye->ScreenPointToRay(after + vec2(0.5f), kScreen);
    const float u = std::sqrt(std::clamp(past.direction.y, 0.0f, 1.0f));
    EXPECT_TRUE(NearColour(image.AtScreen(int(after.x), int(after.y)), Channel(b.r + (tp.r - b.r) * u),
                           Channel(b.g + (tp.g - b.g) * u), Channel(b.b + (tp.b - b.b) * u), 3))
        << "the sky after the label";
}

}  // namespace
}  // namespace kw
