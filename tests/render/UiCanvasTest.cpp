// The canvas renderer's CPU step (Build): where images, sliced and filled images, texts and light
// bands land on the screen at several screen sizes, the drawing order, the batches, the colours,
// and what happens with broken sprites and fonts. No GL context is needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/render/CanvasRenderer.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/UiLightBand.h"
#include "engine/scene/Content.h"
#include "engine/ui/Camera.h"
#include "tests/core/FrameHelper.h"
#include "tests/render/CorruptFonts.h"
#include "tests/render/UiDrawSupport.h"
#include "tests/support/TempContent.h"
#include "tests/ui/UiTestSupport.h"

namespace kw {
namespace {

using uidraw::FixedBand;

// The corners start inverted, so the first Add sets both of them. A box that never received a
// point keeps min at 1e30 and max at -1e30, so ExpectBox fails for a graphic that drew nothing
// instead of passing by chance.
struct Box {
    vec2 min{1e30f}, max{-1e30f};
    void Add(vec2 p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
};

// Checks the four edges separately and without aborting, so one failure shows which sides are off.
// The tolerance is in screen pixels.
void ExpectBox(const Box& b, vec2 min, vec2 max, float tolerance = 1e-3f) {
    EXPECT_NEAR(b.min.x, min.x, tolerance);
    EXPECT_NEAR(b.min.y, min.y, tolerance);
    EXPECT_NEAR(b.max.x, max.x, tolerance);
    EXPECT_NEAR(b.max.y, max.y, tolerance);
}

// Fixture for all tests here. A test sets up elements in the world, calls Build, then reads the
// vertices back per graphic through Of and BoxOf. Tests that resize the screen or need a second
// build call the canvas again on the same world, so state left by an earlier build is exercised
// too.
class CanvasBuild : public uitest::UiWorld {
protected:
    // At 1920x1080 the canvas scale is 1, so units equal pixels and the expected numbers in most
    // tests can be read straight from the element sizes. The screen centre is then (960, 540).
    CanvasBuild() {
        Registry::Get().Of<FixedBand>();
        canvas.SetContent(&content);
        input.SetScreenSize(vec2(1920, 1080));
    }

    // A frame (layout and updates), then the canvas build.
    void Build() {
        Frame();
        canvas.Build();
    }

    // Copies the range of vertices the canvas recorded for one graphic. The copy stays valid after
    // the next Build, and a graphic that was not drawn gives an empty list. The range holds
    // everything drawn for the graphic, so an image with a light band returns its own quad and the
    // band's vertices together.
    std::vector<CanvasVertex> Of(const Graphic& g) const {
        uint32_t first = 0, count = 0;
        if (!canvas.VerticesOf(g, first, count)) return {};
        return {canvas.vertices().begin() + first, canvas.vertices().begin() + first + count};
    }
    // Bounds only the vertices of one shade, so a light band does not count towards its image. The
    // shade is stored in the vertex as a float, hence the conversion of the enum through int
    // before comparing.
    Box BoxOf(const Graphic& g, CanvasShade shade = CanvasShade::Textured) const {
        Box b;
        for (const CanvasVertex& v : Of(g))
            if (v.shade == float(int(shade))) b.Add(v.position);
        return b;
    }
    // The distinct columns of a mesh in ascending order. Rounding to a thousandth of a pixel keeps
    // float noise from splitting one column into two.
    static std::set<float> Xs(const std::vector<CanvasVertex>& vs) {
        std::set<float> out;
        for (const CanvasVertex& v : vs) out.insert(std::round(v.position.x * 1000) / 1000);
        return out;
    }

    // Both anchors sit at the parent's centre, so position runs from there to the element's pivot.
    // Directly under a full-screen canvas at scale 1, position (0, 0) with pivot (0, 0) puts the
    // lower-left corner at (960, 540), while the default pivot centres the image on that point.
    Image& AddImage(Object& parent, const std::string& name, vec2 position, vec2 size, Color color = Color{},
                    vec2 pivot = vec2(0.5f)) {
        Object& o = Element(parent, name, position, size, vec2(0.5f), vec2(0.5f), pivot);
        Image& i = o.AddComponent<Image>();
        i.color = color;
        return i;
    }

