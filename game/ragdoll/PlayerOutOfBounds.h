#pragma once
// A trigger volume that carries the active ragdoll back to a reset point when one of its body
// parts (on the layer "Player" or "Ragdoll") enters it. Both hands let go; every rigid body of the
// ragdoll keeps moving afterwards with the velocity of the last of them, so a falling body
// arrives still falling. With instantCameraUpdate the camera is moved along at once, keeping its
// offset to ragdollRoot (so ragdollRoot should be an object that moves with the body, such as the
// pelvis's armature); otherwise it catches up by its own smoothing. The reset runs to its end
// within the one trigger call; it also switches both hand objects on again (an object reset
// volume may have left one off).
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Camera.h"

namespace kw {

class PlayerController;
class HandController;

class PlayerOutOfBounds : public Behaviour {
public:
    KW_COMPONENT(PlayerOutOfBounds, Behaviour)

    Ref<PlayerController> playerController;  // its controls are off during the reset
    Ref<Object> ragdollPlayer;               // the ragdoll's root body
    Ref<Object> ragdollRoot;                 // the ragdoll's top object; its local position is zeroed
    Ref<HandController> rightHandController, leftHandController;  // the hands to empty
    Ref<Transform> resetPoint;               // where the body is put back
    bool instantCameraUpdate = false;        // move the camera along at once
    Ref<Camera> cam;                         // the main camera, found at start
    bool checkedTrigger = false;             // a reset is running
    std::vector<Ref<Rigidbody>> ragdollParts;  // every rigid body of the ragdoll, collected at each reset
    vec3 storedVelocity{0};                  // the velocity carried through the reset

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

    static void Reflect(TypeBuilder<PlayerOutOfBounds>& t);

private:
    void ResetRagdoll();
};

}  // namespace kw
