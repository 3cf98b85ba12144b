// UI components in scene files: every field kind loads, wired events run, and bad values are
// reported against the key.
#include "engine/core/TypeBuilder.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Camera.h"
#include "engine/ui/UiTypes.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

// Writes scene JSON to a temporary content folder, loads it into the test world through the scene
// manager, and inspects the components that result. One test reads fields back, then runs frames
// with a finger press and a slider change to show that events wired in the file reach their
// target. The other loads broken components and checks that the load fails with an error naming
// the bad key. The class here is the wired target: it counts clicks and records slider values, so
// a test can see which calls arrived and with what argument.
class Counter : public Behaviour {
public:
    KW_COMPONENT(UiTestCounter, Behaviour)
    int count = 0;
    std::vector<float> values;
    void Bump() { ++count; }
    void Take(float v) { values.push_back(v); }
    // The strings given here are what a scene's "method" entries refer to: "Bump" for the button's
    // onClick, "Take" for the slider's onValueChanged.
    static void Reflect(TypeBuilder<Counter>& t) { t.Method("Bump", &Counter::Bump).Method("Take", &Counter::Take); }
};

// Takes the objects as comma-separated JSON without the enclosing brackets. The text is pasted in
// unescaped, so it must already be valid JSON.
std::string Scene(const std::string& objects) {
    return R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}";
}

class UiScene : public UiWorld {
protected:
    // Registration happens in the constructor so that the type names in the JSON, including this
    // file's own "UiTestCounter", are known before a test calls Load.
    UiScene() {
        RegisterUiTypes();
        Registry::Get().Of<Counter>();
    }
    // Each call overwrites the same scene file, so a test can load several texts in turn. Pass
    // errors to inspect what was reported; it may be left null when only the result matters.
    bool Load(const std::string& text, ContentErrors* errors = nullptr) {
        files.Write("scenes/ui.json", text);
        return scenes.LoadScenePath("scenes/ui.json", 1, errors);
    }
    // Declaration order matters: content is built from the folder's root and scenes from content,
    // so each must be constructed after, and destroyed before, the one it uses.
    test::TempContent files;
    Content content{files.root()};
    SceneManager scenes{world, content};
};

