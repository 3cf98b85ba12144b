#pragma once
// One door leaf that opens while `open` is set and closes again when it is cleared, at one
// second of game time for the whole way: it swings about its local vertical axis (Rot) or slides
// along it (Pos). The leaf is written every frame, so nothing else may animate it.
#include "engine/core/Reflect.h"

namespace kw {

class OnlyFrontOpenDoor : public Behaviour {
public:
    KW_COMPONENT(OnlyFrontOpenDoor, Behaviour)

    enum class Type { Rot = 0, Pos = 1 };

    Ref<Transform> door;   // the leaf that moves
    bool open = false;     // the order to open (Door, the crane button)
    float Pivot = -1;      // Rot: signed quarter turns; Pos: signed local units along the leaf's up axis
    float input = 0;       // opening progress in [0, 1]
    float firstAngle = 0;  // the leaf's local yaw at start, degrees
    Type type = Type::Rot;

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<OnlyFrontOpenDoor>& t);
};

KW_ENUM_NAMES(OnlyFrontOpenDoor::Type, "Rot", "Pos")

}  // namespace kw