    // The order of these members matters: content is built from the folder that files owns, and
    // canvas is given content's address in the constructor. Destruction runs in reverse, so the
    // canvas goes first and the folder last.
    test::TempContent files;
    Content content{files.root()};
    CanvasRenderer canvas{world};
};

TEST_F(CanvasBuild, ImagesLandOnTheirRectanglesAtEveryScreenSize) {
    Object& root = MakeCanvas();
    Image& corner = root.AddComponent<Image>();  // the canvas's own graphic fills the screen
    corner.color = Color{0, 0, 0, 1};
    // Anchors and pivot are all at the lower-left corner, so the element covers 50 to 250 by 40 to
    // 140 units at any screen size, and only the scale changes its pixels.
    Object& pinned = Element(root, "Pinned", vec2(50, 40), vec2(200, 100), vec2(0), vec2(0), vec2(0));
    Image& pinnedImage = pinned.AddComponent<Image>();
    Image& middle = AddImage(root, "Middle", vec2(0, 0), vec2(300, 200));
    // The anchors span the full top edge, so the size's x is added to the parent's width: -100
    // with a centred pivot leaves 50 units free on each side. The pivot's y of 1 hangs the 60
    // units down from the top.
    Object& band = Element(root, "Band", vec2(0, 0), vec2(-100, 60), vec2(0, 1), vec2(1, 1), vec2(0.5f, 1));
    Image& stretched = band.AddComponent<Image>();
    struct Case {
        vec2 screen;
        // The mean of the logs is the same as the square root of the two ratios' product. For
        // 800x1200 the ratios are 0.4167 and 1.1111, their product is 0.46296 and its root 0.6804.
        // For 3840x1080 they are 2 and 1, which gives the root of 2.
        float scale;  // 2 ^ mean of the two log ratios to 1920x1080
    };
    // One world, resized between builds: every build fits the canvas to the screen of the moment.
    const Case cases[] = {
        {{1920, 1080}, 1}, {{1280, 720}, 2.0f / 3}, {{3840, 1080}, std::sqrt(2.0f)}, {{800, 1200}, 0.6804138f}};
    Build();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen.x);
        input.SetScreenSize(c.screen);
        canvas.Build();  // no frame in between: the build itself lays out for the new size
        EXPECT_EQ(canvas.screenSize(), c.screen);
        const float s = c.scale;
        const vec2 centre = c.screen / 2.0f;
        // The canvas's own graphic must match the screen whatever the scale, so no s appears here.
        ExpectBox(BoxOf(corner), vec2(0), c.screen, 0.01f);
        ExpectBox(BoxOf(pinnedImage), vec2(50, 40) * s, vec2(250, 140) * s, 0.01f);
        ExpectBox(BoxOf(middle), centre - vec2(150, 100) * s, centre + vec2(150, 100) * s, 0.01f);
        // Stretched across the top, 50 units in from each side, 60 units tall.
        ExpectBox(BoxOf(stretched), vec2(50 * s, c.screen.y - 60 * s), vec2(c.screen.x - 50 * s, c.screen.y), 0.01f);
    }
}

// The canvas with the higher order is created first, so creation order alone would give the wrong
// result. Siblings A and B have a child of A between them, which must be drawn after its parent
// but before the next sibling.
TEST_F(CanvasBuild, LaterSiblingsChildrenAndHigherCanvasesDrawLater) {
    Object& front = MakeCanvas("Front", 5);
    Object& back = MakeCanvas("Back", -1);
    Image& a = AddImage(front, "A", vec2(0), vec2(10));
    Image& aChild = AddImage(a.object(), "AChild", vec2(0), vec2(10));
    Image& b = AddImage(front, "B", vec2(0), vec2(10));
    Image& behind = AddImage(back, "Behind", vec2(0), vec2(10));
    Image& off = AddImage(front, "Off", vec2(0), vec2(10));
    off.SetEnabled(false);
    Image& hidden = AddImage(front, "Hidden", vec2(0), vec2(10));
    hidden.object().SetActive(false);
    Image& clear = AddImage(front, "Clear", vec2(0), vec2(10), Color{1, 1, 1, 0});  // nothing to see
    Build();
    const Graphic* expected[] = {&behind, &a, &aChild, &b};
    // The end of the previous graphic's range. Each range must start exactly there, which proves
    // both the order and the absence of stray vertices between them: the four quads start at 0, 4,
    // 8 and 12 and the list ends at 16.
    uint32_t last = 0;
    for (const Graphic* g : expected) {
        uint32_t first = 0, count = 0;
        ASSERT_TRUE(canvas.VerticesOf(*g, first, count)) << g->object().name();
        EXPECT_EQ(first, last) << g->object().name();
        EXPECT_EQ(count, 4u);
        last = first + count;
    }
    EXPECT_EQ(canvas.vertices().size(), last);
    for (const Graphic* g : {(const Graphic*)&off, (const Graphic*)&hidden, (const Graphic*)&clear})
        EXPECT_TRUE(Of(*g).empty()) << g->object().name();
    // Only graphics that produced something are counted; the disabled, inactive and fully
    // transparent ones are not.
    EXPECT_EQ(canvas.stats().graphics, 4);

    // A world-space canvas is not drawn over the screen.
    Object& world3d = world.CreateObject("InTheWorld");
    world3d.AddComponent<RectTransform>();
    world3d.AddComponent<Canvas>().renderMode = CanvasRenderMode::WorldSpace;
    Image& sign = AddImage(world3d, "Sign", vec2(0), vec2(10));
    Build();
    EXPECT_TRUE(Of(sign).empty());
    // Still four: the world-space canvas adds nothing to the count, and the second build starts
    // counting afresh instead of adding to the first.
    EXPECT_EQ(canvas.stats().graphics, 4);
}

TEST_F(CanvasBuild, ColoursAreTheShownColoursWithTheirTints) {
    Object& root = MakeCanvas();
    Image& plain = AddImage(root, "Plain", vec2(0), vec2(10), Color{1, 0.5f, 0.25f, 0.8f});
    Image& tinted = AddImage(root, "Tinted", vec2(0), vec2(10), Color{1, 1, 1, 1});
    // The image's own colour is white, so multiplying it by the tint leaves the tint itself as the
    // expected vertex colour.
    tinted.CrossFadeTint(Color{0.5f, 0.5f, 1, 0.5f}, 0);
    Build();
    for (const CanvasVertex& v : Of(plain)) EXPECT_EQ(v.color, PackColor(Color{1, 0.5f, 0.25f, 0.8f}));
    for (const CanvasVertex& v : Of(tinted)) EXPECT_EQ(v.color, PackColor(Color{0.5f, 0.5f, 1, 0.5f}));
    // An alpha of 2 must saturate at the top of its byte and unpack as exactly 1, not wrap round.
    EXPECT_EQ(UnpackColor(PackColor(Color{1, 0, 0.2f, 2})).a, 1.0f);  // clamped
    EXPECT_EQ(PackColor(Color{1, 0, 0, 1}), 0xFF0000FFu);             // red in the lowest byte
}

TEST_F(CanvasBuild, ConsecutiveQuadsOfOneTextureShareABatch) {
    uidraw::WritePicture(files.root() / "sprites/dot.png", 4, 4, [](int, int) { return glm::u8vec4(255); });
    Object& root = MakeCanvas();
    AddImage(root, "Plain1", vec2(0), vec2(10));
    Object& label = Element(root, "Label", vec2(0), vec2(300, 50));
    label.AddComponent<Text>().text = "Batched with plain rectangles";
    AddImage(root, "Plain2", vec2(0), vec2(10));
    Build();
    // Plain rectangles need no texture of their own: they sample an opaque texel of the font's
    // atlas. That is why image, text, image can go out as a single batch that bears the font's
    // name.
    ASSERT_EQ(canvas.batches().size(), 1u);
    // rfind with a start position of 0 can only match at the beginning, so this tests for a
    // prefix. The rest of the name depends on where the face was found.
    EXPECT_EQ(canvas.TextureName(canvas.batches()[0].texture).rfind("font:", 0), 0u);
    EXPECT_EQ(canvas.batches()[0].indexCount, canvas.indices().size());

    // A second canvas in front: sprite, plain, sprite.
    Object& second = MakeCanvas("Second", 1);
    AddImage(second, "Sprite1", vec2(0), vec2(10)).sprite = "sprites/dot.png";
    AddImage(second, "Plain3", vec2(0), vec2(10));
    AddImage(second, "Sprite2", vec2(0), vec2(10)).sprite = "sprites/dot.png";
    Build();
    std::vector<std::string> names;
    // Six characters are enough to tell the kinds apart: "font:" plus the slash that opens an
    // absolute path, or the start of the "sprites" folder.
    for (const CanvasBatch& b : canvas.batches()) names.push_back(canvas.TextureName(b.texture).substr(0, 6));
    // The first entry covers the whole back canvas. Sprite1 and Sprite2 share a texture but may
    // not be merged, because Plain3 has to be drawn between them.
    EXPECT_EQ(names, (std::vector<std::string>{"font:/", "sprite", "font:/", "sprite"}));
    uint32_t total = 0;
    for (const CanvasBatch& b : canvas.batches()) {
        // Each batch starts where the one before it ended, so together they cover the index list
        // without gaps or overlaps.
        EXPECT_EQ(b.firstIndex, total);
        total += b.indexCount;
    }
    EXPECT_EQ(total, canvas.indices().size());

    // Steady frames rebuild the same lists in the same storage.
    const std::vector<CanvasVertex> before = canvas.vertices();
    // Taken after the lists have reached their size. The same address and capacity after another
    // build show that a frame without changes does not allocate new vertex storage.
    const CanvasVertex* storage = canvas.vertices().data();
    const size_t capacity = canvas.vertices().capacity();
    Build();
    // This has to stop the test on a mismatch, since std::equal below takes no end for the second
    // list and would read past it.
    ASSERT_EQ(canvas.vertices().size(), before.size());
    EXPECT_TRUE(std::equal(
        before.begin(), before.end(), canvas.vertices().begin(), [](const CanvasVertex& a, const CanvasVertex& b) {
            return a.position == b.position && a.uv == b.uv && a.color == b.color && a.shade == b.shade;
        }));
    EXPECT_EQ(canvas.vertices().data(), storage);
    EXPECT_EQ(canvas.vertices().capacity(), capacity);
}

TEST_F(CanvasBuild, SlicedImagesKeepTheirCornersAndFilledOnesDrawAFraction) {
    uidraw::WritePicture(files.root() / "sprites/frame.png", 30, 20, [](int, int) { return glm::u8vec4(255); });
    Object& root = MakeCanvas();
    Image& sliced = AddImage(root, "Sliced", vec2(0), vec2(200, 100), Color{}, vec2(0));
    sliced.sprite = "sprites/frame.png";
    sliced.imageType = ImageType::Sliced;
    sliced.border = vec4(10, 5, 6, 4);  // left, bottom, right, top
    // The two side borders need 16 units but only 8 are there. The left one gets 8 * 10 / 16 = 5
    // and the right one 3, so they meet at 465 and the middle column has no width, leaving three
    // distinct columns.
    Image& tight = AddImage(root, "Tight", vec2(-500, 0), vec2(8, 100), Color{}, vec2(0));
    tight.sprite = "sprites/frame.png";
    tight.imageType = ImageType::Sliced;
    tight.border = vec4(10, 5, 6, 4);
    Image& filled = AddImage(root, "Filled", vec2(300, 0), vec2(200, 100), Color{}, vec2(0));
    filled.sprite = "sprites/frame.png";
    filled.imageType = ImageType::Filled;
    filled.fillAmount = 0.25f;
    Image& simple = AddImage(root, "Simple", vec2(300, 200), vec2(200, 100), Color{}, vec2(0));
    simple.sprite = "sprites/frame.png";
    simple.fillAmount = 0.25f;  // only filled images use it
    Image& plainSliced = AddImage(root, "PlainSliced", vec2(0, 300), vec2(200, 100), Color{}, vec2(0));
    plainSliced.imageType = ImageType::Sliced;
    plainSliced.border = vec4(10);
    Build();

    // The screen centre, where an image with pivot and position (0, 0) has its lower-left corner.
    const vec2 o(960, 540);
    const std::vector<CanvasVertex> s = Of(sliced);
    ASSERT_EQ(s.size(), 36u);  // nine quads
    // Borders keep their size on screen: 960 + 10 = 970 and 1160 - 6 = 1154. Only the middle
    // column stretches.
    EXPECT_EQ(Xs(s), (std::set<float>{960, 970, 1154, 1160}));
    std::set<float> ys, us, vs;
    for (const CanvasVertex& v : s) {
        ys.insert(v.position.y);
        us.insert(std::round(v.uv.x * 1e4f) / 1e4f);
        vs.insert(std::round(v.uv.y * 1e4f) / 1e4f);
    }
    EXPECT_EQ(ys, (std::set<float>{540, 545, 636, 640}));
    // The cuts in the 30x20 picture follow the same borders: 10 / 30 = 0.3333 and (30 - 6) / 30 =
    // 0.8 across, then 5 / 20 = 0.25 and (20 - 4) / 20 = 0.8 upwards.
    EXPECT_EQ(us, (std::set<float>{0, 0.3333f, 0.8f, 1}));
    EXPECT_EQ(vs, (std::set<float>{0, 0.25f, 0.8f, 1}));
    // Too narrow for both side borders: they shrink in proportion (10:6 of 8 units).
    EXPECT_EQ(Xs(Of(tight)), (std::set<float>{460, 465, 468}));

    // A fill of 0.25 keeps the left quarter of the width, 50 of 200 units, at full height.
    ExpectBox(BoxOf(filled), o + vec2(300, 0), o + vec2(350, 100));
    float maxU = 0;
    for (const CanvasVertex& v : Of(filled)) maxU = std::max(maxU, v.uv.x);
    // The texture range is cut along with the rectangle, so the visible part shows the picture's
    // left quarter and not the whole picture squeezed.
    EXPECT_FLOAT_EQ(maxU, 0.25f);
    ExpectBox(BoxOf(simple), o + vec2(300, 200), o + vec2(500, 300));
    EXPECT_EQ(Of(plainSliced).size(), 4u);  // no picture: one plain rectangle
}

TEST_F(CanvasBuild, PreserveAspectFitsThePictureByThePivot) {
    uidraw::WritePicture(files.root() / "sprites/wide.png", 30, 10, [](int, int) { return glm::u8vec4(255); });
    Object& root = MakeCanvas();
    struct Case {
        vec2 pivot;
        vec2 size;
        vec2 min, max;  // relative to the rectangle's lower-left corner
    };
    // The picture is 3:1. In 300x300 it becomes 300x100 and leaves 200 units of height free; the
    // pivot's y decides how much lies below it: 100 at 0.5, none at 0, 200 at 1. In 600x100 it
    // stays 300x100 and the pivot's x shares out 300 units of width in the same way.
    const Case cases[] = {
        {vec2(0.5f), vec2(300, 300), vec2(0, 100), vec2(300, 200)},
        {vec2(0, 0), vec2(300, 300), vec2(0, 0), vec2(300, 100)},
        {vec2(1, 1), vec2(300, 300), vec2(0, 200), vec2(300, 300)},
        {vec2(0.5f), vec2(600, 100), vec2(150, 0), vec2(450, 100)},
        {vec2(1, 0), vec2(600, 100), vec2(300, 0), vec2(600, 100)},
    };
    std::vector<Image*> images;
    for (const Case& c : cases) {
        Image& i = AddImage(root, "Fit", vec2(0), c.size, Color{}, c.pivot);
        i.sprite = "sprites/wide.png";
        i.preserveAspect = true;
        images.push_back(&i);
    }
    Build();
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        // The pivot, not the corner, sits on the screen centre, so the corner lies pivot times
        // size below and to the left of it.
        const vec2 lowerLeft = vec2(960, 540) - cases[k].pivot * cases[k].size;
        ExpectBox(BoxOf(*images[k]), lowerLeft + cases[k].min, lowerLeft + cases[k].max);
    }
}

