/*
 * Takes a numbered block from pick-up to being locked in its slot. SetUp waits for the player's
 * register and sets `start`, before which FixedUpdate does nothing. FixedUpdate then watches the
 * distance and the hold button and starts Carry, which calls PickUp or PutDown depending on
 * `playerConnect`. Blocks share one PlayerBlockSystem: isBlockHold and holdBlockID keep the others
 * from reacting during a carry, and nearBlockID tells which block may hide the common button.
 */
#include "game/mechanisms/blockType.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/common/GameManager.h"
#include "game/controls/ControlSetup.h"
#include "game/common/Level.h"
#include "game/mechanisms/BlockTrigger.h"
#include "game/mechanisms/Carry.h"
#include "game/mechanisms/PlayerBlockSystem.h"

namespace kw {

void blockType::Reflect(TypeBuilder<blockType>& t) {
    t.Field("blockNumber", &blockType::blockNumber)
        .Field("player", &blockType::player)
        .Field("playerBlock", &blockType::playerBlock)
        .Field("trigger", &blockType::trigger)
        .Field("UserDistance", &blockType::UserDistance)
        .Field("mobileButtonOpen", &blockType::mobileButtonOpen)
        .Field("playerConnect", &blockType::playerConnect)
        .Field("start", &blockType::start)
        .Field("audioSource", &blockType::audioSource)
        .Field("particle", &blockType::particle)
        .Field("distance", &blockType::distance)
        .Field("run", &blockType::run)
        .PlacedWarnings(&blockType::CheckPlaced);
}

void blockType::CheckPlaced(const PlacedComponents& placed, const PlacedWarning& warn) {
    // Slots are gathered in a pass of their own, so a block may come before its slot in the list.
    std::vector<const BlockTrigger*> slots;
    for (const Component* c : placed)
        if (auto* slot = dynamic_cast<const BlockTrigger*>(c)) slots.push_back(slot);
    for (const Component* c : placed) {
        auto* block = dynamic_cast<const blockType*>(c);
        if (!block) continue;
        // A file of blocks alone, outside any level (a block's own template), is checked where a
        // level places it.
        const Level* level = block->object().GetComponentInParent<Level>();
        if (slots.empty() && !level) continue;
        bool slotted = false;
        // The number and the level must both match: a slot numbered 2 in another level does not
        // count for block 2.
        for (const BlockTrigger* slot : slots)
            slotted = slotted || (slot->triggerNumber == block->blockNumber && BlockTrigger::SameLevel(*slot, *block));
        if (!slotted)
            warn(*block, "no slot (BlockTrigger) of its level" + (level ? " " + level->object().Path() : "") +
                             " has number " + std::to_string(block->blockNumber) +
                             ": the block is dropped wherever it is put down");
    }
}

void blockType::Start() {
    // If either is missing, SetUp is never started, `start` stays false and the block cannot be
    // picked up.
    if (!RequireReferences(*this, {{"Rigidbody", bool(GetComponent<Rigidbody>())},
                                   {"GameManager.manager", bool(GameManager::manager)}}))
        return;
    StartRoutine(SetUp());
}

Routine blockType::SetUp() {
    co_await EndOfFrame();
    if (Rigidbody* body = GetComponent<Rigidbody>()) body->mass = kMass;
    player = PlayerCharacter();
    // The character (and its register) may come later than the level: looked for again each frame.
    while (!PlayerBlockSystem::player) co_await NextFrame();
    playerBlock = PlayerBlockSystem::player;
    std::vector<BlockTrigger*> slots;
    // Searches the whole world. If several slots carry this number the last one found is kept; if
    // none does, `trigger` is left as it was.
    world().FindAll(slots);
    for (BlockTrigger* slot : slots)
        if (slot->triggerNumber == blockNumber) trigger = &slot->transform();
    audioSource = &AddCarrySound(object());
    particle = AddCarryEffect(object());
    // Set last, because FixedUpdate and the carry methods use the register, slot, sound and effect
    // gathered above.
    start = true;
}

bool blockType::ReachSphere(vec3& centre, float& radius) const {
    centre = transform().position();
    radius = UserDistance;
    return true;
}

void blockType::FixedUpdate() {
    if (!start) return;
    ControlSetup* board = nullptr;
    // `board` is dereferenced below without a test, which relies on HoldButton filling it whenever
    // it returns a button.
    Object* button = HoldButton(*this, board);
    if (!button) return;
    PlayerBlockSystem* held = playerBlock.Get();
    if (!held) return;
    if (held->isBlockHold) {
        // Only the carried block reacts, and it leaves the flag for the step after its put-down.
        if (playerConnect && held->holdBlockID == blockNumber && board->HoldObjectButtonDown)
            StartRoutine(Carry());
        return;
    }
    // SetUp may have run before the character existed, so the lookup is repeated here until it
    // succeeds. PickUp dereferences `player` and depends on this.
    if (!player) player = PlayerCharacter();
    if (!player) return;
    distance = glm::distance(transform().position(), player->position());
    if (distance <= UserDistance) {
        if (!mobileButtonOpen) {
            mobileButtonOpen = true;
            button->SetActive(true);
            held->nearBlockID = blockNumber;
        }
        // Shown again when something else hid it while the player stays in reach.
        if (!button->activeSelf()) button->SetActive(true);
        if (board->HoldObjectButtonDown) {
            StartRoutine(Carry());
            board->HoldObjectButtonDown = false;  // one pick-up per press
        }
    } else if (distance <= UserDistance + kHideMargin && !playerConnect && mobileButtonOpen) {
        // The button is shared. If block 2 showed it and block 5 then did too, nearBlockID is 5,
        // so leaving block 2 must not hide it. mobileButtonOpen is cleared either way, which lets
        // this block announce itself again on the next approach.
        if (held->nearBlockID == blockNumber) {
            button->SetActive(false);
            held->nearBlockID = -1;
        }
        mobileButtonOpen = false;
    }
}

Routine blockType::Carry() {
    // `run` stays set until the next frame. Several physics steps can fall within one frame with
    // the button flag still set, and without this guard a block could be picked up and put down by
    // a single press.
    if (run) co_return;
    run = true;
    if (playerConnect)
        PutDown();
    else
        PickUp();
    co_await NextFrame();
    run = false;
}

void blockType::PickUp() {
    Transform* hold = HoldPoint(*player);
    // Tested before anything is changed, so a failed pick-up leaves the block, the register and
    // the animation as they were.
    if (!hold) return ReportMissing(*this, "player's HoldBoxPosition", "the block cannot be picked up");
    // Made kinematic before it is moved to the hold point, so that gravity and collisions do not
    // drive the body while it is carried.
    SetKinematic(GetComponent<Rigidbody>(), true);
    HoldAt(transform(), *hold);
    FireCarry(player.Get(), "CarryIn");
    playerConnect = true;
    if (PlayerBlockSystem* held = playerBlock.Get()) {
        held->isBlockHold = true;
        held->holdBlockID = blockNumber;
    }
    PlayCarry(audioSource.Get(), particle.Get());
}

// Measured while the block is still at the hold point. A block whose number has no slot is dropped.
void blockType::PutDown() {
    Transform* slot = trigger.Get();
    // An empty slot reference, or a block too far from its slot, falls through to the drop below.
    if (slot && WithinPlacing(transform(), *slot)) {
        SetOnto(transform(), *slot);
        SetKinematic(GetComponent<Rigidbody>(), true);
        FireCarry(player.Get(), "CarryOut");
        Unregister();
        PlayCarry(audioSource.Get(), particle.Get());
        SetEnabled(false);  // locked in the slot for good
        // The disabled block no longer gets the FixedUpdate that would hide the button when the
        // player walks away, so it is hidden here.
        HideHoldButton();
        return;
    }
    LetLoose(transform());
    // Undoes the kinematic state set by PickUp, so the dropped block is moved by physics again.
    SetKinematic(GetComponent<Rigidbody>(), false);
    FireCarry(player.Get(), "CarryOut");
    Unregister();
    if (AudioSource* sound = audioSource.Get()) sound->Play();
    StopEffect(particle.Get());
}

// Ends the hold on both sides, here and in the register. If isBlockHold stayed set, FixedUpdate
// would turn every block away and nothing could be picked up again.
void blockType::Unregister() {
    playerConnect = false;
    if (PlayerBlockSystem* held = playerBlock.Get()) {
        held->isBlockHold = false;
        held->holdBlockID = -1;
    }
}

// Forces a drop without going through Carry, so no sound or "CarryOut" trigger is fired. It clears
// the register without checking which block is registered, so it should be called on the carried
// one.
void blockType::ReleaseOnLostHeart() {
    LetLoose(transform());
    mobileButtonOpen = false;
    HideHoldButton();
    playerConnect = false;
    SetKinematic(GetComponent<Rigidbody>(), false);
    // Reads the static register instead of playerBlock, so it also works when SetUp has not stored
    // that yet.
    if (PlayerBlockSystem* held = PlayerBlockSystem::player.Get()) {
        held->holdBlockID = -1;
        held->isBlockHold = false;
    }
}

}  // namespace kw
