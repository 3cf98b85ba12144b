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
// ball and hoop, level-end fade, riding and click buttons, mesh merging
#include "game/hazards/Ball.h"
#include "game/hazards/BallSpawner.h"
#include "game/hazards/CombineMeshes.h"
#include "game/hazards/DunkTrigger.h"
#include "game/hazards/EndTrigger.h"
#include "game/hazards/EndZone.h"
#include "game/hazards/ObjectButton.h"
#include "game/hazards/ParentPlayer.h"
#include "game/hazards/TrainButton.h"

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
    // Ball and hoop, level-end fade, riding and click buttons, mesh merging.
    r.Of<BallSpawner>();
    r.Of<Ball>();
    r.Of<DunkTrigger>();
    r.Of<EndTrigger>();
    r.Of<EndZone>();
    r.Of<ParentPlayer>();
    r.Of<ObjectButton>();
    r.Of<TrainButton>();
    r.Of<CombineMeshes>();
}

}  // namespace kw