TEST_F(CanvasBuild, RenderTextureSpritesNameTheirTextureAndTakeTheCamerasSize) {
    Object& eye = world.CreateObject("MapEye");
    Camera& camera = eye.AddComponent<Camera>();
    camera.targetTexture = "map";
    // No picture file exists for this sprite, so its proportions come from the camera. At 2:1 the
    // 300x300 rectangle holds 300x150, centred on y = 540, which gives 465 to 615.
    camera.targetTextureSize = vec2(200, 100);
    Object& root = MakeCanvas();
    Image& map = AddImage(root, "Map", vec2(0), vec2(300, 300));
    map.sprite = "rendertexture:map";
    map.preserveAspect = true;
    Build();
    ASSERT_EQ(canvas.batches().size(), 1u);
    EXPECT_EQ(canvas.TextureName(canvas.batches()[0].texture), "rendertexture:map");
    ExpectBox(BoxOf(map), vec2(810, 465), vec2(1110, 615));
    // The start values are swapped on purpose: with no vertices at all they would stay at 1 and 0
    // and fail the checks below.
    float minV = 1, maxV = 0;
    for (const CanvasVertex& v : Of(map)) minV = std::min(minV, v.uv.y), maxV = std::max(maxV, v.uv.y);
    EXPECT_EQ(minV, 0);  // the texture's bottom row at the image's bottom
    EXPECT_EQ(maxV, 1);
}

