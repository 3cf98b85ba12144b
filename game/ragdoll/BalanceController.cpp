/*
 * Forwards each collision of its body part to the controller's PlayerGetUp, whatever was hit; with
 * no controller set it does nothing.
 */
#include "game/ragdoll/BalanceController.h"

#include "engine/core/TypeBuilder.h"
#include "game/ragdoll/PlayerController.h"

namespace kw {

void BalanceController::Reflect(TypeBuilder<BalanceController>& t) {
    t.Field("controller", &BalanceController::controller);
}

void BalanceController::OnCollisionEnter(const Collision&) {
    if (controller) controller->PlayerGetUp();
}

}  // namespace kw
