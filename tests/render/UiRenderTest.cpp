// The canvas as drawn on the screen: text, plain and nine-sliced images in a screenshot of the
// keyway program, the canvas re-scaled for windows of other sizes, and the minimap widget showing
// the floor under its target with its heading marker. Pixel positions come from the same layout
// rules the canvas uses (1280x720 is 2/3 of the 1920x1080 reference).
#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include "engine/render/CanvasRenderer.h"
#include "engine/render/FontAtlas.h"
#include "engine/render/Screenshot.h"
#include "engine/scene/Content.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/render/UiDrawSupport.h"
#include "tests/support/TempContent.h"
#include "tests/ui/UiTestSupport.h"

namespace kw {
namespace {

namespace rt = rendertest;
using uidraw::Sans;
using uidraw::WritePicture;

// The screen pixel of a canvas point (canvas units from the canvas centre) at a screen size.
struct CanvasOnScreen {
    // Size of the window or picture in pixels. Half of it is the pixel position of the canvas
    // centre, where canvas points are counted from.
    vec2 screen;
    // Pixels per canvas unit. It is given by the test rather than asked of the canvas, so a wrong
    // scale in the canvas shows up as wrong colours.
    float scale;
    // Scales the point and moves it from the centre to a pixel, dropping the fraction. At 1280x720
    // and scale 2/3, canvas point (200, 200) becomes 640 + 133.3 and 360 + 133.3, so pixel (773,
    // 493). Canvas y grows upward and is passed on that way, without a flip here.
    const unsigned char* At(const rt::Image& image, vec2 canvasPoint) const {
        const vec2 p = screen * 0.5f + canvasPoint * scale;
        return image.AtScreen(int(p.x), int(p.y));
    }
};

TEST(CanvasScreenshot, TextPlainAndSlicedImagesShowWhereTheyAre) {
    // The caption's anchors span its whole parent and its sizeDelta is zero, so its rectangle is
    // exactly the panel's 600 by 700. The layout repeated further down relies on that.
    rt::Folder folder(R"(
        {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "clearColor": [0.2, 0.4, 0.6, 1]}]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"name": "Panel", "components": [
                {"type": "RectTransform", "anchoredPosition": [-480, 0], "sizeDelta": [600, 700]},
                {"type": "Image", "color": [0.9, 0.9, 0.9, 1]}],
             "children": [{"name": "Caption", "components": [
                {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                {"type": "Text", "text": "I\nI", "fontSize": 200, "alignment": "MiddleCenter", "color": [0.1, 0.1, 0.5, 1]}]}]},
            {"name": "Red", "components": [
                {"type": "RectTransform", "anchoredPosition": [200, 200], "sizeDelta": [100, 100]},
                {"type": "Image", "color": [1, 0, 0, 1]}]},
            {"name": "Frame", "components": [
                {"type": "RectTransform", "anchoredPosition": [300, -150], "sizeDelta": [420, 240]},
                {"type": "Image", "sprite": "sprites/frame.png", "imageType": "Sliced", "border": [20, 20, 20, 20]}]}]})");
    // Corners red, edges green, centre blue; 20-pixel borders.
    WritePicture(folder.content() / "sprites/frame.png", 60, 60, [](int x, int y) {
        // Counts on how many axes the pixel lies in the border. Pixel (5, 5) gives 2, a corner;
        // (30, 5) gives 1, an edge; (30, 30) gives 0, the centre.
        const int edges = (x < 20 || x >= 40) + (y < 20 || y >= 40);
        return edges == 2   ? glm::u8vec4(255, 0, 0, 255)
               : edges == 1 ? glm::u8vec4(0, 255, 0, 255)
                            : glm::u8vec4(0, 0, 255, 255);
    });
    const rt::fs::path png = folder.dir() / "ui.png";
    rt::ChildResult r = folder.Run({"--frames", "6", "--screenshot", png.string(), "--at", "0.05"}, rt::kOffscreen);
    // Asserted before the picture is loaded, so a failed run reports the program's own error text
    // instead of a missing file.
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("canvas:"), std::string::npos) << r.err;
    const rt::Image image = rt::LoadPng(png);
    // The pixel positions below hold only for this size: 1280/1920 and 720/1080 both give the
    // scale 2/3.
    ASSERT_EQ(image.width, 1280) << r.err;
    const CanvasOnScreen on{vec2(1280, 720), 2.0f / 3};

    // The two capital I's of the caption, laid out as the canvas lays them out.
    TextLayout layout;
    // The rectangle is the panel's, with its origin in the panel's centre. Glyph positions
    // therefore become canvas points once the panel's position is added.
    Sans().Layout("I\nI", Rect{-300, -350, 600, 700}, TextSettings{200, TextAnchor::MiddleCenter, true}, layout);
    // The line break yields no glyph, so only the two letters count.
    ASSERT_EQ(layout.glyphs.size(), 2u);
    const vec2 panel(-480, 0);
    // The middle of a capital I's quad falls on its upright stroke, so it must have the text
    // colour: 0.1 and 0.5 of 255 round to 26 and 128.
    for (const GlyphQuad& q : layout.glyphs)
        EXPECT_TRUE(rt::NearColour(on.At(image, panel + q.rect.center()), 26, 26, 128, 3)) << "in a stroke of an I";
    // Height of a capital at this font size, 145.8 canvas units.
    const float capital = 0.729f * 200;
    // Midway between the foot of the first line, which is its baseline, and the top of the second,
    // which is its baseline plus the height of a capital.
    const float gap = (layout.lines[0].baseline + layout.lines[1].baseline + capital) / 2;  // between the lines
    // Both lines hold the same letter and are centred, so this x serves for either of them.
    const float x = layout.glyphs[0].rect.center().x;
    EXPECT_TRUE(rt::NearColour(on.At(image, panel + vec2(x, gap)), 230, 230, 230, 2)) << "between the lines";
    // Half a capital above the baseline is the middle of the letter's height. Going 60 units to
    // the right, 40 pixels, leaves the stroke and must show the panel's grey again.
    EXPECT_TRUE(
        rt::NearColour(on.At(image, panel + vec2(x + 60, layout.lines[0].baseline + capital / 2)), 230, 230, 230, 2))
        << "beside the first I";
    // The panel reaches up to y = 350, so 330 is still on it and 370 in the next check is past it,
    // where the camera's clear colour shows.
    EXPECT_TRUE(rt::NearColour(on.At(image, vec2(-480, 330)), 230, 230, 230, 2)) << "the panel above the text";
    EXPECT_TRUE(rt::NearColour(on.At(image, vec2(-480, 370)), 51, 102, 153, 2)) << "above the panel";

    EXPECT_TRUE(rt::NearColour(on.At(image, vec2(200, 200)), 255, 0, 0)) << "the red image";
    // The red image covers x from 150 to 250, so 260 is 10 units past its edge.
    EXPECT_TRUE(rt::NearColour(on.At(image, vec2(260, 200)), 51, 102, 153)) << "beside it";

    // The sliced frame: 20-unit corners and edges whatever its size, the centre stretched.
    const vec2 lowerLeft = vec2(300, -150) - vec2(210, 120);
    // One point of the frame with the colour expected there. The frame is 420 by 240 units.
    struct Sample {
        vec2 at;  // from the frame's lower-left corner
        int r, g, b;
        const char* where;
    };
    // The last sample tells slicing from plain stretching. Stretched over 420 units, the 60-pixel
    // picture would show its column 60 * 60 / 420 = 8.6 at this point, which is in the green
    // border. With slicing the border ends at 20 units, so the point is blue.
    const Sample samples[] = {
        {{7, 7}, 255, 0, 0, "lower-left corner"},
        {{413, 233}, 255, 0, 0, "upper-right corner"},
        {{7, 120}, 0, 255, 0, "left edge"},
        {{210, 7}, 0, 255, 0, "bottom edge"},
        {{210, 120}, 0, 0, 255, "centre"},
        {{60, 120}, 0, 0, 255, "a third of the way in: centre, as the corners kept their size"},
    };
    for (const Sample& s : samples)
        EXPECT_TRUE(rt::NearColour(on.At(image, lowerLeft + s.at), s.r, s.g, s.b, 4)) << s.where;
}

