/*
 * Enters the mechanism components in the type registry, one Of call per class, with the header of
 * each class included for it.
 */
#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/mechanisms/BlockTrigger.h"
#include "game/mechanisms/CapstartDoor.h"
#include "game/mechanisms/CraneAnimation.h"
#include "game/mechanisms/CraneButton.h"
#include "game/mechanisms/HoldBoxPosition.h"
#include "game/mechanisms/Lever.h"
#include "game/mechanisms/MovableBox.h"
#include "game/mechanisms/OneLeverTwoGround.h"
#include "game/mechanisms/OpenDoor.h"
#include "game/mechanisms/PlayerBlockSystem.h"
#include "game/mechanisms/PlayerCapstar.h"
#include "game/mechanisms/Scoffolding.h"
#include "game/mechanisms/Tornado.h"
#include "game/mechanisms/Tornado2.h"
#include "game/mechanisms/blockType.h"

namespace kw {

// Component types of the devices the player works (levers, scaffolds, cranes, tornadoes, loads,
// capstans) and the block-slot door.
void RegisterMechanismTypes() {
    // The registry is held by reference, so the entries outlast this call. A new mechanism
    // component needs both its include and a line here. ReachDevice has no line because it is a
    // plain interface that components inherit, not a component itself.
    Registry& r = Registry::Get();
    r.Of<Lever>();
    r.Of<OneLeverTwoGround>();
    r.Of<Scoffolding>();
    r.Of<CraneAnimation>();
    r.Of<CraneButton>();
    r.Of<Tornado>();
    r.Of<Tornado2>();
    r.Of<HoldBoxPosition>();
    r.Of<MovableBox>();
    r.Of<blockType>();
    r.Of<BlockTrigger>();
    r.Of<PlayerBlockSystem>();
    r.Of<PlayerCapstar>();
    r.Of<CapstartDoor>();
    r.Of<OpenDoor>();
}

}  // namespace kw
