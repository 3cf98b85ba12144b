#pragma once
// A trigger volume that puts grabbable objects ("CanBeGrabbed", with a rigid body, not a part of
// the ragdoll on the layer "Player" or "Ragdoll") that enter it back at a reset point, keeping
// their velocity. A hand holding the object lets go first, and its object is switched off until
// something switches it on again (the next out-of-bounds reset of the ragdoll does).
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

namespace kw {

class HandController;

class ObjectOutOfBound : public Behaviour {
public:
    KW_COMPONENT(ObjectOutOfBound, Behaviour)

    Ref<Transform> objResetPoint;  // where fallen objects are put back
    Ref<HandController> rightHandController, leftHandController;  // hands that may hold the object
    Ref<Rigidbody> rb;             // the last object returned

    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<ObjectOutOfBound>& t);
};

}  // namespace kw
