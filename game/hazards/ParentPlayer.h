#pragma once
// A riding volume: the player character entering it (any part on the layer "Player", or a collider
// tagged "Player") becomes a child of this object, keeping its world placement, and moves with
// it; leaving detaches it to the scene root. No count is kept: the last entry wins, and leaving
// any riding volume detaches the character.
#include "engine/core/Reflect.h"

namespace kw {

class ParentPlayer : public Behaviour {
public:
    KW_COMPONENT(ParentPlayer, Behaviour)

    Ref<Object> player;  // the character carried; GameManager.manager.activeChar when empty

    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    static void Reflect(TypeBuilder<ParentPlayer>& t);

private:
    // The two checks of an entry or exit, in order: layer "Player", then tag "Player".
    void ForEachMatch(const Collider& other, Transform* parent);
    // Puts player under parent (nullptr: the root), keeping its world placement.
    void Reparent(Transform* parent);
};

}  // namespace kw
