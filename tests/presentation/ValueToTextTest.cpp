// A slider's label shows its value truncated toward zero, through the slider's value-changed event.
#include "game/presentation/ValueToText.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

// Drives a label through a slider's change event and reads the text it ends up with. The fixture
// builds the slider and the label separately and joins them by a listener that calls UpdateText,
// so a test can leave out the text or clear the slider and see what is reported.
class ValueToTextTest : public FlowWorld {
protected:
    Slider& MakeSlider() {
        Slider& s = world.CreateObject("SensitivitySlider").AddComponent<Slider>();
        // Far wider than any value used in the tests, so that clamping to the range cannot alter
        // what the label shows.
        s.SetMinValue(-1e12f);
        s.SetMaxValue(1e12f);
        return s;
    }
    ValueToText& Label(Slider& slider, bool withText = true) {
        Object& o = world.CreateObject("SensitivityValue");
        if (withText) o.AddComponent<Text>().text = "?";
        ValueToText& v = o.AddComponent<ValueToText>();
        v.slider = &slider;
        // The listener holds the label by reference, so the label must still exist whenever the
        // slider's value changes.
        slider.onValueChanged.AddListener([&v](float) { v.UpdateText(); });
        return v;
    }
};

struct TruncationCase {
    float value;
    const char* shown;
};

class ValueToTextTruncation : public ValueToTextTest, public ::testing::WithParamInterface<TruncationCase> {};

TEST_P(ValueToTextTruncation, ShowsTheValueTruncatedTowardZero) {
    Slider& slider = MakeSlider();
    ValueToText& label = Label(slider);
    slider.SetValue(0.25f);  // a change, whatever the case's value
    slider.SetValue(GetParam().value);
    EXPECT_EQ(label.text->text, GetParam().shown);
}

// -2.9 gives -2, where rounding down would give -3, and -0.5 gives a plain 0 without a minus sign.
// 1e10 does not fit a 32-bit integer, yet its digits must all appear.
INSTANTIATE_TEST_SUITE_P(Values, ValueToTextTruncation,
                         ::testing::Values(TruncationCase{2.9f, "2"}, TruncationCase{-2.9f, "-2"}, TruncationCase{7, "7"},
                                           TruncationCase{0.5f, "0"}, TruncationCase{-0.5f, "0"},
                                           TruncationCase{10, "10"}, TruncationCase{-1, "-1"},
                                           TruncationCase{1e10f, "10000000000"}));

TEST_F(ValueToTextTest, TheLabelIsTakenFromItsOwnObject) {
    Slider& slider = MakeSlider();
    ValueToText& label = Label(slider);
    EXPECT_EQ(label.text.Get(), label.object().GetComponent<Text>());
}

TEST_F(ValueToTextTest, MissingTextOrSliderIsLoggedOnceAndNothingChanges) {
    Slider& slider = MakeSlider();
    ValueToText& bare = Label(slider, false);
    slider.SetValue(3);
    slider.SetValue(4);
    EXPECT_TRUE(log.HasError({"SensitivityValue", "text"}));

    ValueToText& unhooked = Label(slider);
    unhooked.slider = nullptr;
    unhooked.UpdateText();
    unhooked.UpdateText();
    EXPECT_EQ(unhooked.text->text, "?");
    EXPECT_TRUE(log.HasError({"SensitivityValue", "slider"}));
    // Two updates without a text and two without a slider make two errors in all: one for each
    // missing reference, not one for each call.
    EXPECT_EQ(log.errors().size(), 2u);
    (void)bare;
}

}  // namespace
}  // namespace kw::flowtest
