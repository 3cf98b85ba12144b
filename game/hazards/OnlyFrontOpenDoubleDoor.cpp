/*
 * Swings two leaves in opposite directions from one shared progress value. Unlike
 * OnlyFrontOpenDoor it has no way back: clearing isOpen merely halts the leaves where they are.
 */
#include "game/hazards/OnlyFrontOpenDoubleDoor.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void OnlyFrontOpenDoubleDoor::Reflect(TypeBuilder<OnlyFrontOpenDoubleDoor>& t) {
    t.RequiredField("doorLeft", &OnlyFrontOpenDoubleDoor::doorLeft)
        .RequiredField("doorRight", &OnlyFrontOpenDoubleDoor::doorRight)
        .Field("Pivot", &OnlyFrontOpenDoubleDoor::Pivot)
        .Field("isOpen", &OnlyFrontOpenDoubleDoor::isOpen)
        .Field("input", &OnlyFrontOpenDoubleDoor::input);
}

void OnlyFrontOpenDoubleDoor::Start() {
    // Each leaf is checked separately, here and in FixedUpdate, so one can swing without the
    // other.
    if (!doorLeft) ReportMissing(*this, "doorLeft", "the left leaf does not swing");
    if (!doorRight) ReportMissing(*this, "doorRight", "the right leaf does not swing");
}

void OnlyFrontOpenDoubleDoor::FixedUpdate() {
    if (!isOpen) return;
    input = Clamp01(input + world().time().deltaTime());
    // With Pivot 1 and input 0.5 the left leaf stands at local yaw 45 and the right at -45.
    if (Transform* left = doorLeft.Get()) left->SetLocalRotation(Euler(0, Pivot * 90 * input, 0));
    if (Transform* right = doorRight.Get()) right->SetLocalRotation(Euler(0, Pivot * -90 * input, 0));
}

}  // namespace kw