TEST_F(CanvasBuild, BrokenSpritesAndFontsAreReportedOnceAndDrawnPlainly) {
    test::LogCapture log;
    // This file exists but does not decode, a different failure from the missing file and from the
    // path that leaves the content folder.
    files.Write("sprites/broken.png", "not a picture");
    Object& root = MakeCanvas();
    Image& missing = AddImage(root, "Missing", vec2(0), vec2(10));
    missing.sprite = "sprites/nope.png";
    Image& broken = AddImage(root, "Broken", vec2(0), vec2(10));
    broken.sprite = "sprites/broken.png";
    Image& outside = AddImage(root, "Outside", vec2(0), vec2(10));
    outside.sprite = "../escape.png";
    Object& label = Element(root, "Label", vec2(0), vec2(300, 50));
    Text& text = label.AddComponent<Text>();
    text.text = "Still shown";
    text.font = "fonts/none.ttf";
    Build();
    // The faults are still there in the second build, which must not report them again.
    Build();
    EXPECT_TRUE(log.HasError({"Image on /Canvas/Missing", "sprite 'sprites/nope.png'", "plain rectangle"}));
    EXPECT_TRUE(
        log.HasError({"Image on /Canvas/Broken", "sprite 'sprites/broken.png'", "broken.png' is not a readable PNG"}));
    EXPECT_TRUE(log.HasError({"Image on /Canvas/Outside", "sprite '../escape.png'"}));
    EXPECT_TRUE(log.HasError({"Text on /Canvas/Label", "font 'fonts/none.ttf'", "builtin:sans"}));
    EXPECT_EQ(log.errors().size(), 4u) << "each fault is reported once";
    EXPECT_EQ(world.contentErrorCount(), 4) << "each is a content error of the run, which then ends with status 1";
    // All still draw: the images plain, the text in the built-in face, in one batch.
    EXPECT_EQ(Of(missing).size(), 4u);
    EXPECT_EQ(Of(broken).size(), 4u);
    // "Still shown" has ten letters, and the space draws no quad.
    EXPECT_EQ(Of(text).size(), 4u * 10);
    ASSERT_EQ(canvas.batches().size(), 1u);
}

