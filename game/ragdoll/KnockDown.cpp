/*
 * Passes a body part's fast impacts on to the character's controller, which does the actual
 * knock-out.
 */
#include "game/ragdoll/KnockDown.h"

#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collision.h"
#include "game/ragdoll/PlayerController.h"

namespace kw {

void KnockDown::Reflect(TypeBuilder<KnockDown>& t) { t.Field("Player_Controller", &KnockDown::Player_Controller); }

void KnockDown::OnCollisionEnter(const Collision&) {
    const Rigidbody* body = object().GetComponent<Rigidbody>();
    // Exactly kKnockOutSpeed is not enough, and a part without a body or controller does nothing,
    // unreported.
    if (body && Player_Controller && glm::length(body->velocity()) > kKnockOutSpeed) Player_Controller->KnockDown();
}

}  // namespace kw
