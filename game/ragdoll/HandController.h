#pragma once
// On each hand of the active ragdoll. While the player holds the hand's reach input, the first
// grabbable object ("CanBeGrabbed", not on the body's own layer) that the hand touches is held by
// a fixed joint added to the hand; letting go of the input breaks the joint. Other code (a climb
// start, an out-of-bounds volume) may break the joint too: the hand notices and empties itself.
// Only while the controller's useControls is on; a hand without its controller is reported once
// and does nothing.
#include <limits>

#include "engine/core/Reflect.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"

namespace kw {

class PlayerController;

class HandController : public Behaviour {
public:
    KW_COMPONENT(HandController, Behaviour)
    static constexpr const char* kGrabbableTag = "CanBeGrabbed";

    Ref<PlayerController> Player_Controller;  // useControls, the reach axis names, ragdollLayer
    bool isLeft = false;                      // reach axis reachLeft, else reachRight
    bool hasJoint = false;                    // holding through the hand's own fixed joint
    Ref<Rigidbody> GrabbedObject;             // the held object's body, if any

    void OnCollisionEnter(const Collision& collision) override;
    void Update() override;  // the release

    // The hand's fixed joint, if it has one (a broken joint is gone at once).
    FixedJoint* Joint() const { return object().GetComponent<FixedJoint>(); }
    // Breaks the hand's joint (it goes at the next physics step) and empties the hand.
    void Release();
    // Empties the hand without touching a joint.
    void Clear();

    static void Reflect(TypeBuilder<HandController>& t);

private:
    const PlayerController* Player() const;  // Player_Controller, reported once when unset
    float ReachValue(const PlayerController& player) const;  // the raw value of this hand's reach axis
};

}  // namespace kw
