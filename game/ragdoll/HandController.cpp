#include "game/ragdoll/HandController.h"

#include "engine/core/Layers.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collision.h"
#include "game/ragdoll/PlayerController.h"

namespace kw {

void HandController::Reflect(TypeBuilder<HandController>& t) {
    t.Field("Player_Controller", &HandController::Player_Controller)
        .Field("isLeft", &HandController::isLeft)
        .Field("hasJoint", &HandController::hasJoint)
        .Field("GrabbedObject", &HandController::GrabbedObject);
}

float HandController::ReachValue() const {
    const InputState* input = world().service<InputState>();
    const PlayerController* player = Player_Controller.Get();
    if (!input || !player) return 0;
    return input->GetAxisRaw(isLeft ? player->reachLeft : player->reachRight);
}

void HandController::OnCollisionEnter(const Collision& collision) {
    const PlayerController* player = Player_Controller.Get();
    if (!player || !player->useControls || hasJoint) return;
    Object& other = collision.object();
    if (!other.CompareTag(kGrabbableTag) || other.layer() == Layers::NameToLayer(player->ragdollLayer)) return;
    if (ReachValue() == 0) return;
    hasJoint = true;
    GrabbedObject = collision.rigidbody;
    // Connected to nothing when the object has no body: the hand is then fixed in space.
    FixedJoint& joint = object().AddComponent<FixedJoint>();
    joint.breakForce = std::numeric_limits<float>::infinity();
    joint.connectedBody = collision.rigidbody;
}

void HandController::Update() {
    const PlayerController* player = Player_Controller.Get();
    if (!player || !player->useControls || !hasJoint) return;
    if (ReachValue() == 0)
        Release();
    else if (!Joint())
        Clear();
}

void HandController::Release() {
    if (FixedJoint* joint = Joint()) joint->breakForce = 0;
    Clear();
}

void HandController::Clear() {
    GrabbedObject = nullptr;
    hasJoint = false;
}

}  // namespace kw
