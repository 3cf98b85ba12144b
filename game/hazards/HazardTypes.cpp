#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/hazards/ActionWall.h"
#include "game/hazards/AnimatorWarden.h"
#include "game/hazards/AutoFlareControl.h"
#include "game/hazards/Cloud.h"
#include "game/hazards/Confeti.h"
#include "game/hazards/Door.h"
#include "game/hazards/DoorControl.h"
#include "game/hazards/ObstacleOpenCloseAuto.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/hazards/OnlyFrontOpenDoubleDoor.h"
#include "game/hazards/SetFalseAnimParameters.h"
#include "game/hazards/TriggerPlayParticles.h"
#include "game/hazards/donenObje.h"
#include "game/hazards/obstacleOpenCloseHorizontal.h"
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
    // Timed obstacles and ambient effects.
    r.Of<ObstacleOpenCloseAuto>();
    r.Of<obstacleOpenCloseHorizontal>();
    r.Of<ActionWall>();
    r.Of<donenObje>();
    r.Of<AutoFlareControl>();
    r.Of<AnimatorWarden>();
    RegisterStateBehaviour<SetFalseAnimParameters>("SetFalseAnimParameters");
    r.Of<Cloud>();
    r.Of<TriggerPlayParticles>();
    r.Of<Confeti>();
}

}  // namespace kw
