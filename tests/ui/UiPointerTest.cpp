// Routing of pointers: hit tests front to back, per-pointer press targets, drags, clicks, enter and
// exit, bubbling to the first handler up the chain, and the multi-touch switch.
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

class UiPointer : public UiWorld {
protected:
    UiPointer() : canvas(MakeCanvas()) {}
    Object& canvas;
};

TEST_F(UiPointer, TwoFingersOnTwoWidgetsAreIndependent) {
    Probe(Picture(canvas, "Left", {-400, 0}, {200, 200}));
    Probe(Picture(canvas, "Right", {400, 0}, {200, 200}));

    Frame(All({Finger(0, TouchPhase::Began, {560, 540}), Finger(1, TouchPhase::Began, {1360, 540})}));
    EXPECT_EQ(Take(), (Lines{"Left enter 0", "Left down 0", "Right enter 1", "Right down 1"}));

    Frame(Finger(0, TouchPhase::Moved, {580, 550}));  // finger 1 holds still
    ASSERT_EQ(log.size(), 1u);
    const PointerEvent& drag = log[0].event;
    EXPECT_EQ(log[0].text, "Left drag 0");
    EXPECT_EQ(drag.position, vec2(580, 550));
    EXPECT_EQ(drag.delta, vec2(20, 10));
    EXPECT_EQ(drag.pressPosition, vec2(560, 540));
    EXPECT_EQ(drag.pressEventCamera, nullptr);  // a screen-space canvas
    EXPECT_TRUE(drag.isTouch);
    EXPECT_EQ(drag.hitObject, world.FindPath("/Canvas/Left"));
    Take();

    Frame(Finger(1, TouchPhase::Ended, {1360, 540}));
    EXPECT_EQ(Take(), (Lines{"Right up 1", "Right click 1", "Right exit 1"}));

    Frame(All({Finger(0, TouchPhase::Moved, {600, 540}), Finger(0, TouchPhase::Ended, {600, 540})}));
    EXPECT_EQ(Take(), (Lines{"Left drag 0", "Left up 0", "Left click 0", "Left exit 0"}));
    Frame();
    EXPECT_EQ(Take(), Lines{});
}

TEST_F(UiPointer, ThePressTargetKeepsItsDragAndUpAndClicksOnlyWhenReleasedOverIt) {
    Probe(Picture(canvas, "A", {-400, 0}, {200, 200}));
    Probe(Picture(canvas, "B", {400, 0}, {200, 200}));

    Frame(Finger(0, TouchPhase::Began, {560, 540}));
    Frame(Finger(0, TouchPhase::Moved, {1360, 540}));  // onto B
    Frame(Finger(0, TouchPhase::Ended, {1360, 540}));
    EXPECT_EQ(Take(), (Lines{"A enter 0", "A down 0", "A exit 0", "B enter 0", "A drag 0", "A up 0", "B exit 0"}));

    Frame(Finger(0, TouchPhase::Began, {560, 540}));
    Frame(Finger(0, TouchPhase::Moved, {960, 900}));  // off every widget
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].text, "A drag 0");
    EXPECT_EQ(log[3].event.hitObject, nullptr);
    Frame(Finger(0, TouchPhase::Moved, {570, 540}));  // back
    Frame(Finger(0, TouchPhase::Ended, {570, 540}));
    EXPECT_EQ(Take(), (Lines{"A enter 0", "A down 0", "A exit 0", "A drag 0", "A enter 0", "A drag 0", "A up 0",
                             "A click 0", "A exit 0"}));
}

TEST_F(UiPointer, EnterAndExitFollowTheMouseAndFingers) {
    Object& a = Picture(canvas, "A", {-400, 0}, {200, 200});
    Probe(a);
    Picture(a, "Label", {0, 0}, {50, 50});  // no handler of its own: A's events
    Probe(Picture(canvas, "B", {400, 0}, {200, 200}));
    input.SetMousePresent(true);
    auto mouse = [](vec2 p) { return [=](InputState& in) { in.SetMousePosition(p); }; };

    Frame(mouse({500, 500}));
    EXPECT_EQ(Take(), Lines{"A enter -1"});
    Frame(mouse({560, 540}));  // over the label
    EXPECT_EQ(Take(), Lines{});
    Frame(mouse({1360, 540}));
    EXPECT_EQ(Take(), (Lines{"A exit -1", "B enter -1"}));
    Frame(mouse({960, 900}));
    EXPECT_EQ(Take(), Lines{"B exit -1"});

    Frame(All({mouse({1360, 540}), [](InputState& in) { in.SetMouseButton(0, true); }}));
    Frame([](InputState& in) { in.SetMouseButton(0, false); });
    EXPECT_EQ(Take(), (Lines{"B enter -1", "B down -1", "B up -1", "B click -1"}));  // the mouse stays over it
    // A click within one frame: pressed in that frame, released and clicked in the next.
    Frame(
        All({[](InputState& in) { in.SetMouseButton(1, true); }, [](InputState& in) { in.SetMouseButton(1, false); }}));
    EXPECT_EQ(Take(), (Lines{"B down -2"}));
    Frame();
    EXPECT_EQ(Take(), (Lines{"B up -2", "B click -2"}));

    // A mouse that acts as a touch leaves as a pointer; its touch speaks for it.
    input.SetMouseActsAsTouch(true);
    Frame(Finger(0, TouchPhase::Began, {1360, 540}));
    EXPECT_EQ(Take(), (Lines{"B enter 0", "B down 0", "B exit -1"}));
}

