#pragma once
// A door that, once told by openDoor, turns its object smoothly to the fixed world heading
// eksimi x 90 degrees, easing in: each frame it covers the fraction frame time of the rest.
#include "engine/core/Reflect.h"

namespace kw {

class DoorControl : public Behaviour {
public:
    KW_COMPONENT(DoorControl, Behaviour)

    Ref<Object> Door;           // the object that turns; its own object from the start
    quat DoorOpen{0, 0, 0, 0};  // the last rotation written
    bool kapiAcildi = false;    // told to open: the door turns while set
    int eksimi = 1;             // quarter turns of the target world yaw

    void Start() override;
    void Update() override;
    void openDoor() { kapiAcildi = true; }

    static void Reflect(TypeBuilder<DoorControl>& t);

private:
    // DoorOpen as (x, y, z, w) for scenes and traces.
    vec4 doorOpenXyzw() const { return {DoorOpen.x, DoorOpen.y, DoorOpen.z, DoorOpen.w}; }
    void setDoorOpenXyzw(vec4 q) { DoorOpen = quat(q.w, q.x, q.y, q.z); }
};

}  // namespace kw
