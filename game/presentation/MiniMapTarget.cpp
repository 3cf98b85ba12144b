/*
 * Hands the active character's camera target to the minimap on the same object. Start tries at
 * once, and only if there is no character yet does it start the routine that retries.
 */
#include "game/presentation/MiniMapTarget.h"

#include "engine/core/Routine.h"
#include "engine/core/TypeBuilder.h"
#include "game/character/CameraTarget.h"
#include "game/common/GameManager.h"

namespace kw {

void MiniMapTarget::Reflect(TypeBuilder<MiniMapTarget>& t) { t.Field("miniMap", &MiniMapTarget::miniMap); }

void MiniMapTarget::Start() {
    miniMap = object().GetComponent<Minimap>();
    if (!TryTarget()) StartRoutine(setTarget());
}

Routine MiniMapTarget::setTarget() {
    while (!TryTarget()) co_await NextFrame();
}

bool MiniMapTarget::TryTarget() {
    GameManager* manager = GameManager::manager.Get();
    Object* character = manager ? manager->activeChar.Get() : nullptr;
    if (!character) return false;
    Minimap* widget = miniMap.Get();
    CameraTarget* target = character->GetComponentInChildren<CameraTarget>(true);
    // A character without a camera target, or an object without a minimap, leaves the widget as it
    // is and still counts as done, which ends the wait.
    if (widget && target) widget->SetTarget(&target->transform());
    return true;
}

}  // namespace kw
