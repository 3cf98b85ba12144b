// Keyboard and gamepad navigation: which buttons the keys reach, moving by direction and by Tab,
// pressing, the focus frame, the back key, sliders, and the play controls' claim on the keys.
#include "engine/ui/Navigation.h"
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

Events Key(const char* name, bool down) {
    return [=](InputState& in) { in.SetKey(name, down); };
}

// A behaviour standing for the play controls.
class Player : public Behaviour {
public:
    KW_COMPONENT(UiTestNavigationPlayer, Behaviour)
};

class NavigationWorld : public UiWorld {
protected:
    // Top row a, b, c; d below b; then buttons the keys must not reach: one off the screen, one
    // scaled to nothing, one under a panel, one not interactable.
    NavigationWorld() : canvas(MakeCanvas()) {
        loop.inputHooks.push_back([this] { navigation.Update(); });
        a = &MakeButton("A", {-300, 200});
        b = &MakeButton("B", {0, 200});
        c = &MakeButton("C", {300, 200});
        d = &MakeButton("D", {0, -200});
        MakeButton("OffScreen", {1500, 0});
        MakeButton("Tiny", {-600, -200}).transform().SetLocalScale(vec3(0));
        MakeButton("Covered", {600, -200});
        Picture(canvas, "Cover", {600, -200}, {400, 300});
        MakeButton("Locked", {-300, -200}).SetInteractable(false);
        for (Button* button : {a, b, c, d})
            button->onClick.AddListener([this, button] { pressed.push_back(button->object().name()); });
        Frame();
    }

    Button& MakeButton(const std::string& name, vec2 position) {
        return Picture(canvas, name, position, {200, 100}).AddComponent<Button>();
    }
    // A key pressed in one frame and let go in the next.
    void Press(const char* key) {
        Frame(Key(key, true));
        Frame(Key(key, false));
    }
    // The name of the element the focus frame is on, or "" when no frame shows.
    std::string Framed() const {
        Object* frame = navigation.focusFrame();
        return frame ? frame->transform().parent()->object().name() : "";
    }

    Navigation navigation{world, eventSystem, input};
    Object& canvas;
    Button *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    std::vector<std::string> pressed;
};

TEST_F(NavigationWorld, TheFirstKeyShowsTheFocusAndArrowsMoveItToTheNearestReachableButton) {
    EXPECT_EQ(Framed(), "");
    struct Step {
        const char* key;
        const char* framed;
    };
    const Step steps[] = {
        {"RightArrow", "A"},  // the first key only shows the focus
        {"RightArrow", "B"},     {"RightArrow", "C"},
        {"RightArrow", "C"},  // nothing reachable further right: the covered and off-screen ones
        {"DownArrow", "D"},      {"UpArrow", "B"},
        {"LeftArrow", "A"},      {"DownArrow", "D"},  // not the locked one below A, nor the one scaled to nothing
        {"Gamepad DpadUp", "B"}, {"Gamepad DpadRight", "C"}};
    for (const Step& s : steps) {
        Press(s.key);
        EXPECT_EQ(Framed(), s.framed) << s.key;
    }
    EXPECT_EQ(eventSystem.currentSelected(), &c->object());
    EXPECT_EQ(c->currentSelectionState(), SelectionState::Selected);
    EXPECT_TRUE(pressed.empty());
}

TEST_F(NavigationWorld, TabGoesThroughTheReachableButtonsInHierarchyOrderAndShiftTabBack) {
    Press("Tab");
    EXPECT_EQ(Framed(), "A");
    for (const char* expected : {"B", "C", "D", "A"}) {
        Press("Tab");
        EXPECT_EQ(Framed(), expected);
    }
    Frame(Key("LeftShift", true));
    Press("Tab");
    EXPECT_EQ(Framed(), "D");
    Press("Tab");
    EXPECT_EQ(Framed(), "C");
}

TEST_F(NavigationWorld, SubmitKeysPressTheFocusedButtonOncePerPress) {
    Press("Return");  // shows the focus on A, presses nothing
    EXPECT_TRUE(pressed.empty());
    Frame(Key("Return", true));
    Frame();
    Frame(Key("Return", false));
    Press("RightArrow");
    for (const char* key : {"Space", "Gamepad A", "KeypadEnter"}) Press(key);
    EXPECT_EQ(pressed, (std::vector<std::string>{"A", "B", "B", "B"}));
}

