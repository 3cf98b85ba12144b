/*
 * Turns a door toward a fixed world yaw once kapiAcildi is set.
 */
#include "game/hazards/DoorControl.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void DoorControl::Reflect(TypeBuilder<DoorControl>& t) {
    t.Field("Door", &DoorControl::Door)
        .Property("DoorOpen", &DoorControl::doorOpenXyzw, &DoorControl::setDoorOpenXyzw)
        .Field("kapiAcildi", &DoorControl::kapiAcildi)
        .Field("eksimi", &DoorControl::eksimi)
        .Method("openDoor", &DoorControl::openDoor);
}

// Replaces any reference set in the scene. Update starts from this object's rotation and writes to
// Door's, so the turn advances only while both are the same object.
void DoorControl::Start() { Door = &object(); }

void DoorControl::Update() {
    if (!kapiAcildi) return;
    Object* door = Door.Get();
    if (!door) return;
    quat target = Euler(0, float(eksimi) * 90, 0);
    DoorOpen = Nlerp(transform().rotation(), target, world().time().deltaTime());
    door->transform().SetRotation(DoorOpen);
}

}  // namespace kw
