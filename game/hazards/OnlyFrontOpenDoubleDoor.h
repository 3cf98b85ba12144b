#pragma once
// A pair of door leaves that swing apart once `isOpen` is set, over one second of physics time,
// and stay open. The angles are absolute: both leaves are modelled closed at local yaw 0.
#include "engine/core/Reflect.h"

namespace kw {

class OnlyFrontOpenDoubleDoor : public Behaviour {
public:
    KW_COMPONENT(OnlyFrontOpenDoubleDoor, Behaviour)

    Ref<Transform> doorLeft;
    Ref<Transform> doorRight;
    float Pivot = -1;     // signed quarter turns of the left leaf; the right one turns the other way
    bool isOpen = false;  // the order to open (Door)
    float input = 0;      // opening progress in [0, 1]

    void Start() override;
    void FixedUpdate() override;

    static void Reflect(TypeBuilder<OnlyFrontOpenDoubleDoor>& t);
};

}  // namespace kw
