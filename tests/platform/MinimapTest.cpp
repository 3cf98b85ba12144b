// The minimap widget: its camera over the target looking straight down with north up, the marker
// turned to the target's heading, the image showing the render texture, hiding with its root
// object, and its fields in scene files.
#include <gtest/gtest.h>

#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiTypes.h"
#include "platform/Minimap.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

// Compares each axis by itself, so a failure shows which coordinate is off. The default tolerance
// leaves room for the float rounding that rotations bring.
void ExpectNear(vec3 actual, vec3 expected, const char* what, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// Asks the world for its enabled cameras instead of reading a flag on this one, so a camera that
// is off because its parent object is inactive counts as off too.
bool CameraEnabled(const World& world, const Camera* camera) {
    std::vector<Camera*> cameras;
    Camera::Enabled(world, cameras);
    return std::find(cameras.begin(), cameras.end(), camera) != cameras.end();
}

// The members are initialised from top to bottom, and the order is needed: the objects come from
// the world, the marker's object is a child of the root, and the components sit on those objects.
// New members must come after whatever they use.
struct MapScene {
    World world;
    Object& player = world.CreateObject("Player");
    Object& root = world.CreateObject("MiniMap");
    Image& image = root.AddComponent<Image>();
    Object& arrow = world.CreateObject("Marker", &root.transform());
    RectTransform& marker = arrow.AddComponent<RectTransform>();
    Minimap& map = root.AddComponent<Minimap>();

    MapScene() {
        RegisterUiTypes();
        RegisterUiWidgetTypes();
        map.image = &image;
        map.marker = &marker;
    }
};

TEST(Minimap, ItsCameraLooksStraightDownOnTheTargetWithNorthUp) {
    MapScene s;
    s.player.transform().SetPositionAndRotation(vec3(3, 1, -4), Euler(0, 90, 0));
    s.map.SetTarget(&s.player.transform());
    test::RunFrame(s.world);
    Camera* camera = s.map.camera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->object().name(), Minimap::kCameraName);
    EXPECT_EQ(camera->transform().parent(), &s.root.transform());
    EXPECT_TRUE(camera->orthographic);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 15);
    EXPECT_EQ(camera->targetTexture, "minimap");
    EXPECT_EQ(camera->targetTextureSize, vec2(256, 256));
    EXPECT_EQ(camera->clearColor, s.map.backgroundColor);
    // The target is 30 m below the camera, so a nearer far plane would cut it and the ground under
    // it out of the picture.
    EXPECT_GT(camera->farClipPlane, 30);
    // The height counts from the target and not from zero: 1 + 30 = 31.
    ExpectNear(camera->transform().position(), vec3(3, 31, -4), "camera position");
    ExpectNear(camera->transform().forward(), vec3(0, -1, 0), "camera forward");
    // Looking down leaves the turn about the vertical open, so the up vector is what proves that
    // +Z, north, is at the top.
    ExpectNear(camera->transform().up(), vec3(0, 0, 1), "top of the picture");
    EXPECT_EQ(s.image.sprite, "rendertexture:minimap");

    // In the picture: north above the centre, east to its right (not mirrored), 15 m to the edge.
    const vec2 size(256, 256);
    // The orthographic size is half the picture's height, so 15 m span 128 pixels. North by 15 m
    // gives 128 + 128 = 256, the edge, and east by 7.5 m gives 128 + 64 = 192.
    const vec3 centre = camera->WorldToScreenPoint(vec3(3, 0, -4), size);
    const vec3 north = camera->WorldToScreenPoint(vec3(3, 0, -4 + 15), size);
    const vec3 east = camera->WorldToScreenPoint(vec3(3 + 7.5f, 0, -4), size);
    EXPECT_NEAR(centre.x, 128, 1e-2f);
    EXPECT_NEAR(centre.y, 128, 1e-2f);
    EXPECT_NEAR(north.y, 256, 1e-2f);
    EXPECT_NEAR(east.x, 192, 1e-2f);
    EXPECT_NEAR(east.y, 128, 1e-2f);

    // Facing east (yaw 90): the marker turns a quarter clockwise, so its top points right.
    const vec3 tip = s.marker.transform().rotation() * kUp;
    ExpectNear(tip, vec3(1, 0, 0), "marker tip");

    // The camera follows each frame; the widget's settings apply on the way.
    s.player.transform().SetPositionAndRotation(vec3(-10, 2, 8), Euler(0, 180, 0));
    // The fields are changed directly, with no call to tell the widget, so the next frame has to
    // carry them to the camera and the image. A height of 50 over a target at 2 gives the 52
    // expected below.
    s.map.height = 50;
    s.map.viewSize = 40;
    s.map.textureName = "map2";
    s.map.textureSize = 128;
    test::RunFrame(s.world);
    ExpectNear(camera->transform().position(), vec3(-10, 52, 8), "followed");
    EXPECT_FLOAT_EQ(camera->orthographicSize, 40);
    EXPECT_EQ(camera->targetTexture, "map2");
    EXPECT_EQ(camera->targetTextureSize, vec2(128, 128));
    EXPECT_EQ(s.image.sprite, "rendertexture:map2");
    // A heading of 180 turns the marker half round, so its top points down the screen.
    ExpectNear(s.marker.transform().rotation() * kUp, vec3(0, -1, 0), "facing south");
}

