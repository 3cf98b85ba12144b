// Canvas scaling, rectangles from anchors, pivots and sizes, and conversions between screen
// points and element coordinates, at more than one screen size.
#include <cmath>

#include "engine/ui/Camera.h"
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

using UiLayout = UiWorld;

void ExpectNear(vec3 a, vec3 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
void ExpectNear(vec2 a, vec2 b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
}
void ExpectNear(const Rect& a, const Rect& b, float tolerance = 1e-2f) {
    ExpectNear(a.min(), b.min(), tolerance);
    ExpectNear(a.size(), b.size(), tolerance);
}

TEST_F(UiLayout, CanvasesScaleFromTheReferenceResolution) {
    struct Case {
        vec2 screen;
        CanvasScaleMode mode;
        float match;
        float scale;
    };
    const Case cases[] = {
        {{1920, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1},
        {{1280, 720}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 2.0f / 3},
        {{1280, 720}, CanvasScaleMode::ScaleWithScreenSize, 0, 2.0f / 3},
        {{3840, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0, 2},  // fits the width
        {{3840, 1080}, CanvasScaleMode::ScaleWithScreenSize, 1, 1},  // fits the height
        {{3840, 1080}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, std::sqrt(2.0f)},
        {{3840, 540}, CanvasScaleMode::ScaleWithScreenSize, 0.5f, 1},  // twice as wide, half as tall
        {{1280, 720}, CanvasScaleMode::ConstantPixelSize, 0.5f, 1.5f},
        {{0, -5}, CanvasScaleMode::ConstantPixelSize, 0.5f, 1.5f},  // a broken screen size does not crash
    };
    Object& o = MakeCanvas();
    Canvas& canvas = *o.GetComponent<Canvas>();
    canvas.scaleFactor = 1.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y) + " match " +
                     std::to_string(c.match));
        input.SetScreenSize(c.screen);
        canvas.scaleMode = c.mode;
        canvas.matchWidthOrHeight = c.match;
        Frame();
        EXPECT_NEAR(canvas.scale(), c.scale, 1e-5f);
        vec2 screen = canvas.screenSize();
        ExpectNear(canvas.size(), screen / c.scale);
        // One canvas unit is `scale` pixels, and the canvas is centred on the screen.
        ExpectNear(o.transform().position(), vec3(screen * 0.5f, 0));
        ExpectNear(o.transform().localScale(), vec3(c.scale));
        ExpectNear(o.GetComponent<RectTransform>()->sizeDelta(), screen / c.scale);
    }
}

TEST_F(UiLayout, AnchorsPivotsAndSizesPlaceElementsInScreenPixels) {
    Object& canvas = MakeCanvas();
    Object& centred = Element(canvas, "Centred", {50, 0}, {200, 100});
    Object& stretched = Element(canvas, "Stretched", {0, 0}, {-100, -100}, vec2(0), vec2(1));
    Object& corner = Element(canvas, "Corner", {-20, -20}, {100, 50}, vec2(1), vec2(1), vec2(1));
    Object& inCorner = Element(corner, "InCorner", {0, 0}, {0, 0}, vec2(0), vec2(1, 0.5f), vec2(0));
    struct Case {
        vec2 screen;
        vec3 centredLowerLeft, stretchedUpperRight, cornerUpperRight, inCornerUpperRight;
    };
    const float k = 2.0f / 3;
    const Case cases[] = {
        {{1920, 1080}, {910, 490, 0}, {1870, 1030, 0}, {1900, 1060, 0}, {1900, 1035, 0}},
        {{1280, 720},
         {640 - 50 * k, 360 - 50 * k, 0},
         {1280 - 50 * k, 720 - 50 * k, 0},
         {1280 - 20 * k, 720 - 20 * k, 0},
         {1280 - 20 * k, 720 - 45 * k, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.x));
        input.SetScreenSize(c.screen);
        Frame();
        auto rt = [](Object& o) { return o.GetComponent<RectTransform>(); };
        ExpectNear(rt(centred)->rect(), Rect{-100, -50, 200, 100});
        ExpectNear(rt(stretched)->rect(), Rect{-910, -490, 1820, 980});  // the canvas stays 1920x1080 units
        ExpectNear(rt(inCorner)->rect(), Rect{0, 0, 100, 25});
        ExpectNear(rt(centred)->GetWorldCorners()[0], c.centredLowerLeft);
        ExpectNear(rt(stretched)->GetWorldCorners()[2], c.stretchedUpperRight);
        ExpectNear(rt(corner)->GetWorldCorners()[2], c.cornerUpperRight);
        ExpectNear(rt(inCorner)->GetWorldCorners()[2], c.inCornerUpperRight);
        // Anchored positions stay what they were set to whatever the screen.
        ExpectNear(rt(corner)->anchoredPosition(), vec2(-20, -20));
        ExpectNear(rt(centred)->anchoredPosition(), vec2(50, 0));
    }
}

