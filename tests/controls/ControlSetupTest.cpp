// The switchboard: registration at creation, the look sensitivity rule and its persistence,
// showing and hiding the controls as a group, and the two button flags.
#include <climits>

#include "engine/ui/Graphic.h"
#include "game/common/SavedKeys.h"
#include "game/controls/UIButton.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/core/FrameHelper.h"

namespace kw::controlstest {
namespace {

using Switchboard = ControlsWorld;

// No frame runs before these checks, so registering in the static handle and leaving the parent
// must both happen while the component is being added.
TEST_F(Switchboard, RegistersAtCreationAndBecomesASceneRoot) {
    EXPECT_EQ(ControlSetup::setup.Get(), board);
    EXPECT_EQ(board->transform().parent(), nullptr);

    // The holder has no rotation or scale set, so the child's world position is (3,4,5) + (1,0,0)
    // = (4,4,5). Detaching has to turn that into its own position, or the board would jump to
    // (1,0,0).
    Object& holder = world.CreateObject("Holder");
    holder.transform().SetLocalPosition({3, 4, 5});
    Object& second = world.CreateObject("Second", &holder.transform());
    second.transform().SetLocalPosition({1, 0, 0});
    auto& newer = second.AddComponent<ControlSetup>();
    EXPECT_EQ(ControlSetup::setup.Get(), &newer);  // the newest one wins
    EXPECT_EQ(second.transform().parent(), nullptr);
    EXPECT_EQ(second.transform().position(), vec3(4, 4, 5));  // detached where it stood

    // The first board is still alive here, yet the handle ends up empty: destroying the newest
    // board does not hand the registration back to an older one.
    world.Destroy(second);
    Frame();
    EXPECT_FALSE(ControlSetup::setup);  // a destroyed switchboard is not reachable
}

struct SensitivityCase {
    const char* name;
    std::optional<int> stored;  // nullopt: absent
    int used;
    // Expected both in the live store and in a second store opened on the same file.
    std::optional<int> afterwards;
};

class StartingSensitivity : public ControlsWorld, public ::testing::WithParamInterface<SensitivityCase> {};

// The value is stored before the first frame because that frame is when the board reads it and
// passes it to the zone. Anything stored later would miss the read.
TEST_P(StartingSensitivity, IsReadBeforeTheFirstFrameAndWrittenBackOnlyWhenReplaced) {
    const SensitivityCase& c = GetParam();
    if (c.stored) store->SetInt(SavedKeys::LookSensitivity, *c.stored);
    EXPECT_EQ(zone->magnitudeMultiplier, 50.0f);  // the zone's own default until then
    Frame();
    EXPECT_EQ(zone->magnitudeMultiplier, float(c.used));
    EXPECT_EQ(store->Find(SavedKeys::LookSensitivity), c.afterwards);
    // A fresh store on the same file shows that the value reached the disk and not just the first
    // store's memory. Its callback ignores the text it is given.
    SettingsStore reread(store->File(), [](const std::string&) {});
    EXPECT_EQ(reread.Find(SavedKeys::LookSensitivity), c.afterwards);
}

// Stored values from 1 to 10 are kept, and anything else becomes 5. The cases sit on both sides of
// each limit: 10 is used and left as it is, while 11 gives a multiplier of 5 and is overwritten
// with 5 in the store.
INSTANTIATE_TEST_SUITE_P(Stored, StartingSensitivity,
                         ::testing::Values(SensitivityCase{"Absent", std::nullopt, 5, 5},
                                           SensitivityCase{"Zero", 0, 5, 5}, SensitivityCase{"One", 1, 1, 1},
                                           SensitivityCase{"Ten", 10, 10, 10}, SensitivityCase{"Eleven", 11, 5, 5},
                                           SensitivityCase{"Large", 1000, 5, 5},
                                           // A negative factor would turn the camera against the finger.
                                           SensitivityCase{"Negative", -3, 5, 5},
                                           SensitivityCase{"Lowest", INT_MIN, 5, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first frame gets the starting value of 5 out of the way, so the 8 and the 3 seen later can
// only come from the calls.
TEST_F(Switchboard, SetLookTouchSensitivitySetsTheZoneAndStoresTheValue) {
    Frame();
    board->SetLookTouchSensitivity(8);
    EXPECT_EQ(zone->magnitudeMultiplier, 8.0f);
    EXPECT_EQ(store->GetInt(SavedKeys::LookSensitivity), 8);
    // As scene wiring and the runner call it: an int argument through the registry.
    const MethodInfo* m = Registry::Get().Of<ControlSetup>().FindMethod("SetLookTouchSensitivity");
    ASSERT_NE(m, nullptr);
    m->call(*board, Value(3));
    EXPECT_EQ(zone->magnitudeMultiplier, 3.0f);
    EXPECT_EQ(store->GetInt(SavedKeys::LookSensitivity), 3);
}

TEST_F(Switchboard, DisableHidesFourObjectsAndActiveBringsBackOnlyJoystickAndLook) {
    Frame();
    // Both crane states are tried, because a switch that forced the crane on or off would still
    // pass with one of them.
    for (bool craneShown : {true, false}) {
        crane->SetActive(craneShown);
        board->DisableControls();
        EXPECT_FALSE(moveArea->activeSelf());
        EXPECT_FALSE(lookArea->activeSelf());
        EXPECT_FALSE(interaction->activeSelf());
        EXPECT_FALSE(hold->activeSelf());
        EXPECT_EQ(crane->activeSelf(), craneShown);  // keeps its state

        board->ActiveControls();
        EXPECT_TRUE(moveArea->activeSelf());
        EXPECT_TRUE(lookArea->activeSelf());
        EXPECT_FALSE(interaction->activeSelf());  // until a mechanism in reach shows them again
        EXPECT_FALSE(hold->activeSelf());
        EXPECT_EQ(crane->activeSelf(), craneShown);
        // DisableControls left these two hidden and ActiveControls does not show them. Without
        // switching them on here, the second pass would find them hidden already and prove
        // nothing.
        interaction->SetActive(true);
        hold->SetActive(true);
    }
}

TEST_F(Switchboard, HidingTheControlsStopsTheWalkAndTheLookAndReleasesTheButtons) {
    WireVirtualButtons();
    Frame();
    const vec2 press = ControlsWorld::kAreaCentre + vec2(100, 50);
    // Finger 0 takes the joystick, finger 1 the look zone and finger 2 the interaction button, so
    // all three controls are in use at once.
    Frame(All({Finger(0, TouchPhase::Began, Screen(press)), Finger(1, TouchPhase::Began, Screen(kZoneCentre)),
               Finger(2, TouchPhase::Began, Screen({700, -400}))}));
    // The small moves give the walk and the look something to send. Finger 2 is not mentioned in
    // this frame, and its button must still count as held.
    Frame(All({Finger(0, TouchPhase::Moved, Screen(press + vec2(40, 0))),
               Finger(1, TouchPhase::Moved, Screen(kZoneCentre + vec2(5, 0)))}));
    ASSERT_TRUE(joystick->isHeld());
    ASSERT_TRUE(zone->Pressed);
    ASSERT_TRUE(board->InteractionButtonDown);
    // Empties what was recorded so far, so the lists read below hold only what DisableControls
    // sends.
    TakeWalk();
    TakeLook();

    // No frame follows, so the stop must be immediate: exactly one zero vector for the walk and
    // one for the look. A receiver that keeps its last vector would otherwise carry on moving.
    board->DisableControls();
    EXPECT_EQ(TakeWalk(), (std::vector<vec2>{vec2(0)}));
    EXPECT_EQ(TakeLook(), (std::vector<vec2>{vec2(0)}));
    EXPECT_FALSE(board->InteractionButtonDown);
    EXPECT_FALSE(joystick->isHeld());
    EXPECT_FALSE(zone->Pressed);
}

TEST_F(Switchboard, VirtualButtonsHoldTheirFlagFromPressToReleaseOrUntilConsumed) {
    WireVirtualButtons();
    Frame();
    struct Case {
        Object* button;
        // A pointer to member lets one loop body check either flag through board->*c.flag.
        bool ControlSetup::*flag;
    };
    for (Case c :
         {Case{interaction, &ControlSetup::InteractionButtonDown}, Case{hold, &ControlSetup::HoldObjectButtonDown}}) {
        const vec2 at = Screen(vec2(c.button->transform().localPosition()));
        Frame(Finger(0, TouchPhase::Began, at));
        EXPECT_TRUE(board->*c.flag) << c.button->name();
        Frame();
        Frame();
        EXPECT_TRUE(board->*c.flag) << "a held state, no timer";
        board->*c.flag = false;  // a mechanism consumes the press
        Frame();
        EXPECT_FALSE(board->*c.flag) << "stays consumed while the finger rests";
        Frame(Finger(0, TouchPhase::Ended, at));
        EXPECT_FALSE(board->*c.flag);

        // This time nothing consumes the press, so the release itself has to clear the flag.
        Frame(Finger(0, TouchPhase::Began, at));
        Frame(Finger(0, TouchPhase::Ended, at));
        EXPECT_FALSE(board->*c.flag) << "released";
    }
}

TEST_F(Switchboard, VirtualButtonRaisesStateOnDownAndUpAndClickOnTap) {
    Frame();
    auto& button = interaction->AddComponent<UIVirtualButton>();
    std::vector<std::string> seen;
    button.buttonStateOutputEvent.AddListener([&](bool b) { seen.push_back(b ? "down" : "up"); });
    button.buttonClickOutputEvent.AddListener([&] { seen.push_back("click"); });
    const vec2 at = Screen({700, -400});
    Frame(Finger(0, TouchPhase::Began, at));
    Frame(Finger(0, TouchPhase::Ended, at));
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up", "click"}));

    seen.clear();
    Frame(Finger(0, TouchPhase::Began, at));
    // The finger leaves before lifting. The up must still arrive, or a flag wired to this button
    // would stay set.
    Frame(Finger(0, TouchPhase::Moved, at + vec2(500, 0)));  // off the button
    Frame(Finger(0, TouchPhase::Ended, at + vec2(500, 0)));
    EXPECT_EQ(seen, (std::vector<std::string>{"down", "up"}));  // no click away from it

    seen.clear();
    // Disabling sends an up at once, even though no finger is down, so listeners must accept an up
    // without a matching down.
    button.SetEnabled(false);
    EXPECT_EQ(seen, (std::vector<std::string>{"up"}));
}

TEST_F(Switchboard, PlainClickTargetsSetTheFlagsToTheirFixedArgument) {
    Frame();
    auto& click = interaction->AddComponent<Button>();
    WiredCall on = Wire<ControlSetup>(*board, "InteractionButtonVoid");
    // The click event carries no value of its own, so the wired call supplies the fixed true.
    on.hasArg = true;
    on.arg = Value(true);
    click.onClick.wiredCalls().push_back(on);
    auto& holdClick = hold->AddComponent<Button>();
    WiredCall holdOn = Wire<ControlSetup>(*board, "HoldObjectButtonVoid");
    holdOn.hasArg = true;
    holdOn.arg = Value(true);
    holdClick.onClick.wiredCalls().push_back(holdOn);

    Frame(Finger(0, TouchPhase::Began, Screen({700, -400})));
    EXPECT_FALSE(board->InteractionButtonDown);  // a click, not a press
    Frame(Finger(0, TouchPhase::Ended, Screen({700, -400})));
    EXPECT_TRUE(board->InteractionButtonDown);
    Frame(Finger(0, TouchPhase::Began, Screen({300, -400})));
    Frame(Finger(0, TouchPhase::Ended, Screen({300, -400})));
    EXPECT_TRUE(board->HoldObjectButtonDown);
    // The wired clicks can only pass true, so clearing the flags takes a direct call with false.
    board->InteractionButtonVoid(false);
    board->HoldObjectButtonVoid(false);
    EXPECT_FALSE(board->InteractionButtonDown);
    EXPECT_FALSE(board->HoldObjectButtonDown);
}

TEST_F(Switchboard, MissingReferencesAreReportedByNameAndTheRestStillSwitches) {
    test::LogCapture logs;
    // Both references are cleared before the first frame, because that is when the board reaches
    // for the zone to set its sensitivity.
    board->MoveObject = nullptr;
    board->zoneLook = nullptr;
    Frame();
    EXPECT_TRUE(logs.HasError({"Switchboard", "zoneLook"}));
    board->DisableControls();
    EXPECT_TRUE(logs.HasError({"Switchboard", "MoveObject"}));
    EXPECT_FALSE(lookArea->activeSelf());
    EXPECT_FALSE(interaction->activeSelf());
    // The default is still stored although there was no zone to apply it to.
    EXPECT_EQ(store->GetInt(SavedKeys::LookSensitivity), 5);
}

class CaptionButton : public uitest::UiWorld {
protected:
    // The icon is created before the caption and has a child of its own, so a search that simply
    // took the first child would find the wrong object.
    CaptionButton() {
        Object& canvas = MakeCanvas();
        Object& b = Picture(canvas, "Level", {0, 0}, {200, 100});
        Object& icon = Picture(b, "Icon", {-60, 0}, {40, 40});
        Picture(icon, "Lock", {0, 0}, {10, 10});
        caption = &Element(b, "Caption", {0, 0}, {100, 40});
        caption->AddComponent<Text>();
        button = &b.AddComponent<UIButton>();
    }
    Object* caption = nullptr;
    UIButton* button = nullptr;
};

TEST_F(CaptionButton, CaptionShowsOnlyInTheNormalStateAndIsFoundAmongTheChildren) {
    button->SetInteractable(false);
    Frame();
    EXPECT_EQ(button->text.Get(), caption);
    EXPECT_FALSE(caption->activeSelf());

    button->SetInteractable(true);
    Frame();
    EXPECT_TRUE(caption->activeSelf());

    Frame(Finger(0, TouchPhase::Began, {960, 540}));  // pressed: left alone
    EXPECT_EQ(button->currentSelectionState(), SelectionState::Pressed);
    EXPECT_TRUE(caption->activeSelf());
    // Hidden by hand so that a wrong update shows: if the release made the button set its caption
    // again, it could reappear.
    caption->SetActive(false);
    Frame(Finger(0, TouchPhase::Ended, {960, 540}));  // selected after the click: still alone
    EXPECT_NE(button->currentSelectionState(), SelectionState::Normal);
    EXPECT_FALSE(caption->activeSelf());
}

TEST_F(CaptionButton, AnExplicitCaptionIsKept) {
    Object& other = world.CreateObject("Other");
    // Assigned before the first frame, so the search among the children must notice that a caption
    // is already set and leave it.
    button->text = &other;
    button->SetInteractable(false);
    Frame();
    EXPECT_EQ(button->text.Get(), &other);
    EXPECT_FALSE(other.activeSelf());
    // The button's own child stays visible, which shows that only the assigned caption is
    // switched.
    EXPECT_TRUE(caption->activeSelf());
}

}  // namespace
}  // namespace kw::controlstest
