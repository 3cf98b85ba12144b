// Buttons: click listeners at run time, the visual state and its tint, the interactable switch, and
// a derived button extending the state transition.
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

// Shows its caption only in the normal state and hides it when disabled, as a caption button does.
class CaptionButton : public Button {
public:
    KW_COMPONENT(UiTestCaptionButton, Button)
    Ref<Object> caption;
    // Every state the override was given, oldest first, including those that arrive before a
    // caption is set.
    std::vector<SelectionState> shown;

protected:
    // The base runs first so the tint is still applied; without that call only the caption would
    // react. Highlighted, Pressed and Selected are recorded but leave the caption as the last
    // Normal or Disabled set it.
    void DoStateTransition(SelectionState state, bool instant) override {
        Button::DoStateTransition(state, instant);
        shown.push_back(state);
        if (!caption) return;
        if (state == SelectionState::Normal) caption->SetActive(true);
        if (state == SelectionState::Disabled) caption->SetActive(false);
    }
};

class UiButton : public UiWorld {
protected:
    UiButton() : canvas(MakeCanvas()) {}

    // The position counts from the canvas centre, so on the 1920x1080 screen a button at {0, 0}
    // spans (860, 490) to (1060, 590), and a tap at (960, 540) hits its middle.
    Button& MakeButton(const std::string& name, vec2 position) {
        return Picture(canvas, name, position, {200, 100}).AddComponent<Button>();
    }
    // Press and release go into separate frames, so the UI sees the finger down before it sees it
    // lifted.
    void Tap(vec2 p) {
        Frame(Finger(0, TouchPhase::Began, p));
        Frame(Finger(0, TouchPhase::Ended, p));
    }

    Object& canvas;
};

TEST_F(UiButton, ClickListenersAreAddedAndRemovedAtRunTime) {
    Button& button = MakeButton("Play", {0, 0});
    int first = 0, second = 0, once = 0;
    int firstId = button.onClick.AddListener([&] { ++first; });
    button.onClick.AddListener([&] { ++second; });
    Tap({960, 540});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    button.onClick.RemoveListener(firstId);
    // Declared before the listener and captured by reference, because the id is known only once
    // AddListener has returned; the listener reads it later, during the click.
    int onceId = 0;
    onceId = button.onClick.AddListener([&] {
        ++once;
        button.onClick.RemoveListener(onceId);  // removes itself while the click runs
    });
    // Of these two taps the self-removing listener sees only the first, while the second listener
    // counts both and goes from 1 to 3.
    Tap({960, 540});
    Tap({960, 540});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 3);
    EXPECT_EQ(once, 1);

    // Sliding off before lifting is no click; neither is the right mouse button.
    Frame(Finger(0, TouchPhase::Began, {960, 540}));
    // At y 900 the finger is far above the button's top edge at 590, so the release lands outside.
    Frame(Finger(0, TouchPhase::Moved, {960, 900}));
    Frame(Finger(0, TouchPhase::Ended, {960, 900}));
    input.SetMousePresent(true);
    // Position and button change in the same frame, so the right press already happens over the
    // button.
    Frame(All({[](InputState& in) {
                   in.SetMousePosition({960, 540});
               },
               [](InputState& in) { in.SetMouseButton(1, true); }}));
    Frame([](InputState& in) { in.SetMouseButton(1, false); });
    EXPECT_EQ(second, 3);
    // The mouse has not moved since the right click, so this left click counting shows that the
    // button index made the difference, not the position.
    Frame([](InputState& in) { in.SetMouseButton(0, true); });
    Frame([](InputState& in) { in.SetMouseButton(0, false); });
    EXPECT_EQ(second, 4);
}

