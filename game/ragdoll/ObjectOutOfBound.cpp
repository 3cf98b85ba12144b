/*
 * Filters what enters the trigger, frees the object from the hands, then moves it. The hands must
 * let go first, or their joints would still tie the moved object to the body.
 */
#include "game/ragdoll/ObjectOutOfBound.h"

#include "engine/core/Layers.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"
#include "game/ragdoll/HandController.h"

namespace kw {

void ObjectOutOfBound::Reflect(TypeBuilder<ObjectOutOfBound>& t) {
    t.RequiredField("objResetPoint", &ObjectOutOfBound::objResetPoint)
        .Field("rightHandController", &ObjectOutOfBound::rightHandController)
        .Field("leftHandController", &ObjectOutOfBound::leftHandController)
        .Field("rb", &ObjectOutOfBound::rb);
}

void ObjectOutOfBound::OnTriggerEnter(Collider& other) {
    Object& entered = other.object();
    const int layer = entered.layer();
    if (layer == Layers::NameToLayer("Player") || layer == Layers::NameToLayer("Ragdoll")) return;
    Rigidbody* body = entered.GetComponent<Rigidbody>();
    if (!entered.CompareTag(HandController::kGrabbableTag) || !body) return;
    // Both hands are checked because both may hold the same object.
    for (HandController* hand : {rightHandController.Get(), leftHandController.Get()}) {
        const FixedJoint* joint = hand ? hand->Joint() : nullptr;
        // Compared by body, so a hand that is empty or holds something else keeps its state.
        if (!joint || joint->connectedBody.Get() != body) continue;
        hand->object().SetActive(false);
        hand->Release();
    }
    // Recorded before the reset point is checked, so rb is set even when the object stays where it
    // is.
    rb = body;
    if (!objResetPoint) return ReportMissing(*this, "objResetPoint", "the object is not put back");
    entered.transform().SetPosition(objResetPoint->position());
}

}  // namespace kw
