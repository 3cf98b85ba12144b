/*
 * Moves one door leaf from a progress value that climbs while open is set and falls while it is
 * clear. Update turns that value into a yaw or a height, so an order reversed midway retraces the
 * same path.
 */
#include "game/hazards/OnlyFrontOpenDoor.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void OnlyFrontOpenDoor::Reflect(TypeBuilder<OnlyFrontOpenDoor>& t) {
    t.RequiredField("door", &OnlyFrontOpenDoor::door)
        .Field("open", &OnlyFrontOpenDoor::open)
        .Field("Pivot", &OnlyFrontOpenDoor::Pivot)
        .Field("input", &OnlyFrontOpenDoor::input)
        .Field("firstAngle", &OnlyFrontOpenDoor::firstAngle)
        .Field("type", &OnlyFrontOpenDoor::type);
}

void OnlyFrontOpenDoor::Start() {
    if (!door) return ReportMissing(*this, "door", "the door does not move");
    // This yaw is the base of every swing: a leaf starting at 30 degrees with Pivot -1 turns from
    // 30 to -60.
    firstAngle = door->localEulerAngles().y;
}

void OnlyFrontOpenDoor::Update() {
    if (type != Type::Rot && type != Type::Pos) return;
    float dt = world().time().deltaTime();
    input = Clamp01(open ? input + dt : input - dt);
    Transform* leaf = door.Get();
    if (!leaf) return;
    if (type == Type::Rot)
        leaf->SetLocalRotation(Euler(0, firstAngle + Pivot * 90 * input, 0));
    else
        leaf->SetLocalPosition(vec3(0, Pivot * input, 0));
}

}  // namespace kw