// Code that takes a button over replaces the listeners it added; what the scene wired stays.
TEST_F(UiButton, RemovingAllListenersKeepsTheSceneWiredCalls) {
    Button& button = MakeButton("Crane", {0, 0});
    // Spans x 1260 to 1460, out of reach of the tap at 960, so its listener can run only through
    // the wired call.
    Button& other = MakeButton("Other", {400, 0});
    int wired = 0, added = 0;
    other.onClick.AddListener([&] { ++wired; });
    // Stands for a call stored in a scene: clicking the first button calls Press on the other one,
    // whose own listener then raises wired.
    WiredCall call;
    call.target = other.object();
    call.component = &Registry::Get().Of<Button>();
    call.method = call.component->FindMethod("Press");
    ASSERT_NE(call.method, nullptr);
    button.onClick.wiredCalls().push_back(call);
    button.onClick.AddListener([&] { ++added; });
    button.onClick.AddListener([&] { ++added; });
    button.onClick.RemoveAllListeners();
    // The wired call is still in its list here, so the count covers only listeners added by code.
    EXPECT_EQ(button.onClick.listenerCount(), 0);
    // Adds 10 rather than 1 so that a surviving old listener would show: one left over would give
    // 11, two would give 12.
    button.onClick.AddListener([&] { added += 10; });
    Tap({960, 540});
    EXPECT_EQ(wired, 1);
    EXPECT_EQ(added, 10);
}

TEST_F(UiButton, EachStateShowsItsTint) {
    Button& button = MakeButton("Play", {0, 0});
    // Without a fade the tint reaches its target within the frame that changes the state, so each
    // step can be checked after a single frame.
    button.colors.fadeDuration = 0;
    button.colors.highlightedColor = {0.9f, 0.9f, 0.9f, 1};
    button.colors.pressedColor = {0.5f, 0.5f, 0.5f, 1};
    button.colors.selectedColor = {0.8f, 0.8f, 1, 1};
    button.colors.disabledColor = {0.5f, 0.5f, 0.5f, 0.5f};
    Image& image = *button.GetComponent<Image>();
    input.SetMousePresent(true);
    auto mouse = [](vec2 p) { return [=](InputState& in) { in.SetMousePosition(p); }; };
    auto left = [](bool down) { return [=](InputState& in) { in.SetMouseButton(0, down); }; };
    auto off = [&](InputState&) { button.SetInteractable(false); };
    auto on = [&](InputState&) { button.SetInteractable(true); };

    struct Step {
        const char* what;
        Events events;
        SelectionState state;
        Color tint;
    };
    // The steps build on each other and must stay in order: mouse position and held button carry
    // over. The press elsewhere, for example, needs no move because the drag left the mouse at
    // (100, 100).
    const Step steps[] = {
        {"at rest", mouse({100, 100}), SelectionState::Normal, button.colors.normalColor},
        {"the mouse comes over it", mouse({960, 540}), SelectionState::Highlighted, button.colors.highlightedColor},
        {"pressed", left(true), SelectionState::Pressed, button.colors.pressedColor},
        {"dragged off, still held", mouse({100, 100}), SelectionState::Pressed, button.colors.pressedColor},
        {"released off it: selected by the press", left(false), SelectionState::Selected, button.colors.selectedColor},
        {"a press elsewhere clears the selection", left(true), SelectionState::Normal, button.colors.normalColor},
        {"released", left(false), SelectionState::Normal, button.colors.normalColor},
        {"made non-interactable", off, SelectionState::Disabled, button.colors.disabledColor},
        {"hovered while disabled", mouse({960, 540}), SelectionState::Disabled, button.colors.disabledColor},
        {"pressed while disabled", left(true), SelectionState::Disabled, button.colors.disabledColor},
        {"interactable again, under the mouse", All({left(false), on}), SelectionState::Highlighted,
         button.colors.highlightedColor},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Frame(s.events);
        EXPECT_EQ(button.currentSelectionState(), s.state);
        EXPECT_EQ(button.currentTint(), s.tint);
        EXPECT_EQ(image.tint(), s.tint);
    }
    // The last step left the highlighted tint of 0.9 with alpha 1, so red is 1 * 0.9, green 0 *
    // 0.9 and alpha 0.5 * 1.
    image.color = {1, 0, 0, 0.5f};  // the image's own colour and the tint multiply
    Color shown = image.displayedColor();
    EXPECT_FLOAT_EQ(shown.r, 0.9f);
    EXPECT_FLOAT_EQ(shown.g, 0);
    EXPECT_FLOAT_EQ(shown.a, 0.5f);
}

