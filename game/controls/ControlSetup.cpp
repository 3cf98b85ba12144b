/*
 * Switches the touch controls on and off, keeps the look sensitivity in step with the settings
 * store, and turns button events into two polled flags. Awake registers the instance; Start then
 * reads the stored sensitivity, repairs it if needed and hands it to the look zone. Later changes
 * take the same two helpers, one for the zone and one for the store, and each reports its own
 * missing target without stopping the other.
 */
#include "game/controls/ControlSetup.h"

#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/SavedKeys.h"
#include "game/controls/UIVirtualTouchZoneLook.h"
#include "platform/SettingsStore.h"

namespace kw {

namespace {

// Shows or hides one of the switchboard's objects; an unset reference is a scene error, reported
// with the field's name instead of stopping the other objects from switching.
void SetActiveOf(const ControlSetup& owner, const Ref<Object>& target, const char* field, bool active) {
    if (Object* o = target.Get())
        o->SetActive(active);
    else
        ReportMissing(owner, field, active ? "it is not shown" : "it is not hidden");
}

}  // namespace

void ControlSetup::Reflect(TypeBuilder<ControlSetup>& t) {
    t.RequiredField("MoveObject", &ControlSetup::MoveObject)
        .RequiredField("LookObject", &ControlSetup::LookObject)
        .RequiredField("zoneLook", &ControlSetup::zoneLook)
        .Field("InteractionButton", &ControlSetup::InteractionButton)
        .Field("InteractionCraneButton", &ControlSetup::InteractionCraneButton)
        .Field("HoldObjectButton", &ControlSetup::HoldObjectButton)
        .Field("InteractionButtonDown", &ControlSetup::InteractionButtonDown)
        .Field("HoldObjectButtonDown", &ControlSetup::HoldObjectButtonDown)
        .Method("DisableControls", &ControlSetup::DisableControls)
        .Method("ActiveControls", &ControlSetup::ActiveControls)
        .Method("SetLookTouchSensitivity", &ControlSetup::SetLookTouchSensitivity)
        .Method("VirtualInteractionInput", &ControlSetup::VirtualInteractionInput)
        .Method("VirtualHoldObjectInput", &ControlSetup::VirtualHoldObjectInput)
        .Method("InteractionButtonVoid", &ControlSetup::InteractionButtonVoid)
        .Method("HoldObjectButtonVoid", &ControlSetup::HoldObjectButtonVoid);
}

// 1, 7 and 10 come back unchanged; 0, -3 and 11 all become 5.
int ControlSetup::StartingLookSensitivity(int stored) { return stored < 1 || stored > 10 ? 5 : stored; }

void ControlSetup::Awake() {
    setup = this;
    // At the scene root, deactivating the former parent no longer hides this object.
    transform().SetParent(nullptr, true);
}

void ControlSetup::Start() {
    const SettingsStore* store = world().service<SettingsStore>();
    const int stored = store ? store->GetInt(SavedKeys::LookSensitivity) : 0;
    const int value = StartingLookSensitivity(stored);
    // Only a replaced value is written back: a stored 7 is left alone, while 12 or an absent entry
    // is stored as 5. Without a store the value reads as 0, so 5 is still applied and the failed
    // write is logged.
    if (value != stored) StoreLookSensitivity(value);
    ApplyLookSensitivity(value);
}

void ControlSetup::ApplyLookSensitivity(int value) {
    if (UIVirtualTouchZoneLook* zone = zoneLook.Get())
        zone->magnitudeMultiplier = float(value);
    else
        ReportMissing(*this, "zoneLook", "the look sensitivity is not applied");
}

void ControlSetup::StoreLookSensitivity(int value) {
    if (SettingsStore* store = world().service<SettingsStore>())
        store->SetInt(SavedKeys::LookSensitivity, value);
    else
        LogError(DisplayName() + ": no settings store; the look sensitivity is not kept");
}

// The two pressed flags are not cleared here. A virtual button outputs false when it is disabled,
// and that event is what resets its flag.
void ControlSetup::DisableControls() {
    SetActiveOf(*this, MoveObject, "MoveObject", false);
    SetActiveOf(*this, LookObject, "LookObject", false);
    SetActiveOf(*this, InteractionButton, "InteractionButton", false);
    SetActiveOf(*this, HoldObjectButton, "HoldObjectButton", false);
}

// Action buttons are left out because the mechanisms show them when the player is in reach.
void ControlSetup::ActiveControls() {
    SetActiveOf(*this, MoveObject, "MoveObject", true);
    SetActiveOf(*this, LookObject, "LookObject", true);
}

// The value is applied and stored as passed; the range of 1 to 10 is enforced when the next Start
// reads it back.
void ControlSetup::SetLookTouchSensitivity(int value) {
    ApplyLookSensitivity(value);
    StoreLookSensitivity(value);
}

// Both kinds of button event write the same flag, so the latest event decides. Reading a flag does
// not reset it: it stays true until an event passes false.
void ControlSetup::VirtualInteractionInput(bool virtualInteractionState) {
    InteractionButtonDown = virtualInteractionState;
}
void ControlSetup::VirtualHoldObjectInput(bool virtualInteractionState) {
    HoldObjectButtonDown = virtualInteractionState;
}
void ControlSetup::InteractionButtonVoid(bool b) { InteractionButtonDown = b; }
void ControlSetup::HoldObjectButtonVoid(bool b) { HoldObjectButtonDown = b; }

}  // namespace kw
