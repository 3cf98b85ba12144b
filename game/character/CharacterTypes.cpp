#include "game/GameTypes.h"

#include "engine/core/Reflect.h"

namespace kw {

// Component types of the player character (movement, level logic, camera rig).
void RegisterCharacterTypes() {
}

}  // namespace kw
