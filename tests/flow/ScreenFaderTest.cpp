// The fader: a fixed fraction of the alpha per frame, whatever the frame time, down to exactly 0.
#include "game/flow/ScreenFader.h"

#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

class ScreenFaderTest : public FlowWorld {};

TEST_F(ScreenFaderTest, EachFrameRemovesTheSameFractionOfTheAlpha) {
    Object& o = Dormant("Fader");
    Image& image = o.AddComponent<Image>();
    image.color = Color{0.2f, 0.4f, 0.6f, 1};
    ScreenFader& fader = o.AddComponent<ScreenFader>();
    fader.fader = image;
    fader.fadeSpeed = 0.5f;
    o.SetActive(true);

    Frame(0.02f);
    EXPECT_FLOAT_EQ(image.color.a, 0.5f);
    Frame(0.2f);  // a long frame fades no further than a short one
    EXPECT_FLOAT_EQ(image.color.a, 0.25f);
    world.time().SetTimeScale(0);
    Frame(0.02f);
    EXPECT_FLOAT_EQ(image.color.a, 0.125f);
    EXPECT_FLOAT_EQ(image.color.g, 0.4f) << "only the alpha changes";

    fader.fadeSpeed = 1;
    Frame();
    EXPECT_EQ(image.color.a, 0);
    Frames(3);
    EXPECT_EQ(image.color.a, 0);
}

}  // namespace
}  // namespace kw::flowtest