TEST_F(UiScene, ComponentsLoadFromSceneFilesAndTheirWiredEventsRun) {
    // An assertion rather than an expectation, because the lines below dereference the objects
    // found by path without checking for null.
    ASSERT_TRUE(Load(Scene(R"(
        {"id": "canvas", "name": "Canvas", "components": [
            {"type": "RectTransform"},
            {"type": "Canvas", "sortingOrder": 2, "matchWidthOrHeight": 1, "referenceResolution": [1920, 1080]}],
         "children": [
            {"id": "play", "name": "Play", "components": [
                {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
                 "anchoredPosition": [-10, -10], "sizeDelta": [300, 120]},
                {"type": "Image", "color": [1, 0, 0, 0.5], "sprite": "sprites/play.png", "fillAmount": 0.75},
                {"type": "Button", "interactable": true, "transition": "ColorTint",
                 "colors": {"pressedColor": [0, 0, 1, 1], "fadeDuration": 0},
                 "onClick": [{"target": "#counter", "method": "Bump"}]}],
             "children": [
                {"name": "Caption", "components": [
                    {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                    {"type": "Text", "text": "Play", "fontSize": 48, "alignment": "MiddleCenter",
                     "color": [1, 1, 1, 1], "raycastTarget": false}]}]},
            {"id": "volume", "name": "Volume", "components": [
                {"type": "RectTransform", "sizeDelta": [400, 40]},
                {"type": "Image"},
                {"type": "Slider", "value": 7, "maxValue": 10, "minValue": 1, "wholeNumbers": true,
                 "direction": "LeftToRight", "onValueChanged": [{"target": "#counter", "method": "Take"}]}]}]},
        {"id": "counter", "name": "Counter", "components": [{"type": "UiTestCounter"}]},
        {"id": "eye", "name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera", "fieldOfView": 40}]})")));

    Object& play = *world.FindPath("/Canvas/Play");
    auto& rt = *play.GetComponent<RectTransform>();
    EXPECT_EQ(rt.anchorMin(), vec2(1, 1));
    EXPECT_EQ(rt.pivot(), vec2(1, 1));
    EXPECT_EQ(rt.sizeDelta(), vec2(300, 120));
    auto& image = *play.GetComponent<Image>();
    EXPECT_EQ(image.color, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(image.sprite, "sprites/play.png");
    EXPECT_FLOAT_EQ(image.fillAmount, 0.75f);
    auto& text = *world.FindPath("/Canvas/Play/Caption")->GetComponent<Text>();
    EXPECT_EQ(text.text, "Play");
    EXPECT_EQ(text.fontSize, 48);
    EXPECT_EQ(text.alignment, TextAnchor::MiddleCenter);
    EXPECT_FALSE(text.raycastTarget);
    auto& button = *play.GetComponent<Button>();
    EXPECT_EQ(button.colors.pressedColor, (Color{0, 0, 1, 1}));
    EXPECT_EQ(button.colors.normalColor, (Color{1, 1, 1, 1}));  // keys not given keep their defaults
    // The JSON names no target graphic; the button ends up with the Image on its own object.
    EXPECT_EQ(button.targetGraphic.Get(), &image);
    auto& slider = *world.FindPath("/Canvas/Volume")->GetComponent<Slider>();
    EXPECT_EQ(slider.value(), 7);  // not clamped against the maximum before it was read
    EXPECT_EQ(slider.minValue(), 1);
    EXPECT_TRUE(slider.wholeNumbers());
    EXPECT_EQ(world.FindPath("/Canvas")->GetComponent<Canvas>()->sortingOrder, 2);
    EXPECT_FLOAT_EQ(world.FindPath("/Eye")->GetComponent<Camera>()->fieldOfView, 40);

    // Runs a frame first so that the layout is in place before corners are read and a press is
    // aimed.
    Frame();
    // Pinned to the upper-right corner, 10 units in: its centre is at (1760, 1010).
    EXPECT_NEAR(rt.GetWorldCorners()[2].x, 1910, 1e-3f);
    // The caption stretches over the whole button but is not a raycast target, so the press lands
    // on the button's image.
    Frame(Finger(0, TouchPhase::Began, {1760, 1010}));
    // With a fadeDuration of 0 the tint reaches the pressed colour within the same frame.
    EXPECT_EQ(image.tint(), button.colors.pressedColor);
    Frame(Finger(0, TouchPhase::Ended, {1760, 1010}));
    Counter& counter = *world.FindPath("/Counter")->GetComponent<Counter>();
    EXPECT_EQ(counter.count, 1);
    slider.SetValue(8.6f);
    // 8.6 snaps to 9 because wholeNumbers was loaded. The list holds just that one value, so
    // loading the initial 7 sent no event to the counter.
    EXPECT_EQ(counter.values, std::vector<float>{9});
}

TEST_F(UiScene, BadUiFieldsAreReportedAgainstTheirKey) {
    struct Case {
        const char* component;
        const char* report;
    };
    // Each entry breaks one key in its own way: a string for a vector, three numbers for two, a
    // colour without alpha, two unknown enum names, and an unknown key nested inside "colors".
    const Case cases[] = {
        {R"({"type": "RectTransform", "pivot": "centre"})", "pivot"},
        {R"({"type": "RectTransform", "sizeDelta": [1, 2, 3]})", "sizeDelta"},
        {R"({"type": "Image", "color": [1, 0, 0]})", "color"},
        {R"({"type": "Text", "alignment": "Middle"})", "alignment"},
        {R"({"type": "Canvas", "renderMode": "Sideways"})", "renderMode"},
        {R"({"type": "Button", "colors": {"hoverColor": [1, 1, 1, 1]}})", "hoverColor"},
    };
    test::LogCapture logs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // Fresh for each case, so the first error belongs to the component just loaded.
        ContentErrors errors;
        EXPECT_FALSE(
            Load(Scene(std::string(R"({"id": "x", "name": "X", "components": [)") + c.component + "]}"), &errors));
        // Stops here when nothing was reported, since the next line reads the first element.
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors[0].ToString().find(c.report), std::string::npos) << errors[0].ToString();
    }
}

}  // namespace
}  // namespace kw::uitest
