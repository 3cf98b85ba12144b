/*
 * Enters the seven presentation components in the type registry, with one Of call for each; a
 * component added to this group gets its header and its call here.
 */
#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/presentation/Buttons_animation.h"
#include "game/presentation/MiniMapTarget.h"
#include "game/presentation/ScaleScreen.h"
#include "game/presentation/UIMyEffect.h"
#include "game/presentation/UIShakeEffect.h"
#include "game/presentation/ValueToText.h"
#include "game/presentation/WorldCanvasScaler.h"

namespace kw {

// Component types of the presentation effects.
void RegisterPresentationTypes() {
    Registry& r = Registry::Get();
    r.Of<MiniMapTarget>();
    r.Of<UIMyEffect>();
    r.Of<UIShakeEffect>();
    r.Of<Buttons_animation>();
    r.Of<ValueToText>();
    r.Of<WorldCanvasScaler>();
    r.Of<ScaleScreen>();
}

}  // namespace kw
