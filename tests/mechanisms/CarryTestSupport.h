#pragma once
// The small level of the character's logic with what carrying needs: the shared carry sound and a
// code-made effect template (each copy an object "Puff" with a particle system), a hold point in
// front of the character's chest, the character's block register, and an animator whose "CarryIn"
// and "CarryOut" lead to their own states. Boxes, blocks and slots stand on the floor (top y 0),
// with real colliders and bodies, so that loads fall and volumes report through the physics step.
#include <memory>
#include <string>

#include "engine/physics/Rigidbody.h"
#include "engine/render/ParticleSystem.h"
#include "game/mechanisms/BlockTrigger.h"
#include "game/mechanisms/HoldBoxPosition.h"
#include "game/mechanisms/MovableBox.h"
#include "game/mechanisms/PlayerBlockSystem.h"
#include "game/mechanisms/blockType.h"
#include "tests/character/oyunKontrolTestSupport.h"

namespace kw::carrytest {

inline constexpr float kLoadSize = 0.6f;        // boxes and blocks are cubes of this side
inline constexpr vec3 kHoldOffset{0, 1, 0.8f};  // the hold point, in the character's space
inline constexpr vec3 kCharacterAt{2, 0, 3};    // where the character stands (the level's spawn)

inline const char* kCarryController = R"({"format": "keyway-animator/1",
  "parameters": [{"name": "Die", "type": "bool"}, {"name": "setup", "type": "trigger"},
                 {"name": "vic1", "type": "trigger"}, {"name": "Speed", "type": "float"},
                 {"name": "MotionSpeed", "type": "float"}, {"name": "Grounded", "type": "bool"},
                 {"name": "Jump", "type": "bool"}, {"name": "FreeFall", "type": "bool"},
                 {"name": "CarryIn", "type": "trigger"}, {"name": "CarryOut", "type": "trigger"}],
  "clips": {"Still": {"loop": true, "length": 1, "curves": []}},
  "defaultState": "Play",
  "states": [{"name": "Play", "motion": "Still"}, {"name": "Carrying", "motion": "Still"},
             {"name": "PutDown", "motion": "Still"}],
  "anyState": [{"to": "Carrying", "conditions": [{"parameter": "CarryIn", "mode": "If"}], "duration": 0},
               {"to": "PutDown", "conditions": [{"parameter": "CarryOut", "mode": "If"}], "duration": 0}]})";

// Each copy: an object "Puff" with a particle system that does not start by itself.
class PuffTemplate final : public TemplateSource {
public:
    const std::string& path() const override { return path_; }
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject("Puff", parent);
        o.SetActive(false);
        o.AddComponent<ParticleSystem>().playOnAwake = false;
        o.SetActive(true);
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        return &o;
    }

private:
    std::string path_ = "templates/puff.json";
};

class CarryRig : public test::LevelRig {
public:
    CarryRig() {
        manager->kupClip = blip;
        manager->kupParticle = Template(std::make_shared<PuffTemplate>());
        Object& mark = world.CreateObject("HoldPoint", &character->transform());
        mark.transform().SetLocalPosition(kHoldOffset);
        holdPoint = &mark.AddComponent<HoldBoxPosition>().transform();
        blocks = &character->AddComponent<PlayerBlockSystem>();
        std::string error;
        auto controller =
            AnimatorController::LoadAsset(files.Write("animators/carry.json", kCarryController).string(), error);
        EXPECT_NE(controller, nullptr) << error;
        animator->SetController(controller);
        holdButton->SetActive(false);  // shown by a load in reach
    }

    // A load at a floor point: a cube collider with a body of mass 1 (none when bodyless).
    Object& Load(const std::string& name, vec3 floorPoint, bool withBody = true) {
        Object& o = world.CreateObject(name);
        o.transform().SetPosition(floorPoint + vec3(0, kLoadSize / 2, 0));
        o.AddComponent<BoxCollider>().size = vec3(kLoadSize);
        if (withBody) o.AddComponent<Rigidbody>();
        return o;
    }
    // A box at a floor point with its target spot.
    MovableBox& Box(const std::string& name, vec3 floorPoint, vec3 target, bool withBody = true) {
        MovableBox& box = Load(name, floorPoint, withBody).AddComponent<MovableBox>();
        Object& spot = world.CreateObject(name + "Target");
        spot.transform().SetPosition(target);
        box.trigger = spot.transform();
        return box;
    }
    blockType& Block(const std::string& name, int number, vec3 floorPoint) {
        blockType& block = Load(name, floorPoint).AddComponent<blockType>();
        block.blockNumber = number;
        return block;
    }
    // A slot centred at a point, with a trigger volume of the size given.
    BlockTrigger& Slot(const std::string& name, int number, vec3 centre, vec3 size = vec3(1.2f)) {
        Object& o = world.CreateObject(name);
        o.transform().SetPosition(centre);
        BoxCollider& volume = o.AddComponent<BoxCollider>();
        volume.size = size;
        volume.isTrigger = true;
        BlockTrigger& slot = o.AddComponent<BlockTrigger>();
        slot.triggerNumber = number;
        return slot;
    }

    // Frames until the loads' setup has run (at the end of the first frame) and one physics step
    // has checked them.
    void SetUp() { Frames(2); }
    // The hold button pressed for one physics step, as a finger down and up again would.
    void Tap() {
        controls->HoldObjectButtonDown = true;
        Frames(1);
        controls->HoldObjectButtonDown = false;
    }
    // Frames until any lockout is over.
    void Settle() { Seconds(1.1f); }
    void MoveCharacter(vec3 to) { PutCharacter(to); }

    static bool Emitting(const Ref<ParticleSystem>& p) { return p && p->isEmitting(); }

    Transform* holdPoint = nullptr;
    PlayerBlockSystem* blocks = nullptr;
};

}  // namespace kw::carrytest
