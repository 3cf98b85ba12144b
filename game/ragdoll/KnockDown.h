#pragma once
// On a body part: a collision while the part's own body moves faster than kKnockOutSpeed knocks
// the character out. The other body's speed does not matter.
#include "engine/core/Reflect.h"
#include "engine/physics/Rigidbody.h"

namespace kw {

class PlayerController;

class KnockDown : public Behaviour {
public:
    KW_COMPONENT(KnockDown, Behaviour)
    static constexpr float kKnockOutSpeed = 20;  // units per second

    Ref<PlayerController> Player_Controller;

    void OnCollisionEnter(const Collision& collision) override;

    static void Reflect(TypeBuilder<KnockDown>& t);
};

}  // namespace kw
