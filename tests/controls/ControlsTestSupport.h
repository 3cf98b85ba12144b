#pragma once
// A touch-controls canvas built in code on a 1920x1080 screen (one canvas unit per pixel, canvas
// origin at the screen centre): a floating joystick in the lower left, a look zone on the right,
// the interaction, crane and hold buttons, and the switchboard, with a settings store on a
// temporary file. Outputs of the joystick and the look zone are recorded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "game/controls/ControlSetup.h"
#include "game/controls/UIVirtualButton.h"
#include "game/controls/UIVirtualFreeJoystick.h"
#include "game/controls/UIVirtualTouchZoneLook.h"
#include "platform/SettingsStore.h"
#include "tests/support/TempContent.h"
#include "tests/ui/UiTestSupport.h"

namespace kw::controlstest {

using uitest::All;
using uitest::Events;
using uitest::Finger;

// A screen point for a canvas point.
inline vec2 Screen(vec2 canvasPoint) { return canvasPoint + vec2(960, 540); }

inline Events Key(const char* name, bool down) {
    return [=](InputState& in) { in.SetKey(name, down); };
}

// A left-button mouse press at a screen point: the device reports no touch for it.
inline PointerEvent MousePress(vec2 screenPoint) {
    PointerEvent press;
    press.pointerId = kMouseLeftPointer;
    press.position = screenPoint;
    return press;
}

// A scene-wired call of a registered operation, as a scene file would make it.
template <class T>
WiredCall Wire(Component& target, const char* method) {
    WiredCall call;
    call.target = &target.object();
    call.component = &Registry::Get().Of<T>();
    call.method = call.component->FindMethod(method);
    EXPECT_NE(call.method, nullptr) << method;
    return call;
}

class ControlsWorld : public uitest::UiWorld {
protected:
    static constexpr vec2 kAreaCentre{-660, -240};  // the joystick's touch area, 600 x 600
    static constexpr vec2 kZoneCentre{560, 0};      // the look zone, 700 x 900

    ControlsWorld() : canvas(MakeCanvas("Controls")) {
        world.SetService<SettingsStore>(store.get());

        moveArea = &Picture(canvas, "Move", kAreaCentre, {600, 600});
        base = &Picture(*moveArea, "Base", {-117, -73}, {200, 200});
        knob = &Picture(*base, "Knob", {0, 0}, {80, 80});
        joystick = &moveArea->AddComponent<UIVirtualFreeJoystick>();
        joystick->baseRect = moveArea->GetComponent<RectTransform>();
        joystick->containerRect = base->GetComponent<RectTransform>();
        joystick->handleRect = knob->GetComponent<RectTransform>();
        joystick->joystickOutputEvent.AddListener([this](vec2 v) { walk.push_back(v); });

        lookArea = &Picture(canvas, "Look", kZoneCentre, {700, 900});
        marker = &Picture(*lookArea, "Marker", {124, -260}, {60, 60});
        zone = &lookArea->AddComponent<UIVirtualTouchZoneLook>();
        zone->containerRect = lookArea->GetComponent<RectTransform>();
        zone->handleRect = marker->GetComponent<RectTransform>();
        zone->touchZoneOutputEvent.AddListener([this](vec2 v) { look.push_back(v); });

        interaction = &Picture(canvas, "Interaction", {700, -400}, {120, 120});
        crane = &Picture(canvas, "Crane", {500, -400}, {120, 120});
        craneButton = &crane->AddComponent<Button>();
        hold = &Picture(canvas, "Hold", {300, -400}, {120, 120});

        Object& boardObject = world.CreateObject("Switchboard", &canvas.transform());
        board = &boardObject.AddComponent<ControlSetup>();
        board->MoveObject = moveArea;
        board->LookObject = lookArea;
        board->zoneLook = zone;
        board->InteractionButton = interaction;
        board->InteractionCraneButton = crane;
        board->HoldObjectButton = hold;
    }

    // The world ends after this fixture's members: its last OnDisable calls must not reach them.
    ~ControlsWorld() override {
        if (Ref<UIVirtualFreeJoystick> j = joystick; j) j->joystickOutputEvent.RemoveAllListeners();
        if (Ref<UIVirtualTouchZoneLook> z = zone; z) z->touchZoneOutputEvent.RemoveAllListeners();
        world.SetService<SettingsStore>(nullptr);
    }

    // Gives the interaction and hold buttons virtual buttons wired to the switchboard's state inputs.
    void WireVirtualButtons() {
        auto& i = interaction->AddComponent<UIVirtualButton>();
        i.buttonStateOutputEvent.wiredCalls().push_back(Wire<ControlSetup>(*board, "VirtualInteractionInput"));
        auto& h = hold->AddComponent<UIVirtualButton>();
        h.buttonStateOutputEvent.wiredCalls().push_back(Wire<ControlSetup>(*board, "VirtualHoldObjectInput"));
    }

    vec2 BasePosition() const { return base->GetComponent<RectTransform>()->anchoredPosition(); }
    vec2 KnobPosition() const { return knob->GetComponent<RectTransform>()->anchoredPosition(); }
    vec2 MarkerPosition() const { return marker->GetComponent<RectTransform>()->anchoredPosition(); }

    // The recorded outputs, forgotten as they are read.
    std::vector<vec2> TakeWalk() { return std::exchange(walk, {}); }
    std::vector<vec2> TakeLook() { return std::exchange(look, {}); }

    test::TempContent temp;
    std::unique_ptr<SettingsStore> store =
        std::make_unique<SettingsStore>(temp.root() / "settings.json", [](const std::string&) {});
    Object& canvas;
    Object *moveArea = nullptr, *base = nullptr, *knob = nullptr;
    Object *lookArea = nullptr, *marker = nullptr;
    Object *interaction = nullptr, *crane = nullptr, *hold = nullptr;
    Button* craneButton = nullptr;
    UIVirtualFreeJoystick* joystick = nullptr;
    UIVirtualTouchZoneLook* zone = nullptr;
    ControlSetup* board = nullptr;
    std::vector<vec2> walk, look;
};

}  // namespace kw::controlstest
