#include "game/hazards/OnlyFrontOpenDoubleDoor.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/hazards/SceneReference.h"

namespace kw {

void OnlyFrontOpenDoubleDoor::Reflect(TypeBuilder<OnlyFrontOpenDoubleDoor>& t) {
    t.Field("doorLeft", &OnlyFrontOpenDoubleDoor::doorLeft)
        .Field("doorRight", &OnlyFrontOpenDoubleDoor::doorRight)
        .Field("Pivot", &OnlyFrontOpenDoubleDoor::Pivot)
        .Field("isOpen", &OnlyFrontOpenDoubleDoor::isOpen)
        .Field("input", &OnlyFrontOpenDoubleDoor::input);
}

void OnlyFrontOpenDoubleDoor::Start() {
    RequireReference(*this, bool(doorLeft), "doorLeft");
    RequireReference(*this, bool(doorRight), "doorRight");
}

void OnlyFrontOpenDoubleDoor::FixedUpdate() {
    if (!isOpen) return;
    input = Clamp01(input + world().time().deltaTime());
    if (Transform* left = doorLeft.Get()) left->SetLocalRotation(Euler(0, Pivot * 90 * input, 0));
    if (Transform* right = doorRight.Get()) right->SetLocalRotation(Euler(0, Pivot * -90 * input, 0));
}

}  // namespace kw