TEST_F(CanvasBuild, TextsInACorruptFontDrawInTheBuiltinFaceAndTheFontIsReportedOnce) {
    test::LogCapture log;
    // The built-in face with one byte inserted among its advances, moving every table after them.
    std::string corrupt = fonttest::SansBytes();
    ASSERT_FALSE(corrupt.empty()) << "the built-in face is missing";
    corrupt.insert(fonttest::FindTable(corrupt, "hmtx").offset + 100, 1, '\x7F');
    const auto file = files.Write("fonts/corrupt.ttf", corrupt);
    Object& root = MakeCanvas();
    std::vector<Text*> texts;
    for (const char* name : {"Title", "Label", "Plain"}) {
        Text& t = Element(root, name, vec2(0), vec2(300, 50)).AddComponent<Text>();
        t.text = "Shown";
        // Two texts name the corrupt font, yet a single error is expected below: reporting goes by
        // font, and the message names Title, the first text to use it.
        t.font = std::string(name) == "Plain" ? "" : "fonts/corrupt.ttf";
        texts.push_back(&t);
    }
    Build();
    Build();
    EXPECT_TRUE(
        log.HasError({"Text on /Canvas/Title", "font 'fonts/corrupt.ttf'", file.string() + ": ", "builtin:sans"}))
        << testing::PrintToString(log.errors());
    EXPECT_EQ(log.errors().size(), 1u) << "the font is reported once";
    for (Text* t : texts) EXPECT_EQ(Of(*t).size(), 4u * 5) << t->DisplayName();
    ASSERT_EQ(canvas.batches().size(), 1u) << "all three in the built-in face";
    std::string builtin;
    // Walks the same list of places the atlas offers, with this content folder included, and keeps
    // the first that exists. The test for an empty string makes the earliest match win.
    for (const auto& place : FontAtlas::BuiltinSansPlaces(&files.root()))
        if (builtin.empty() && std::filesystem::exists(place)) builtin = place.string();
    EXPECT_EQ(canvas.TextureName(canvas.batches()[0].texture), "font:" + builtin);
}

