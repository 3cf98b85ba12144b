#include "game/hazards/DoorControl.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

namespace {
// Componentwise interpolation along the shorter arc, normalised.
quat Nlerp(const quat& a, quat b, float t) {
    if (glm::dot(a, b) < 0) b = -b;
    t = Clamp01(t);
    return glm::normalize(
        quat(a.w + (b.w - a.w) * t, a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t));
}
}  // namespace

void DoorControl::Reflect(TypeBuilder<DoorControl>& t) {
    t.Field("Door", &DoorControl::Door)
        .Property("DoorOpen", &DoorControl::doorOpenXyzw, &DoorControl::setDoorOpenXyzw)
        .Field("kapiAcildi", &DoorControl::kapiAcildi)
        .Field("eksimi", &DoorControl::eksimi)
        .Method("openDoor", &DoorControl::openDoor);
}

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
