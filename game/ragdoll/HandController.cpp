/*
 * Turns touches into holds and a let-go input into a release. The collision callback does the
 * grabbing and the per-frame update does the letting go; hasJoint is the state they share, so a
 * hand that holds something ignores further touches. Both read the same raw axis through one
 * helper, so exactly zero means "not reaching" to both.
 */
#include "game/ragdoll/HandController.h"

#include "engine/core/Layers.h"
#include "engine/core/MissingReference.h"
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

const PlayerController* HandController::Player() const {
    const PlayerController* player = Player_Controller.Get();
    if (!player) ReportMissing(*this, "Player_Controller", "the hand never grabs or lets go");
    return player;
}

float HandController::ReachValue(const PlayerController& player) const {
    // Without an input service the axis reads 0, which refuses new grabs and ends a current hold.
    const InputState* input = world().service<InputState>();
    return input ? input->GetAxisRaw(isLeft ? player.reachLeft : player.reachRight) : 0;
}

void HandController::OnCollisionEnter(const Collision& collision) {
    const PlayerController* player = Player();
    if (!player || !player->useControls || hasJoint || !collision.collider) return;
    Object& other = collision.object();
    // The layer test keeps the hand off the body's own parts, even one that carries the tag.
    if (!other.CompareTag(kGrabbableTag) || other.layer() == Layers::NameToLayer(player->ragdollLayer)) return;
    if (ReachValue(*player) == 0) return;
    hasJoint = true;
    GrabbedObject = collision.rigidbody;
    // Connected to nothing when the object has no body: the hand is then fixed in space.
    FixedJoint& joint = object().AddComponent<FixedJoint>();
    // Load alone must not end the hold; Release lowers this same value to 0 to let go.
    joint.breakForce = std::numeric_limits<float>::infinity();
    joint.connectedBody = collision.rigidbody;
}

void HandController::Update() {
    const PlayerController* player = Player();
    if (!player || !player->useControls || !hasJoint) return;
    if (ReachValue(*player) == 0)
        Release();
    else if (!Joint())
        Clear();
}

void HandController::Release() {
    // The joint is looked up, not remembered, so an empty hand just has its fields cleared.
    if (FixedJoint* joint = Joint()) joint->breakForce = 0;
    Clear();
}

void HandController::Clear() {
    GrabbedObject = nullptr;
    hasJoint = false;
}

}  // namespace kw
