#include "game/GameTypes.h"

#include "engine/core/Reflect.h"

namespace kw {

// Component types of doors, timed obstacles and set pieces.
void RegisterHazardTypes() {
}

}  // namespace kw
