/*
 * Ends a ball at its first contact with a wall or the player and leaves a burst effect in its
 * place.
 */
#include "game/hazards/Ball.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace kw {

void Ball::Reflect(TypeBuilder<Ball>& t) { t.Field("particle", &Ball::particle); }

void Ball::OnCollisionEnter(const Collision& collision) {
    if (object().IsDestroying()) return;  // a second contact in the same step
    const Object& struck = collision.collider->object();
    if (!struck.CompareTag("Wall") && !struck.CompareTag("Player")) return;
    world().Destroy(object());
    // The position is still read after Destroy, so this relies on the object outliving that call.
    world().Instantiate(particle, transform().position(), kIdentity);
}

}  // namespace kw
