// Sliders: fitting values between min and max, whole numbers, value-changed events to listeners
// and to wired operations, and pressing and dragging along the track.
#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

// A target for wired value-changed calls.
class Recorder : public Behaviour {
public:
    KW_COMPONENT(UiTestRecorder, Behaviour)
    std::vector<float> values;
    void Take(float v) { values.push_back(v); }
    static void Reflect(TypeBuilder<Recorder>& t) { t.Method("Take", &Recorder::Take); }
};

class UiSlider : public UiWorld {
protected:
    UiSlider() : canvas(MakeCanvas()) {
        // A 400 x 40 slider in the middle of the screen, its track running from x 760 to 1160.
        Object& o = Picture(canvas, "Volume", {0, 0}, {400, 40});
        slider = &o.AddComponent<Slider>();
        Object& fillArea = Element(o, "Fill Area", {0, 0}, {0, 0}, vec2(0), vec2(1));
        fill = Element(fillArea, "Fill", {0, 0}, {0, 0}, vec2(0), vec2(0, 1)).GetComponent<RectTransform>();
        Object& handleArea = Element(o, "Handle Slide Area", {0, 0}, {0, 0}, vec2(0), vec2(1));
        handle = Picture(handleArea, "Handle", {0, 0}, {20, 40}).GetComponent<RectTransform>();
        slider->fillRect = fill;
        slider->handleRect = handle;
        slider->colors.fadeDuration = 0;
        slider->onValueChanged.AddListener([this](float v) { heard.push_back(v); });
        Object& r = world.CreateObject("Recorder");
        recorder = &r.AddComponent<Recorder>();
        const TypeInfo& type = Registry::Get().Of<Recorder>();
        WiredCall call;
        call.target = &r;
        call.component = &type;
        call.method = type.FindMethod("Take");
        slider->onValueChanged.wiredCalls().push_back(call);
    }

    Object& canvas;
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    Recorder* recorder = nullptr;
    std::vector<float> heard;
};

TEST_F(UiSlider, ValuesFitTheRangeWholeNumbersSnapAndOnlyChangesNotify) {
    slider->SetMinValue(1);
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    EXPECT_EQ(heard, std::vector<float>{1});  // the min lifted the value from 0
    heard.clear();
    recorder->values.clear();
    struct Case {
        float set, value;
        bool notified;
    };
    const Case cases[] = {
        {7.8f, 8, true}, {8.2f, 8, false}, {7.5f, 8, false}, {6.49f, 6, true},
        {11, 10, true},  {-3, 1, true},    {NAN, 1, false},  {INFINITY, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        heard.clear();
        slider->SetValue(c.set);
        EXPECT_EQ(slider->value(), c.value);
        EXPECT_EQ(heard, c.notified ? std::vector<float>{c.value} : std::vector<float>{});
    }
    // Wired operations with a float argument hear the same values as listeners in code.
    EXPECT_EQ(recorder->values, (std::vector<float>{8, 6, 10, 1}));

    heard.clear();
    slider->SetWholeNumbers(false);  // 1 stays 1: no change, no event
    slider->SetValue(2.25f);
    slider->SetMaxValue(2);  // clamps the value, and says so
    slider->SetValueWithoutNotify(1.5f);
    EXPECT_EQ(slider->value(), 1.5f);
    EXPECT_EQ(heard, (std::vector<float>{2.25f, 2}));
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.5f);
}

TEST_F(UiSlider, PressingAndDraggingAlongTheTrackSetsTheValue) {
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);
    Frame();
    EXPECT_EQ(handle->anchorMin().x, 0);

    Frame(Finger(0, TouchPhase::Began, {840, 540}));  // a fifth of the way along
    EXPECT_EQ(slider->value(), 2);
    EXPECT_EQ(slider->currentSelectionState(), SelectionState::Pressed);
    Frame(Finger(0, TouchPhase::Moved, {1090, 560}));  // 82.5 %: rounds to 8; y does not matter
    EXPECT_EQ(slider->value(), 8);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 0.8f);
    EXPECT_FLOAT_EQ(fill->anchorMin().x, 0);
    EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.8f);
    EXPECT_FLOAT_EQ(handle->anchorMax().x, 0.8f);
    Frame();
    // The handle sits at 80 % of the track: 760 + 320 pixels.
    EXPECT_NEAR(handle->GetWorldCorners()[0].x + 10, 1080, 1e-3f);
    Frame(Finger(0, TouchPhase::Moved, {1500, 700}));  // far past the end, off the slider
    EXPECT_EQ(slider->value(), 10);
    Frame(Finger(0, TouchPhase::Ended, {1500, 700}));
    EXPECT_EQ(heard, (std::vector<float>{2, 8, 10}));

    // Reversed, the track runs from its right end.
    slider->direction = SliderDirection::RightToLeft;
    Frame(Finger(0, TouchPhase::Began, {840, 540}));
    Frame(Finger(0, TouchPhase::Ended, {840, 540}));
    EXPECT_EQ(slider->value(), 8);
    EXPECT_FLOAT_EQ(fill->anchorMin().x, 0.2f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 1);

    // A slider that is not interactable ignores presses and drags.
    slider->SetInteractable(false);
    Frame(Finger(0, TouchPhase::Began, {1100, 540}));
    Frame(Finger(0, TouchPhase::Moved, {900, 540}));
    Frame(Finger(0, TouchPhase::Ended, {900, 540}));
    EXPECT_EQ(slider->value(), 8);
}

}  // namespace
}  // namespace kw::uitest
