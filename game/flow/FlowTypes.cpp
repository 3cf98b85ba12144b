#include "game/GameTypes.h"

#include "engine/core/Reflect.h"

namespace kw {

// Component types of the game flow (level manager, loader, menus, registries).
void RegisterFlowTypes() {
}

}  // namespace kw