class CanvasWindow : public uitest::UiWorld {};

TEST_F(CanvasWindow, ResizedWindowsDrawTheCanvasToTheirScale) {
    // Outside the child this only starts the test again in a child process and returns. Everything
    // below runs in the child.
    if (!rt::GlChild::InChild()) return rt::GlChild::RunThisTest();
    Object& root = MakeCanvas();
    // Centred at (300, 150) with size 600 by 300, so the block's lower-left corner lies exactly on
    // the canvas centre and its upper-right corner at (600, 300).
    Image& block = *Picture(root, "Block", vec2(300, 150), vec2(600, 300)).GetComponent<Image>();
    block.color = Color{1, 0.5f, 0, 1};
    Object& label = Element(root, "Label", vec2(-500, 0), vec2(400, 400));
    Text& text = label.AddComponent<Text>();
    text.text = "I";
    text.fontSize = 300;
    text.alignment = TextAnchor::MiddleCenter;
    TextLayout layout;
    // The label's own 400 by 400 rectangle around its centre; the label's position is added for
    // the stroke below.
    Sans().Layout("I", Rect{-200, -200, 400, 400}, TextSettings{300, TextAnchor::MiddleCenter, true}, layout);
    ASSERT_EQ(layout.glyphs.size(), 1u);
    const vec2 stroke = vec2(-500, 0) + layout.glyphs[0].rect.center();

    struct Case {
        glm::ivec2 size;
        // For 600x600 the ratios are 0.3125 and 0.5556. The mean of their logarithms amounts to
        // the square root of their product, 0.4166667. For 640x360 both ratios are 1/3, so the
        // mean changes nothing.
        float scale;
    };
    // 16:9 at a third of the reference, then a square window: 2 ^ mean(log2(600/1920), log2(600/1080)).
    const Case cases[] = {{{640, 360}, 1.0f / 3}, {{600, 600}, 0.4166667f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size.x);
        rt::GlWindow window(c.size.x, c.size.y);
        ASSERT_TRUE(window.opened());
        // If the window came out at another size, the expected scale would be wrong and every
        // colour check below would mislead.
        ASSERT_EQ(window.size(), c.size);
        input.SetScreenSize(vec2(c.size));
        // Declared after the window, so it is destroyed before it at the end of each round, while
        // the window still exists.
        CanvasRenderer canvas(world);  // one per GL context
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        canvas.Draw(window.size());
        // The block and the letter must share one draw call, although one is an image and the
        // other text.
        EXPECT_EQ(canvas.stats().drawCalls, 1);
        const rt::Image image = rt::FromPixels(ReadFramePixels(window.size()));
        const CanvasOnScreen on{vec2(c.size), c.scale};
        // The block's corners, 4 units inside and outside.
        for (vec2 corner : {vec2(0, 0), vec2(600, 0), vec2(0, 300), vec2(600, 300)}) {
            // Points from the corner toward the block's centre, 12 units on each axis: (12, 12)
            // for corner (0, 0) and (-12, -12) for (600, 300). That is 4 pixels at scale 1/3 and 5
            // at 0.4167, enough to stay clear of the edge pixels.
            const vec2 inward = glm::sign(vec2(300, 150) - corner) * 12.0f;
            const vec2 point = vec2(0, 0) + corner;
            EXPECT_TRUE(rt::NearColour(on.At(image, point + inward), 255, 128, 0)) << corner.x << "," << corner.y;
            EXPECT_TRUE(rt::NearColour(on.At(image, point - inward), 0, 0, 0)) << corner.x << "," << corner.y;
        }
        EXPECT_TRUE(rt::NearColour(on.At(image, stroke), 255, 255, 255, 3)) << "the I";
        // 80 units are about 27 pixels in the smaller scale and 33 in the larger, past the stroke
        // in both windows.
        EXPECT_TRUE(rt::NearColour(on.At(image, stroke + vec2(80, 0)), 0, 0, 0, 3)) << "beside the I";
    }
}