TEST_F(CanvasBuild, TextGlyphsFollowTheLayoutInTheElementsPlace) {
    Object& root = MakeCanvas();
    Object& label = Element(root, "Label", vec2(100, 50), vec2(400, 200));
    Text& text = label.AddComponent<Text>();
    text.text = "Level 3/18\nKeys";
    text.fontSize = 40;
    text.alignment = TextAnchor::MiddleCenter;
    text.color = Color{0, 1, 0, 1};
    // Moves away from scale 1, so that a glyph placed in units instead of pixels would show up as
    // a failure.
    input.SetScreenSize(vec2(1280, 720));
    Build();
    const std::vector<CanvasVertex> vs = Of(text);
    ASSERT_EQ(vs.size(), 4u * 13);  // thirteen characters that are not spaces or newlines
    TextLayout layout;
    // The expected glyphs come from laying out the text directly in canvas units, in a 400x200
    // rectangle around the element's centred pivot. The loop below then only has to scale and
    // shift them.
    uidraw::Sans().Layout(text.text, Rect{-200, -100, 400, 200}, TextSettings{40, TextAnchor::MiddleCenter, true},
                          layout);
    ASSERT_EQ(layout.glyphs.size(), 13u);
    const float s = 2.0f / 3;
    // The element's position is scaled as well: (640 + 66.67, 360 + 33.33) is about (706.67,
    // 393.33).
    const vec2 centre = vec2(640, 360) + vec2(100, 50) * s;
    // Each glyph owns four consecutive vertices in layout order. The first is the rectangle's
    // lower-left corner and the third the opposite one, so these two fix the whole quad.
    for (size_t g = 0; g < 13; ++g) {
        const Rect& r = layout.glyphs[g].rect;
        EXPECT_NEAR(vs[g * 4].position.x, centre.x + r.x * s, 1e-3f);
        EXPECT_NEAR(vs[g * 4].position.y, centre.y + r.y * s, 1e-3f);
        EXPECT_NEAR(vs[g * 4 + 2].position.x, centre.x + (r.x + r.width) * s, 1e-3f);
        EXPECT_NEAR(vs[g * 4 + 2].position.y, centre.y + (r.y + r.height) * s, 1e-3f);
        EXPECT_EQ(vs[g * 4].uv, layout.glyphs[g].uvMin);
        EXPECT_EQ(vs[g * 4].color, PackColor(text.color));
        EXPECT_EQ(vs[g * 4].shade, float(int(CanvasShade::Text)));
    }
}