TEST(Minimap, TheMarkerAngleIsMinusTheHeading) {
    struct Case {
        vec3 euler;
        float angle;
    };
    // Pairs a target's rotation with the marker's angle about z. Screen angles grow anticlockwise
    // while headings grow clockwise, hence the opposite signs.
    const Case cases[] = {
        {{0, 0, 0}, 0},       {{0, 90, 0}, -90},  {{0, -45, 0}, 45},
        {{0, 270, 0}, 90},    {{30, 60, 0}, -60},  // pitch does not change the heading
        {{0, 120, 25}, -120}, {{90, 30, 0}, -30},  // looking straight down: the heading is where its top points
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.euler.y);
        // Compares the angles as directions, so whole turns do not matter: for a heading of 270,
        // both -270 and 90 pass.
        EXPECT_NEAR(DeltaAngle(Minimap::MarkerAngle(Euler(c.euler)), c.angle), 0, 1e-3f);
    }
}

TEST(Minimap, HidingTheRootStopsItsCameraAndATargetSetLaterIsFollowed) {
    MapScene s;
    test::RunFrame(s.world);
    Camera* camera = s.map.camera();
    ASSERT_NE(camera, nullptr);
    // No target yet: the camera looks down from where it is and the marker stays.
    ExpectNear(camera->transform().forward(), vec3(0, -1, 0), "camera forward");
    // Without a target there is no heading to copy, so the marker must keep the rotation it was
    // created with.
    EXPECT_EQ(s.marker.transform().localRotation(), kIdentity);
    EXPECT_TRUE(CameraEnabled(s.world, camera));

    s.root.SetActive(false);
    EXPECT_FALSE(CameraEnabled(s.world, camera));
    s.player.transform().SetPositionAndRotation(vec3(5, 0, 5), Euler(0, -90, 0));
    s.map.SetTarget(&s.player.transform());  // while hidden: applied once shown
    // This frame runs while the widget is hidden; none runs between showing it and the checks.
    // Becoming active must therefore place the camera and turn the marker by itself, or the map
    // would first appear with an old view.
    test::RunFrame(s.world);
    s.root.SetActive(true);
    EXPECT_TRUE(CameraEnabled(s.world, camera));
    ExpectNear(camera->transform().position(), vec3(5, 30, 5), "shown over the target");
    // A heading of -90 gives a marker angle of +90, a quarter turn anticlockwise, so the top
    // points left.
    ExpectNear(s.marker.transform().rotation() * kUp, vec3(-1, 0, 0), "facing west");

    // A destroyed target leaves the camera where it was.
    s.world.Destroy(s.player);
    // Two frames, so that at least one runs from start to end after the target has been destroyed.
    test::RunFrame(s.world);
    test::RunFrame(s.world);
    ExpectNear(camera->transform().position(), vec3(5, 30, 5), "target gone");
}

TEST(Minimap, AWidgetInASceneFileUsesItsFields) {
    // The scene names its components by type name, so the types have to be registered before it is
    // loaded.
    RegisterUiTypes();
    RegisterUiWidgetTypes();
    test::TempContent files;
    // A "#id" names an object, and the field's type decides which part of it is taken: a transform
    // for "target", an Image for "image" and a RectTransform for "marker". The widget may name its
    // own object, as "image" does, or a child that comes later in the text, as "marker" does.
    files.Write("scenes/map.json", R"({"format": "keyway-scene/1", "objects": [
        {"id": "player", "name": "Player", "components": []},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"id": "mapImage", "name": "MiniMap", "components": [
                {"type": "RectTransform", "sizeDelta": [300, 300]},
                {"type": "Image"},
                {"type": "Minimap", "target": "#player", "height": 40, "viewSize": 20, "image": "#mapImage",
                 "marker": "#arrow", "textureName": "levelmap", "textureSize": 512, "backgroundColor": [0, 0, 0, 1],
                 "cullingMask": 1}],
             "children": [{"id": "arrow", "name": "Arrow", "components": [{"type": "RectTransform"}, {"type": "Image"}]}]}]}]})");
    Content content(files.root());
    World world;
    SceneManager scenes(world, content);
    ContentErrors errors;
    ASSERT_TRUE(scenes.LoadScenePath("scenes/map.json", 0, &errors)) << Describe(errors);
    // The references are checked before a frame has run, so it is the load that must have resolved
    // them.
    Minimap& map = *world.FindPath("/Canvas/MiniMap")->GetComponent<Minimap>();
    EXPECT_EQ(map.target.Get(), &world.FindPath("/Player")->transform());
    EXPECT_EQ(map.marker.Get(), world.FindPath("/Canvas/MiniMap/Arrow")->GetComponent<RectTransform>());
    EXPECT_EQ(map.image.Get(), world.FindPath("/Canvas/MiniMap")->GetComponent<Image>());
    test::RunFrame(world);
    ASSERT_NE(map.camera(), nullptr);
    EXPECT_EQ(map.camera()->targetTexture, "levelmap");
    EXPECT_EQ(map.camera()->targetTextureSize, vec2(512, 512));
    EXPECT_EQ(map.camera()->cullingMask, 1);
    EXPECT_FLOAT_EQ(map.camera()->orthographicSize, 20);
    // The player has no position in the file and stands at the origin, so the camera's y is the
    // height field alone: 0 + 40.
    ExpectNear(map.camera()->transform().position(), vec3(0, 40, 0), "camera");
    EXPECT_EQ(map.image->sprite, "rendertexture:levelmap");
}

}  // namespace
}  // namespace kw
