/*
 * Enters the ragdoll's component classes, from the player controller to the input recorder, in the
 * registry that Registry::Get returns. Each Of call takes its class as a template argument, so
 * that class's header must be included above.
 */
#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/ragdoll/AnimationController.h"
#include "game/ragdoll/BalanceController.h"
#include "game/ragdoll/CameraController.h"
#include "game/ragdoll/HandController.h"
#include "game/ragdoll/InputRecorder.h"
#include "game/ragdoll/KnockDown.h"
#include "game/ragdoll/ObjectOutOfBound.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ragdoll/PlayerOutOfBounds.h"

namespace kw {

// Component types of the active-ragdoll character.
void RegisterRagdollTypes() {
    Registry& r = Registry::Get();
    r.Of<PlayerController>();
    r.Of<AnimationController>();
    r.Of<KnockDown>();
    r.Of<BalanceController>();
    r.Of<HandController>();
    r.Of<PlayerOutOfBounds>();
    r.Of<ObjectOutOfBound>();
    r.Of<CameraController>();
    r.Of<InputRecorder>();
}

}  // namespace kw