TEST_F(CanvasWindow, LightBandsLightOnlyWhereThePictureIs) {
    if (!rt::GlChild::InChild()) return rt::GlChild::RunThisTest();
    Registry::Get().Of<uidraw::FixedBand>();
    test::TempContent files;
    Content content(files.root());
    // Left half clear, right half dark grey.
    WritePicture(files.root() / "sprites/half.png", 20, 20,
                 [](int x, int) { return x < 10 ? glm::u8vec4(0, 0, 0, 0) : glm::u8vec4(60, 60, 60, 255); });
    // A 640x360 window has the scale 1/3, so the 600-unit picture covers 200 by 200 pixels and
    // fits.
    rt::GlWindow window(640, 360);
    ASSERT_TRUE(window.opened());
    input.SetScreenSize(vec2(window.size()));
    Object& root = MakeCanvas();
    Object& picture = Element(root, "Picture", vec2(0), vec2(600, 600));
    picture.AddComponent<Image>().sprite = "sprites/half.png";
    auto& band = picture.AddComponent<uidraw::FixedBand>();
    band.band = LightBand{0.5f, 2.0f, Color{1, 1, 1, 1}};  // over all of it, strongest through the centre
    CanvasRenderer canvas(world);
    // The sprite is named by a file path, so this canvas needs the content folder. The test above
    // draws only a plain colour and text.
    canvas.SetContent(&content);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    canvas.Draw(window.size());
    const rt::Image image = rt::FromPixels(ReadFramePixels(window.size()));
    const CanvasOnScreen on{vec2(window.size()), 1.0f / 3};
    // At (u, v) = (0.75, 0.5) the band's strength is 1 - |0.625 - 0.5|: grey 60 lit toward white.
    const int lit = int(std::lround(60 + (255 - 60) * 0.875f));
    // x = 150 is a quarter of the width right of the centre, so u = 0.5 + 150 / 600 = 0.75. The
    // expected grey is 60 + 195 * 0.875 = 230.6, rounded to 231.
    EXPECT_TRUE(rt::NearColour(on.At(image, vec2(150, 0)), lit, lit, lit, 3)) << "the opaque half, lit";
    // Here u is 0.25, in the part with zero alpha. Light added without regard to the picture's
    // alpha would show on the black background.
    EXPECT_TRUE(rt::NearColour(on.At(image, vec2(-150, 0)), 0, 0, 0)) << "the clear half stays dark";
}

