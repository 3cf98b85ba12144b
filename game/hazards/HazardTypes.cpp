#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/hazards/Door.h"
#include "game/hazards/DoorControl.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/hazards/OnlyFrontOpenDoubleDoor.h"
#include "game/hazards/yokOl.h"

namespace kw {

// Component types of doors, timed obstacles and set pieces.
void RegisterHazardTypes() {
    Registry& r = Registry::Get();
    r.Of<OnlyFrontOpenDoor>();
    r.Of<OnlyFrontOpenDoubleDoor>();
    r.Of<Door>();
    r.Of<DoorControl>();
    r.Of<yokOl>();
}

}  // namespace kw