TEST_F(NavigationWorld, TheFrameSurroundsTheFocusedButtonInVisibleBarsThatTakeNoPointers) {
    Press("DownArrow");  // the focus on A
    Object* frame = navigation.focusFrame();
    ASSERT_NE(frame, nullptr);
    std::vector<Image*> bars;
    frame->GetComponentsInChildren(bars);
    ASSERT_EQ(bars.size(), 4u);
    vec2 lo(INFINITY), hi(-INFINITY);
    for (Image* bar : bars) {
        EXPECT_EQ(bar->displayedColor().a, 1.0f);
        EXPECT_FALSE(bar->raycastTarget);
        for (const vec3& corner : bar->rectTransform()->GetWorldCorners()) {
            lo = glm::min(lo, vec2(corner));
            hi = glm::max(hi, vec2(corner));
        }
    }
    // Button A spans (560, 690) to (760, 790) on the screen; the frame lies 8 units outside it.
    EXPECT_EQ(lo, vec2(552, 682));
    EXPECT_EQ(hi, vec2(768, 798));
}

TEST_F(NavigationWorld, AFingerOrAMouseButtonHidesTheFocusAndTheNextKeyOnlyShowsItAgain) {
    Press("RightArrow");
    Press("RightArrow");
    EXPECT_EQ(Framed(), "B");
    Frame(Finger(0, TouchPhase::Began, {100, 100}));
    Frame(Finger(0, TouchPhase::Ended, {100, 100}));
    EXPECT_EQ(Framed(), "");
    Press("RightArrow");
    EXPECT_EQ(Framed(), "A") << "the tap on nothing cleared the selection: the first reachable one";
    Frame([](InputState& in) { in.SetMouseButton(0, true); });
    EXPECT_EQ(Framed(), "");
    Frame([](InputState& in) { in.SetMouseButton(0, false); });
}

TEST_F(NavigationWorld, AFocusedButtonThatGoesAwayHandsTheFocusToWhatIsStillReachable) {
    Press("RightArrow");
    Press("RightArrow");
    EXPECT_EQ(Framed(), "B");
    b->object().SetActive(false);
    Frame();
    EXPECT_EQ(Framed(), "A");
    a->transform().SetLocalScale(vec3(0));  // a panel scaled away
    Frame();
    EXPECT_EQ(Framed(), "C");
}

TEST_F(NavigationWorld, AHeldDirectionRepeatsAfterADelay) {
    Press("RightArrow");  // the focus on A
    Frame(Key("RightArrow", true));
    EXPECT_EQ(Framed(), "B");
    const int framesToRepeat = int(std::ceil(Navigation::kRepeatDelay / 0.02f));
    for (int i = 1; i < framesToRepeat; ++i) Frame();
    EXPECT_EQ(Framed(), "B");
    Frame();
    EXPECT_EQ(Framed(), "C");
}

TEST_F(NavigationWorld, TheBackKeyIsReportedForOneFrame) {
    Frame(Key("Gamepad B", true));
    EXPECT_TRUE(navigation.backPressed());
    Frame();
    EXPECT_FALSE(navigation.backPressed());
    Frame(Key("Gamepad B", false));
    Frame(Key("Backspace", true));
    EXPECT_TRUE(navigation.backPressed());
}

TEST_F(NavigationWorld, WhileThePlayControlsClaimTheKeysTheyDoNothingHere) {
    Press("RightArrow");
    auto& player = world.CreateObject("Player").AddComponent<Player>();
    navigation.ClaimKeys(player, true);
    Frame();
    EXPECT_EQ(Framed(), "") << "no focus in play";
    Press("RightArrow");
    Press("Space");
    Frame(Key("Gamepad B", true));
    EXPECT_FALSE(navigation.backPressed());
    Frame(Key("Gamepad B", false));
    EXPECT_TRUE(pressed.empty());

    navigation.ClaimKeys(player, false);
    Frame();
    EXPECT_EQ(Framed(), "A") << "the focus comes back where it was";
    navigation.ClaimKeys(player, true);
    world.Destroy(player.object());  // a claim ends with its owner
    Frame();
    Press("RightArrow");
    EXPECT_EQ(Framed(), "B");
}

TEST_F(NavigationWorld, ASliderTakesTheStepsAlongItsDirection) {
    Object& track = Picture(canvas, "Slider", {0, -400}, {600, 40});
    auto& slider = track.AddComponent<Slider>();
    slider.SetMaxValue(10);
    slider.SetWholeNumbers(true);
    slider.SetValue(5);
    Press("RightArrow");                                            // the focus on A
    for (const char* key : {"DownArrow", "DownArrow"}) Press(key);  // D, then the slider
    ASSERT_EQ(Framed(), "Slider");
    Press("RightArrow");
    Press("RightArrow");
    EXPECT_EQ(slider.value(), 7);
    Press("LeftArrow");
    EXPECT_EQ(slider.value(), 6);
    Press("UpArrow");
    EXPECT_EQ(Framed(), "D") << "across its direction the focus moves on";
}

}  // namespace
}  // namespace kw::uitest
