/*
 * Entry and exit share one path and differ only in the parent handed on: this object's transform,
 * or null. What moves is the character held in `player`, not the collider that touched the volume.
 */
#include "game/hazards/ParentPlayer.h"

#include "engine/core/Layers.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"
#include "game/common/GameManager.h"

namespace kw {

void ParentPlayer::Reflect(TypeBuilder<ParentPlayer>& t) { t.Field("player", &ParentPlayer::player); }

void ParentPlayer::OnTriggerEnter(Collider& other) { ForEachMatch(other, &transform()); }

void ParentPlayer::OnTriggerExit(Collider& other) { ForEachMatch(other, nullptr); }

void ParentPlayer::ForEachMatch(const Collider& other, Transform* parent) {
    // An object with both the layer and the tag passes both tests; the second call just sets the
    // same parent again.
    if (other.object().layer() == Layers::NameToLayer("Player")) Reparent(parent);
    if (other.object().CompareTag("Player")) Reparent(parent);
}

void ParentPlayer::Reparent(Transform* parent) {
    // Looked up on first use and then kept, so a later change of activeChar is not followed while
    // this reference holds.
    if (!player) {
        if (!GameManager::manager) return ReportMissing(*this, "GameManager.manager", "the character is not carried");
        player = GameManager::manager->activeChar;
        if (!player) return ReportMissing(*this, "GameManager.manager.activeChar", "the character is not carried");
    }
    player->transform().SetParent(parent, true);
}

}  // namespace kw