TEST_F(UiButton, ANonInteractableButtonTakesPressesWithoutActing) {
    Object& panel = Picture(canvas, "Panel", {0, 0}, {800, 600});
    // Records the pointer events that reach the panel behind the button, for Take to return.
    Probe(panel);
    Button& button = Picture(panel, "Locked", {0, 0}, {200, 100}).AddComponent<Button>();
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });
    button.SetInteractable(false);
    for (int i = 0; i < 10; ++i) Frame();  // past the tint's fade
    EXPECT_EQ(button.currentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(button.GetComponent<Image>()->tint(), button.colors.disabledColor);

    Tap({960, 540});
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button.currentSelectionState(), SelectionState::Disabled);
    EXPECT_EQ(Take(), Lines{});  // it still owns the press: nothing reaches the panel
    button.Press();              // nor does code pressing it act
    EXPECT_EQ(clicks, 0);

    // A switched-off button component is no handler at all: its presses fall to the panel.
    button.SetEnabled(false);
    Tap({960, 540});
    EXPECT_EQ(Take(), (Lines{"Panel enter 0", "Panel down 0", "Panel up 0", "Panel click 0", "Panel exit 0"}));

    // Both switches have to go back, since the button was made non-interactable before it was
    // disabled. The listener added at the start is still there and gets its first click.
    button.SetEnabled(true);
    button.SetInteractable(true);
    Tap({960, 540});
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiButton, TintsFadeOnTheRealClockAlsoWhenPaused) {
    Button& button = MakeButton("Play", {0, 0});
    button.colors.fadeDuration = 0.1f;
    Image& image = *button.GetComponent<Image>();
    // Game time stands still from here, so only the real seconds passed to Frame can move the
    // fade.
    world.time().SetTimeScale(0);
    Frame(Finger(0, TouchPhase::Began, {960, 540}));
    EXPECT_FLOAT_EQ(image.tint().r, 1);
    // Half of the 0.1 second fade, so red is midway between the normal 1 and the pressed colour.
    Frame(nullptr, 0.05f);
    EXPECT_NEAR(image.tint().r, (1 + button.colors.pressedColor.r) / 2, 1e-4f);
    // The total is now 0.11 seconds, past the end of the fade; the tint must stop exactly on the
    // pressed colour and not overshoot, hence the exact comparison.
    Frame(nullptr, 0.06f);
    EXPECT_EQ(image.tint(), button.colors.pressedColor);
    EXPECT_EQ(button.currentTint(), button.colors.pressedColor);
}

TEST_F(UiButton, ADerivedButtonExtendsTheStateTransition) {
    Object& o = world.CreateObject("Next", &canvas.transform());
    o.SetActive(false);  // built as a scene builds it: fields first, then enabled
    o.AddComponent<RectTransform>().SetSizeDelta({200, 100});
    o.AddComponent<Image>();
    auto& button = o.AddComponent<CaptionButton>();
    Object& caption = world.CreateObject("Caption", &o.transform());
    caption.AddComponent<Text>().text = "Next";
    // Set before the object is activated, so the first transition already finds a caption to hide.
    button.caption = &caption;
    button.colors.fadeDuration = 0;
    button.SetInteractable(false);
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });

    o.SetActive(true);
    // A single entry means no Normal transition came first, which would have shown the caption for
    // a moment.
    EXPECT_EQ(button.shown, std::vector<SelectionState>{SelectionState::Disabled});
    EXPECT_FALSE(caption.activeSelf());
    EXPECT_EQ(o.GetComponent<Image>()->tint(), button.colors.disabledColor);  // the base still tints

    button.SetInteractable(true);
    // No frame has run since the switch: the Normal transition that shows the caption happens
    // inside SetInteractable.
    EXPECT_TRUE(caption.activeSelf());
    Frame(Finger(0, TouchPhase::Began, {960, 540}));
    EXPECT_EQ(button.shown.back(), SelectionState::Pressed);
    EXPECT_TRUE(caption.activeSelf());  // pressed leaves the caption alone
    Frame(Finger(0, TouchPhase::Ended, {960, 540}));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace kw::uitest