TEST_F(UiLayout, TheTransformAndTheAnchoredPositionAreOnePlacement) {
    Object& canvas = MakeCanvas();
    Object& panel = Element(canvas, "Panel", {0, 0}, {400, 200}, vec2(0), vec2(0), vec2(0));  // lower-left corner
    RectTransform& rt = *panel.GetComponent<RectTransform>();
    Frame();
    // Anchored at the canvas's lower left: that corner is (-960, -540) in the canvas's units.
    EXPECT_EQ(panel.transform().localPosition(), vec3(-960, -540, 0));
    rt.SetAnchoredPosition({10, 20});
    EXPECT_EQ(panel.transform().localPosition(), vec3(-950, -520, 0));
    // Game code moving the transform moves the anchored position with it...
    panel.transform().SetLocalPosition(vec3(-900, -500, 3));
    EXPECT_EQ(rt.anchoredPosition(), vec2(60, 40));
    Frame();
    EXPECT_EQ(panel.transform().localPosition(), vec3(-900, -500, 3));
    // ...and a new screen keeps the anchored position: the transform follows the canvas's corner.
    input.SetScreenSize({1920, 540});  // match 0.5: scale 1/sqrt(2), canvas about 2715 x 764 units
    Frame();
    Canvas& c = *canvas.GetComponent<Canvas>();
    vec2 half = c.size() * 0.5f;
    EXPECT_EQ(rt.anchoredPosition(), vec2(60, 40));
    ExpectNear(panel.transform().localPosition(), vec3(-half.x + 60, -half.y + 40, 3));
    ExpectNear(rt.GetWorldCorners()[0], vec3(60 * c.scale(), 40 * c.scale(), 3 * c.scale()));

    // A stretched child follows its parent's size at the next layout.
    Object& fill = Element(panel, "Fill", {0, 0}, {0, 0}, vec2(0), vec2(1));
    rt.SetSizeDelta({100, 50});
    Frame();
    EXPECT_EQ(fill.GetComponent<RectTransform>()->rect(), (Rect{-50, -25, 100, 50}));
    ExpectNear(fill.transform().localPosition(), vec3(50, 25, 0));
    // Bad values are refused.
    rt.SetAnchoredPosition({NAN, 0});
    rt.SetSizeDelta({INFINITY, 1});
    EXPECT_EQ(rt.anchoredPosition(), vec2(60, 40));
    EXPECT_EQ(rt.sizeDelta(), vec2(100, 50));
}

