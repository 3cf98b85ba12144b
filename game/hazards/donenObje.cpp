/*
 * Applies one fixed local rotation per physics step, unscaled by the step's length, so a different
 * physics rate changes the visible speed.
 */
#include "game/hazards/donenObje.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void donenObje::Reflect(TypeBuilder<donenObje>& t) {
    t.Field("donmeHizi", &donenObje::donmeHizi).Field("donmeX", &donenObje::donmeX).Field("donmeZ", &donenObje::donmeZ);
}

void donenObje::FixedUpdate() { transform().Rotate(vec3(donmeX, donmeHizi, donmeZ)); }

}  // namespace kw
