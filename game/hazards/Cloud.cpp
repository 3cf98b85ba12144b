/*
 * Drifts a cloud in a straight line, with the Live routine deciding when Update may move it.
 */
#include "game/hazards/Cloud.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void Cloud::Reflect(TypeBuilder<Cloud>& t) { t.Field("dir", &Cloud::dir).Field("start", &Cloud::start); }

void Cloud::Start() { StartRoutine(Live()); }

Routine Cloud::Live() {
    while (world().time().timeScale() == 0) co_await NextFrame();
    // The lifetime counts from here, so a wait for the game to run does not shorten it.
    start = true;
    co_await Seconds(kLifetime);
    world().Destroy(object());
}

void Cloud::Update() {
    if (start) transform().SetPosition(transform().position() + dir * world().time().deltaTime());
}

}  // namespace kw
