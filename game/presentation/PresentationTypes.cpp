#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/presentation/MiniMapTarget.h"

namespace kw {

// Component types of the presentation effects.
void RegisterPresentationTypes() { Registry::Get().Of<MiniMapTarget>(); }

}  // namespace kw