TEST_F(UiLayout, ScreenPointsConvertToLocalPointsAtAnyScreenSize) {
    Object& canvas = MakeCanvas();
    Object& box = Element(canvas, "Box", {100, 50}, {400, 200});
    Object& turned = Element(canvas, "Turned", {-300, 0}, {100, 100});
    turned.transform().SetLocalEulerAngles(vec3(0, 0, 90));  // local x points up the screen
    Object& edgeOn = Element(canvas, "EdgeOn", {0, 0}, {100, 100});
    edgeOn.transform().SetLocalEulerAngles(vec3(0, 90, 0));

    Object& camObject = world.CreateObject("Camera");
    camObject.SetTag("MainCamera");
    Camera& camera = camObject.AddComponent<Camera>();

    struct Case {
        vec2 screen;
        const char* element;
        vec2 point, local;
    };
    const float k = 2.0f / 3;
    const Case cases[] = {
        {{1920, 1080}, "Box", {1060, 590}, {0, 0}},
        {{1920, 1080}, "Box", {1260, 690}, {200, 100}},
        {{1920, 1080}, "Box", {860, 490}, {-200, -100}},
        {{1920, 1080}, "Turned", {660 + 30, 540}, {0, -30}},
        {{1280, 720}, "Box", {640 + 100 * k, 360 + 50 * k}, {0, 0}},
        {{1280, 720}, "Box", {840, 460}, {200, 100}},
        {{1280, 720}, "Box", {0, 0}, {-1060, -590}},
        {{1280, 720}, "Turned", {440, 360 + 20}, {30, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.element) + " at " + std::to_string(c.screen.x) + ": " + std::to_string(c.point.x) +
                     ", " + std::to_string(c.point.y));
        input.SetScreenSize(c.screen);
        Frame();
        const RectTransform& rt = *world.FindPath(std::string("/Canvas/") + c.element)->GetComponent<RectTransform>();
        vec2 local(1e9f);
        ASSERT_TRUE(ScreenToLocalPoint(rt, c.point, nullptr, local));
        ExpectNear(local, c.local, 2e-3f);
        // A screen-space canvas ignores the camera it is given.
        vec2 withCamera(1e9f);
        ASSERT_TRUE(ScreenToLocalPoint(rt, c.point, &camera, withCamera));
        ExpectNear(withCamera, c.local, 2e-3f);
        EXPECT_EQ(RectangleContainsScreenPoint(rt, c.point, nullptr), rt.rect().Contains(c.local));
    }

    vec2 untouched(7, 7);
    EXPECT_FALSE(ScreenToLocalPoint(*edgeOn.GetComponent<RectTransform>(), {960, 540}, nullptr, untouched));
    EXPECT_FALSE(ScreenToLocalPoint(*box.GetComponent<RectTransform>(), {NAN, 3}, nullptr, untouched));
    EXPECT_EQ(untouched, vec2(7, 7));
}

TEST_F(UiLayout, WorldSpaceCanvasesAreSeenThroughTheCamera) {
    input.SetScreenSize({1920, 1080});
    Object& camObject = world.CreateObject("Camera");
    camObject.SetTag("MainCamera");
    Camera& camera = camObject.AddComponent<Camera>();
    camera.fieldOfView = 90;

    Object& sign = world.CreateObject("Sign");
    sign.SetActive(false);  // set up as a scene file would, before it is enabled
    sign.transform().SetPosition(vec3(0, 0, 10));
    sign.AddComponent<RectTransform>().SetSizeDelta({16, 9});
    sign.AddComponent<Canvas>().renderMode = CanvasRenderMode::WorldSpace;
    sign.SetActive(true);
    RectTransform& rt = *sign.GetComponent<RectTransform>();
    Frame();
    EXPECT_EQ(rt.rect(), (Rect{-8, -4.5f, 16, 9}));
    EXPECT_EQ(sign.transform().position(), vec3(0, 0, 10));  // not moved by any screen

    vec2 local;
    ASSERT_TRUE(ScreenToLocalPoint(rt, {960, 540}, &camera, local));
    ExpectNear(local, {0, 0});
    // With a 90 degree view, the top edge of the screen is as far up as the sign is away.
    ASSERT_TRUE(ScreenToLocalPoint(rt, {960, 1080}, &camera, local));
    ExpectNear(local, {0, 10}, 1e-2f);
    EXPECT_FALSE(RectangleContainsScreenPoint(rt, {960, 1080}, &camera));
    // A camera looking away sees no point of it.
    camObject.transform().SetEulerAngles(vec3(0, 180, 0));
    EXPECT_FALSE(ScreenToLocalPoint(rt, {960, 540}, &camera, local));
}

}  // namespace
}  // namespace kw::uitest