TEST_F(UiPointer, EventsBubbleToTheNearestObjectThatTakesThem) {
    Object& outer = Picture(canvas, "Outer", {0, 0}, {600, 600});
    Probe(outer);
    Object& parent = Element(outer, "Parent", {0, 0}, {400, 400});
    Probe(parent);
    Object& child = Picture(parent, "Child", {0, 0}, {200, 200});
    auto& clicks = child.AddComponent<ClickProbe>();
    clicks.log = &log;
    Object& grandchild = Picture(child, "Grandchild", {0, 0}, {100, 100});

    Frame(Finger(0, TouchPhase::Began, {960, 540}));
    Frame(Finger(0, TouchPhase::Ended, {960, 540}));
    EXPECT_EQ(Take(), (Lines{"Parent enter 0", "Parent down 0", "Parent up 0", "Child click 0", "Parent exit 0"}));

    clicks.SetEnabled(false);  // the click now bubbles past the child
    Frame(Finger(0, TouchPhase::Began, {960, 540}));
    Frame(Finger(0, TouchPhase::Ended, {960, 540}));
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[3].text, "Parent click 0");
    EXPECT_EQ(log[3].event.hitObject, &grandchild);  // the hit before bubbling
    EXPECT_EQ(log[3].event.pressObject, &parent);
    Take();

    // A press on the outer ring misses the parent's own (graphic-less) rectangle.
    Frame(Finger(0, TouchPhase::Began, {960 + 250, 540}));
    EXPECT_EQ(Take(), (Lines{"Outer enter 0", "Outer down 0"}));
}

TEST_F(UiPointer, HitsGoFrontToBackAndOnlyToActiveEnabledTargets) {
    // Made first but sorted in front; within a canvas, later siblings and children are in front.
    Object& high = MakeCanvas("High", 10);
    Picture(high, "Top", {0, 0}, {100, 100});
    Object& low = MakeCanvas("Low", 5);
    Object& base = Picture(low, "Base", {0, 0}, {600, 600});
    Picture(base, "First", {200, 0}, {100, 100});
    Picture(base, "Second", {250, 0}, {100, 100});
    Object& ghost = Picture(base, "Ghost", {-200, 0}, {100, 100});
    ghost.GetComponent<Image>()->raycastTarget = false;
    Object& off = Picture(base, "Off", {0, 200}, {100, 100});
    off.GetComponent<Image>()->SetEnabled(false);
    Object& hidden = Picture(base, "Hidden", {0, -200}, {100, 100});
    hidden.SetActive(false);
    Picture(canvas, "Behind", {0, 0}, {1920, 1080});  // the fixture's canvas, order 0, behind both

    auto hitAt = [&](vec2 p) {
        Object* o = eventSystem.RaycastUi(p);
        return o ? o->name() : std::string("nothing");
    };
    struct Case {
        vec2 point;
        const char* before;  // as set up
        const char* after;   // High moved behind Low; Off enabled, Hidden shown, Ghost a target
    };
    const Case cases[] = {
        {{960, 540}, "Top", "Base"},
        {{960 + 225, 540}, "Second", "Second"},
        {{960 + 170, 540}, "First", "First"},
        {{960 - 200, 540}, "Base", "Ghost"},
        {{960, 740}, "Base", "Off"},
        {{960, 340}, "Base", "Hidden"},
        {{960 + 800, 540}, "Behind", "Behind"},
        {{-5, 540}, "nothing", "nothing"},
    };
    Frame();
    for (const Case& c : cases) EXPECT_EQ(hitAt(c.point), c.before) << c.point.x << ", " << c.point.y;

    high.GetComponent<Canvas>()->sortingOrder = 0;
    off.GetComponent<Image>()->SetEnabled(true);
    hidden.SetActive(true);
    ghost.GetComponent<Image>()->raycastTarget = true;
    Frame();
    for (const Case& c : cases) EXPECT_EQ(hitAt(c.point), c.after) << c.point.x << ", " << c.point.y;

    // Switched off after the frame's layout, it stops catching pointers at once.
    off.SetActive(false);
    EXPECT_EQ(hitAt({960, 740}), "Base");
}

TEST_F(UiPointer, WithMultiTouchOffTheSecondFingerIsIgnored) {
    Probe(Picture(canvas, "A", {-400, 0}, {200, 200}));
    Probe(Picture(canvas, "B", {400, 0}, {200, 200}));
    input.SetMultiTouchEnabled(false);

    Frame(All({Finger(0, TouchPhase::Began, {560, 540}), Finger(1, TouchPhase::Began, {1360, 540})}));
    Frame(Finger(1, TouchPhase::Moved, {1370, 540}));
    Frame(Finger(0, TouchPhase::Ended, {560, 540}));
    Frame(Finger(1, TouchPhase::Ended, {1370, 540}));  // it went down beside the first: never reported
    EXPECT_EQ(Take(), (Lines{"A enter 0", "A down 0", "A up 0", "A click 0", "A exit 0"}));
}

TEST_F(UiPointer, AFingerThatDisappearsEndsWithoutAClick) {
    Probe(Picture(canvas, "A", {-400, 0}, {200, 200}));
    Probe(Picture(canvas, "B", {400, 0}, {200, 200}));
    Frame(All({Finger(0, TouchPhase::Began, {560, 540}), Finger(1, TouchPhase::Began, {1360, 540})}));
    Take();
    input.SetMultiTouchEnabled(false);  // finger 1 is no longer reported
    Frame();
    EXPECT_EQ(Take(), (Lines{"B up 1", "B exit 1"}));
    EXPECT_FALSE(eventSystem.IsPointerOverUi(1));
    EXPECT_TRUE(eventSystem.IsPointerOverUi(0));
    PointerEvent e;
    ASSERT_TRUE(eventSystem.GetPointer(0, e));
    EXPECT_EQ(e.pressObject, world.FindPath("/Canvas/A"));
    EXPECT_FALSE(eventSystem.GetPointer(1, e));
}

}  // namespace
}  // namespace kw::uitest