TEST_F(CanvasBuild, TurnedElementsTurnTheirQuads) {
    Object& root = MakeCanvas();
    Image& marker = AddImage(root, "Marker", vec2(0), vec2(20, 100));
    marker.transform().SetLocalEulerAngles(vec3(0, 0, 90));  // a quarter turn counter-clockwise
    Build();
    // The 20x100 image turns about its centred pivot at (960, 540) and so becomes 100 wide and 20
    // tall.
    ExpectBox(BoxOf(marker), vec2(910, 530), vec2(1010, 550));
}

TEST_F(CanvasBuild, LightBandsLieInsideThePictureAndPeakOnTheirCentreLine) {
    Object& root = MakeCanvas();
    Image& image = AddImage(root, "Shiny", vec2(0), vec2(400, 200), Color{1, 1, 1, 0.5f}, vec2(0));
    FixedBand& light = image.object().AddComponent<FixedBand>();
    // Centre 0.5 and width 0.25 make the band reach 0.125 to either side, from 0.375 to 0.625
    // along the sweep.
    light.band = LightBand{0.5f, 0.25f, Color{1, 1, 0.5f, 0.8f}};
    Build();
    const vec2 o(960, 540);
    std::vector<CanvasVertex> band;
    for (const CanvasVertex& v : Of(image))
        if (v.shade == float(int(CanvasShade::Masked))) band.push_back(v);
    // Stops here if the band is missing, since the loop below would otherwise pass without
    // checking anything.
    ASSERT_GE(band.size(), 6u);
    float strongest = 0;
    for (const CanvasVertex& v : band) {
        const vec2 local = v.position - o;
        EXPECT_GE(local.x, -1e-3f);
        EXPECT_LE(local.x, 400 + 1e-3f);
        EXPECT_GE(local.y, -1e-3f);
        EXPECT_LE(local.y, 200 + 1e-3f);
        // Runs from 0 at the lower-left corner to 1 at the upper-right one, so points of equal d
        // lie on slanted lines parallel to the other diagonal.
        const float d = (local.x / 400 + local.y / 200) / 2;  // the sweep position
        EXPECT_GE(d, 0.375f - 1e-4f);
        EXPECT_LE(d, 0.625f + 1e-4f);
        const Color c = UnpackColor(v.color);
        EXPECT_EQ(c.r, 1);
        // The colour went through one byte per channel, so 0.5 comes back only to within about
        // half of 1/255. The tolerance allows for that.
        EXPECT_NEAR(c.b, 0.5f, 0.003f);
        // Strength falls linearly from the centre line to the edges, times the image's alpha.
        EXPECT_NEAR(c.a, 0.8f * 0.5f * (1 - std::abs(d - 0.5f) / 0.125f), 0.004f);
        strongest = std::max(strongest, c.a);
        // A plain image's band samples the opaque texel, as the image does.
        EXPECT_EQ(v.uv, Of(image)[0].uv);
    }
    // The peak is 0.8 * 0.5 = 0.4. Finding it in a vertex shows that the mesh has points on the
    // centre line itself; with points on the edges alone the strength would be 0 everywhere.
    EXPECT_NEAR(strongest, 0.4f, 0.004f);

    // A band beyond the picture adds nothing; a transparent image shows no band either.
    light.band.center = 1.2f;
    // With its centre at 1.2 the band spans 1.075 to 1.325, wholly past the far corner at 1, so
    // only the image's own four vertices remain.
    Build();
    EXPECT_EQ(Of(image).size(), 4u);
    // Back inside the picture, so that the image's zero alpha is the only thing left that can hide
    // the band.
    light.band.center = 0.5f;
    image.color.a = 0;
    Build();
    EXPECT_TRUE(Of(image).empty());
    // Switched off, it draws nothing.
    image.color.a = 1;
    light.SetEnabled(false);
    Build();
    EXPECT_EQ(Of(image).size(), 4u);
}

// Uses a bare World of its own instead of the fixture's. Build must still return normally, leave
// both lists empty and report the reference resolution as the screen size, so callers never see a
// size of zero.
TEST_F(CanvasBuild, WithoutAnEventSystemThereIsNothingToDraw) {
    World other;
    CanvasRenderer lone(other);
    lone.Build();
    EXPECT_TRUE(lone.vertices().empty());
    EXPECT_TRUE(lone.batches().empty());
    EXPECT_EQ(lone.screenSize(), Canvas::kReferenceResolution);
}

}  // namespace
}  // namespace kw
