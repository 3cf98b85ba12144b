/*
 * Moves the panel a share of its remaining distance each frame, so it slows as it nears the
 * origin; the button methods only pass their URL on.
 */
#include "game/common/GameCompMenu.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "platform/UrlOpener.h"

namespace kw {

void GameCompMenu::Reflect(TypeBuilder<GameCompMenu>& t) {
    t.Field("open", &GameCompMenu::open)
        .Field("tryNow1Url", &GameCompMenu::tryNow1Url)
        .Field("tryNow2Url", &GameCompMenu::tryNow2Url)
        .Method("TryNow1", &GameCompMenu::TryNow1)
        .Method("TryNow2", &GameCompMenu::TryNow2);
}

void GameCompMenu::Update() {
    if (!open) return;
    // With a 0.02 s frame f is 0.07: a panel 100 units away moves 7, then 6.51.
    float f = world().time().unscaledDeltaTime() * kGlideRate;
    transform().SetLocalPosition(Lerp(transform().localPosition(), vec3{0, 0, 0}, f));
}

void GameCompMenu::TryNow1() { OpenUrl(tryNow1Url); }
void GameCompMenu::TryNow2() { OpenUrl(tryNow2Url); }

}  // namespace kw
