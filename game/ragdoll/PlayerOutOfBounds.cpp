/*
 * Answers a body part entering the volume by emptying the hands, moving the ragdoll to resetPoint
 * and handing control back. OnTriggerEnter filters by layer and brackets the move, with controls
 * off before it and on after it; ResetRagdoll then freezes the bodies, moves the transforms and
 * sets the bodies going again.
 */
#include "game/ragdoll/PlayerOutOfBounds.h"

#include "engine/core/Layers.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "game/ragdoll/HandController.h"
#include "game/ragdoll/PlayerController.h"

namespace kw {

void PlayerOutOfBounds::Reflect(TypeBuilder<PlayerOutOfBounds>& t) {
    t.RequiredField("playerController", &PlayerOutOfBounds::playerController)
        .Field("ragdollPlayer", &PlayerOutOfBounds::ragdollPlayer)
        .Field("ragdollRoot", &PlayerOutOfBounds::ragdollRoot)
        .Field("rightHandController", &PlayerOutOfBounds::rightHandController)
        .Field("leftHandController", &PlayerOutOfBounds::leftHandController)
        .Field("resetPoint", &PlayerOutOfBounds::resetPoint)
        .Field("instantCameraUpdate", &PlayerOutOfBounds::instantCameraUpdate)
        .Field("cam", &PlayerOutOfBounds::cam)
        .Field("checkedTrigger", &PlayerOutOfBounds::checkedTrigger)
        .Field("ragdollParts", &PlayerOutOfBounds::ragdollParts)
        .Field("storedVelocity", &PlayerOutOfBounds::storedVelocity);
}

void PlayerOutOfBounds::Start() { cam = Camera::Main(world()); }

void PlayerOutOfBounds::OnTriggerEnter(Collider& other) {
    // Drops entries that arrive while a reset is running, so a second body part cannot start a
    // nested one.
    if (checkedTrigger) return;
    const int layer = other.object().layer();
    if (layer != Layers::NameToLayer("Player") && layer != Layers::NameToLayer("Ragdoll")) return;
    PlayerController* player = playerController.Get();
    if (!player) return ReportMissing(*this, "playerController", "the ragdoll is not reset");
    checkedTrigger = true;
    player->useControls = false;
    for (HandController* hand : {rightHandController.Get(), leftHandController.Get()})
        if (hand && hand->Joint()) {
            hand->object().SetActive(false);
            hand->Release();
        }
    // ResetRagdoll can return early on an unset reference; the lines below still run, so the flag,
    // controls and hands are restored either way.
    if (ragdollPlayer) ResetRagdoll();
    checkedTrigger = false;
    player->useControls = true;
    for (HandController* hand : {rightHandController.Get(), leftHandController.Get()})
        if (hand) hand->object().SetActive(true);
}

void PlayerOutOfBounds::ResetRagdoll() {
    if (!ragdollRoot) return ReportMissing(*this, "ragdollRoot", "the ragdoll is not reset");
    if (!resetPoint) return ReportMissing(*this, "resetPoint", "the ragdoll is not reset");
    std::vector<Rigidbody*> bodies;
    ragdollPlayer->GetComponentsInChildren(bodies);
    ragdollParts.clear();
    for (Rigidbody* body : bodies) ragdollParts.emplace_back(body);
    for (Rigidbody* body : bodies) {
        // Each pass overwrites the last: with vertical speeds of -3 and then -8, both bodies leave
        // at -8.
        storedVelocity = body->velocity();
        body->isKinematic = true;
    }
    const vec3 c0 = cam ? cam->transform().position() : vec3(0);
    const vec3 r0 = ragdollRoot->transform().position();
    // The root is zeroed first, because moving it after ragdollPlayer was placed would carry along
    // anything parented under it.
    ragdollRoot->transform().SetLocalPosition(vec3(0));
    ragdollPlayer->transform().SetPosition(resetPoint->position());
    for (Rigidbody* body : bodies) {
        body->isKinematic = false;
        body->SetVelocity(storedVelocity);
    }
    // c0 and r0 were read before the move: camera height 5 and root height 2 give 53 once the root
    // is at 50.
    if (instantCameraUpdate && cam) cam->transform().SetPosition(c0 - r0 + ragdollRoot->transform().position());
}

}  // namespace kw