TEST(MinimapScreenshot, TheMapShowsTheFloorUnderTheTargetAndTheTurnedMarker) {
    // The white ambient light is there so that the floor shows its own colour, (51, 204, 77). The
    // player has no components, so nothing of its own covers the floor in the map.
    rt::Folder folder(R"(
        {"name": "Eye", "tag": "MainCamera", "position": [0, 5, 0], "rotation": [-80, 0, 0],
         "components": [{"type": "Camera", "clearColor": [0.2, 0.4, 0.6, 1]}]},
        {"name": "Settings", "components": [{"type": "RenderSettings", "ambientColor": [1, 1, 1, 1]}]},
        {"name": "Floor", "scale": [5, 1, 5], "components": [
            {"type": "MeshHolder", "mesh": "builtin:plane"}, {"type": "MeshRenderer", "color": [0.2, 0.8, 0.3, 1]}]},
        {"id": "player", "name": "Player", "position": [1, 1, 2], "rotation": [0, 90, 0]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"id": "map", "name": "MiniMap", "components": [
                {"type": "RectTransform", "anchoredPosition": [500, 200], "sizeDelta": [300, 300]},
                {"type": "Image"},
                {"type": "Minimap", "target": "#player", "image": "#map", "marker": "#marker",
                 "backgroundColor": [0, 0, 0, 1]}],
             "children": [{"id": "marker", "name": "Marker", "components": [
                {"type": "RectTransform", "sizeDelta": [20, 80]}, {"type": "Image", "color": [1, 0, 0, 1]}]}]}]})");
    const rt::fs::path png = folder.dir() / "map.png";
    rt::ChildResult r = folder.Run({"--frames", "6", "--screenshot", png.string(), "--at", "0.05"}, rt::kOffscreen);
    ASSERT_EQ(r.status, 0) << r.err;
    const rt::Image image = rt::LoadPng(png);
    ASSERT_EQ(image.width, 1280) << r.err;
    const CanvasOnScreen on{vec2(1280, 720), 2.0f / 3};
    // The map is 300 units wide around this point, so it ends 150 units from it on each side. The
    // samples at 130 lie just inside and the one at 170 just outside.
    const vec2 centre(500, 200);
    // The floor all over the map (not the map's black background, not the sky behind the canvas).
    for (vec2 at : {vec2(-130, -130), vec2(130, -130), vec2(-130, 130), vec2(130, 130), vec2(0, -100)})
        EXPECT_TRUE(rt::NearColour(on.At(image, centre + at), 51, 204, 77, 3)) << at.x << "," << at.y;
    EXPECT_TRUE(rt::NearColour(on.At(image, centre + vec2(170, 0)), 51, 102, 153)) << "beyond the map";
    // The marker in the middle, turned a quarter clockwise for a target facing east.
    EXPECT_TRUE(rt::NearColour(on.At(image, centre), 255, 0, 0)) << "marker";
    // The marker is 20 wide and 80 high. Upright, it would reach only 10 units sideways; after a
    // quarter turn it reaches 40, so this point is red.
    EXPECT_TRUE(rt::NearColour(on.At(image, centre + vec2(30, 0)), 255, 0, 0)) << "marker turned across";
    // An upright marker would cover this point, 30 being less than its half height of 40. Turned,
    // it reaches only 10 units up, so the floor must show.
    EXPECT_TRUE(rt::NearColour(on.At(image, centre + vec2(0, 30)), 51, 204, 77, 3))
        << "where the unturned marker would be";
}

}  // namespace
}  // namespace kw
