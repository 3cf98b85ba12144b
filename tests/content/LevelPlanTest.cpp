// The level drafts against their written plans (content/levels.json): each level holds what its
// plan lists (keys, gate, goal, checkpoints, hidden floors, bots, platforms, devices, loads,
// tornadoes) where it says, and the plan's route can be walked by the character: solid floor under
// every step (or the deck of a device where the device puts it, or a crate set on its spot), no
// wall in the way, jumps within the character's reach, every device worked from within its reach,
// every load picked up within reach and put down with the hold point within reach of its target,
// every key within reach of the route, the gate on it, and a length of play that stays short.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "app/EngineModules.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"
#include "game/GameTypes.h"
#include "game/common/Level.h"
#include "game/hazards/Door.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/mechanisms/BlockTrigger.h"
#include "game/mechanisms/MovableBox.h"
#include "game/mechanisms/blockType.h"
#include "tests/content/LevelPlans.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using nlohmann::json;
using test::ContentRoot;
using test::LevelKeys;
using test::PlanOf;
constexpr auto V = test::PlanVec;

constexpr float kRadius = 0.45f;    // the character's capsule
constexpr float kStepUp = 0.3f;     // what it walks up without jumping
constexpr float kJumpRise = 1.0f;   // what a jump (apex 1.2 m) lands on
constexpr float kJumpReach = 3.2f;  // how far a running jump carries, with a margin
constexpr float kKeyReach = 1.1f;   // a key's volume (0.7) plus the capsule's radius
constexpr float kLoadReach = 1.5f;  // a crate or block within this of the character can be picked up
constexpr float kSetReach = 2.0f;   // a load held within this of its target is set there
constexpr float kMargin = 0.15f;    // what a route keeps inside those reaches

struct LevelWorld : test::PhysicsScene {
    Content content{ContentRoot()};
    Object* level = nullptr;
    std::vector<Collider*> found;
    std::vector<const Transform*> moving;  // what devices move out of the way

    explicit LevelWorld(const std::string& templatePath) {
        RegisterEngineTypes();
        RegisterGameTypes();
        ContentErrors errors;
        auto t = content.LoadTemplate(templatePath, errors);
        EXPECT_TRUE(errors.empty()) << Describe(errors);
        if (t) level = world.Instantiate(Template(t), vec3(0), kIdentity);
    }

    // Colliders that carry a tag, inside the level (with `inactiveToo`, also those switched off,
    // as a flame's volume is until its jet burns).
    std::vector<Collider*> Tagged(const std::string& tag, bool inactiveToo = false) {
        std::vector<Collider*> all, out;
        world.FindAll(all, inactiveToo);
        for (Collider* c : all)
            if (c->object().tag() == tag) out.push_back(c);
        return out;
    }
    // Trigger volumes that carry a tag, switched on or off.
    std::vector<Collider*> Volumes(const std::string& tag) {
        std::vector<Collider*> out;
        for (Collider* c : Tagged(tag, true))
            if (c->isTrigger) out.push_back(c);
        return out;
    }

    // The exit gate, or the leaf of a door that a device opens.
    static bool InGate(const Collider* c) {
        for (const Transform* t = &c->transform(); t; t = t->parent()) {
            if (t->object().name() == "ExitDoor") return true;
            const OnlyFrontOpenDoor* door =
                t->parent() ? t->parent()->object().GetComponent<OnlyFrontOpenDoor>() : nullptr;
            if (door && door->door.Get() == t) return true;
        }
        return false;
    }

    // The top of the solid floor under (x, z), searching down from `from`; NaN over a gap. A
    // trigger does not hold anyone up.
    float FloorAt(float x, float z, float from) {
        RaycastHit hit;
        if (!physics.Raycast(vec3(x, from, z), vec3(0, -1, 0), hit, 3.0f, kAllLayers, QueryTriggers::Ignore))
            return NAN;
        return hit.point.y;
    }

    // A wall or post where the character's body would be, standing on `floor` at (x, z); the gate
    // does not count (the route goes through it once it is open).
    bool Blocked(float x, float z, float floor) {
        found.clear();
        physics.OverlapCapsule(vec3(x, floor + kRadius + kStepUp + 0.05f, z), vec3(x, floor + 1.9f - kRadius, z),
                               kRadius - 0.05f, found, kAllLayers, QueryTriggers::Ignore);
        for (Collider* c : found)
            if (!InGate(c) && !Moved(c)) return true;
        return false;
    }

    bool Moved(const Collider* c) const {
        return std::any_of(moving.begin(), moving.end(),
                           [c](const Transform* t) { return c->transform().IsChildOf(*t); });
    }

    // A hidden floor or pit volume just under the feet of a character standing there.
    bool OverHiddenFloor(float x, float z, float floor) {
        found.clear();
        physics.OverlapSphere(vec3(x, floor - 0.3f, z), 0.1f, found, kAllLayers, QueryTriggers::Collide);
        for (Collider* c : found)
            if (c->object().tag() == "gizlizemin") return true;
        return false;
    }
};

// Devices whose deck carries the character (a volume tagged "MovingPlatform" on it).
size_t RiddenDevices(const json& plan) {
    size_t n = 0;
    for (const json& d : plan["devices"]) n += d["kind"] == "scaffold" || d["kind"] == "crane";
    return n;
}

// The harmful volumes of the plan's timed hazards.
size_t HazardVolumes(const json& plan) {
    size_t n = 0;
    for (const json& h : plan["hazards"]) n += h["volumes"].size();
    return n;
}

// Moving platforms that carry the character by a ParentPlayer volume instead of the tag.
size_t ParentPlayerPlatforms(const json& plan) {
    size_t n = 0;
    for (const json& p : plan["platforms"]) n += p.value("rider", "") == "ParentPlayer";
    return n;
}

// The top of a device's deck under (x, z), where the device holds it at rest or sends it; NaN
// where no deck comes.
float DeckAt(const json& plan, float x, float z) {
    for (const json& d : plan["devices"]) {
        if (d["size"].is_null()) continue;
        const vec2 half(d["size"][0].get<float>() / 2, d["size"][1].get<float>() / 2);
        for (const char* end : {"closed", "open"}) {
            const vec3 c = V(d[end]);
            if (std::abs(x - c.x) <= half.x && std::abs(z - c.z) <= half.y) return c.y;
        }
    }
    return NAN;
}

// The top of a crate set on its target spot under (x, z); NaN where none is set.
float SetCrateAt(const json& plan, float x, float z) {
    for (const json& l : plan["loads"]) {
        const vec3 t = V(l["target"]);
        const float half = l["size"].get<float>() / 2;
        if (l["kind"] == "box" && std::abs(x - t.x) <= half && std::abs(z - t.z) <= half)
            return t.y + l["size"].get<float>();
    }
    return NAN;
}

class LevelPlan : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        if (!w.level) return;
        for (const json& d : plan["devices"])
            if (d["closed"] != d["open"])
                if (Transform* t = w.level->transform().Find(d["moves"].get<std::string>())) w.moving.push_back(t);
        // Loads are carried away along the route: where they lie at first is neither floor nor wall.
        for (const json& l : plan["loads"])
            if (Transform* t = w.level->transform().Find(l["object"].get<std::string>())) t->object().SetActive(false);
    }
    json plan = PlanOf(GetParam());
    LevelWorld w{plan["template"].get<std::string>()};
};

TEST_P(LevelPlan, TheLevelHoldsWhatItsPlanLists) {
    ASSERT_NE(w.level, nullptr);
    Level* descriptor = w.level->GetComponent<Level>();
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(descriptor->keyCount, plan["keyCount"].get<int>());
    EXPECT_EQ(descriptor->keyCount, int(plan["keys"].size()));
    EXPECT_FLOAT_EQ(descriptor->endAngle, plan["endAngle"].get<float>());
    ASSERT_TRUE(descriptor->spawnPoint);
    ASSERT_TRUE(descriptor->door) << "every level has an exit gate";
    const json& spawn = plan["spawn"];
    EXPECT_LT(glm::distance(descriptor->spawnPoint->position(), V(spawn)), 1e-4f);
    EXPECT_LT(glm::distance(descriptor->door->transform().position(), V(plan["door"])), 1e-4f);

    struct TagCase {
        const char* tag;
        size_t count;
        bool inactiveToo = false;
    };
    const TagCase tags[] = {
        {"engel", plan["checkpoints"].size()},
        {"Bot", plan["bots"].size() + plan["tornadoes"].size() + HazardVolumes(plan), true},
        {"MovingPlatform", plan["platforms"].size() - ParentPlayerPlatforms(plan) + RiddenDevices(plan)},
        {"hedef", plan["goal"].is_null() ? 0u : 1u},
        {"gizlizemin", plan["hiddenFloors"].size() + plan["pits"].size()},
    };
    for (const TagCase& t : tags) EXPECT_EQ(w.Tagged(t.tag, t.inactiveToo).size(), t.count) << t.tag;
    // The keys to collect are volumes; a key statue is solid.
    EXPECT_EQ(w.Volumes("Key").size(), plan["keys"].size()) << "Key volumes";
    for (const json& k : plan["keys"]) {
        bool there = false;
        for (Collider* c : w.Volumes("Key")) there = there || glm::distance(c->transform().position(), V(k)) < 1e-3f;
        EXPECT_TRUE(there) << "a key at " << k;
    }
    for (const json& d : plan["devices"]) {
        Transform* moves = w.level->transform().Find(d["moves"].get<std::string>());
        ASSERT_NE(moves, nullptr) << d["moves"];
        ASSERT_NE(w.level->transform().Find(d["object"].get<std::string>()), nullptr) << d["object"];
        if (d["closed"] != d["open"]) {
            EXPECT_LT(glm::distance(moves->position(), V(d["closed"])), 1e-3f)
                << d["moves"] << " rests where the plan says";
        }
    }
    for (const json& t : plan["tornadoes"]) {
        Transform* wind = w.level->transform().Find(t["object"].get<std::string>());
        ASSERT_NE(wind, nullptr) << t["object"];
        EXPECT_LT(glm::distance(wind->position(), V(t["from"])), 1e-3f) << "the wind starts where the plan says";
        EXPECT_EQ(wind->object().tag(), "Bot") << "the wind costs a heart";
    }
    if (!plan["goal"].is_null()) {
        EXPECT_LT(glm::distance(w.Tagged("hedef")[0]->transform().position(), V(plan["goal"])), 1e-3f);
    }
}

// A box volume's world-space corners' extent (the set pieces stand upright, unturned but for yaw).
struct Extent {
    vec3 min{INFINITY}, max{-INFINITY};
    bool Contains(vec3 p) const { return glm::all(glm::greaterThanEqual(p, min)) && glm::all(glm::lessThanEqual(p, max)); }
};
Extent ExtentOf(const Collider& c) {
    Extent e;
    const auto* box = dynamic_cast<const BoxCollider*>(&c);
    if (!box) return e;
    for (int k = 0; k < 8; ++k) {
        const vec3 corner = box->center + box->size * 0.5f * vec3(k & 1 ? 1 : -1, k & 2 ? 1 : -1, k & 4 ? 1 : -1);
        const vec3 p = c.transform().TransformPoint(corner);
        e.min = glm::min(e.min, p);
        e.max = glm::max(e.max, p);
    }
    return e;
}

// The set pieces: a sweeper's bar low enough to jump with margin and long enough that no lane
// passes round it; a key statue that the key wall's volume
// sees while the character never counts it as a key (solid, tagged "Key", no volume of its own),
// with its socket inside that volume.
TEST_P(LevelPlan, ItsSweepersAreJumpedWithMarginAndItsKeyStatueStandsInItsKeyWallWithoutCountingAsAKey) {
    ASSERT_NE(w.level, nullptr);
    constexpr float kApex = 1.2f, kClearance = 0.6f;  // a jump's height, and what it keeps over a bar
    for (const json& h : plan["hazards"]) {
        if (h["kind"] != "sweeper") continue;
        SCOPED_TRACE(h["object"].get<std::string>());
        Transform* root = w.level->transform().Find(h["object"].get<std::string>());
        ASSERT_NE(root, nullptr);
        std::vector<Collider*> harm;
        for (Collider* c : w.Volumes("Bot"))
            if (c->transform().IsChildOf(*root)) harm.push_back(c);
        ASSERT_FALSE(harm.empty());
        const float top = h["top"], floor = V(h["at"]).y;
        for (Collider* c : harm) EXPECT_LE(ExtentOf(*c).max.y - floor, top + 1e-3f) << "the bar's volume";
        EXPECT_LE(top + kClearance, kApex) << "a jump clears the bar with margin";
        EXPECT_GT(h["radius"].get<float>() + kRadius, 4.0f - kRadius - std::abs(V(h["at"]).x))
            << "no lane round the bar's ends";
    }
    for (const json& l : plan["loads"]) {
        if (!l.value("statue", false)) continue;
        SCOPED_TRACE(l["object"].get<std::string>());
        Transform* statue = w.level->transform().Find(l["object"].get<std::string>());
        ASSERT_NE(statue, nullptr);
        EXPECT_EQ(statue->object().tag(), "Key");
        std::vector<Collider*> colliders;
        statue->object().GetComponentsInChildren(colliders, true);
        ASSERT_EQ(colliders.size(), 1u);
        EXPECT_FALSE(colliders[0]->isTrigger) << "solid: the character counts Key volumes as keys";
        EXPECT_EQ(&colliders[0]->object(), &statue->object());
        const MovableBox* box = statue->object().GetComponent<MovableBox>();
        ASSERT_TRUE(box && box->trigger);
        // The socket's volume holds the spot the statue is set on and the drop from above it.
        bool inVolume = false;
        for (const json& d : plan["devices"]) {
            if (d["mode"] != "statue") continue;
            Transform* wall = w.level->transform().Find(d["object"].get<std::string>());
            ASSERT_NE(wall, nullptr);
            std::vector<Collider*> volumes;
            wall->object().GetComponentsInChildren(volumes);
            for (Collider* v : volumes) {
                if (!v->isTrigger) continue;
                const Extent b = ExtentOf(*v);
                const vec3 spot = box->trigger->position();
                inVolume = inVolume || (b.Contains(spot + vec3(0, 0.5f, 0)) && b.Contains(spot + vec3(0, 1.95f, 0)));
            }
        }
        EXPECT_TRUE(inVolume) << "the statue set on its spot stands in the key wall's volume";
    }
}

TEST_P(LevelPlan, EachTimedHazardHarmsByTriggerVolumesTaggedBotWhereAndAsLargeAsThePlanSays) {
    ASSERT_NE(w.level, nullptr);
    for (const json& h : plan["hazards"]) {
        SCOPED_TRACE(h["object"].get<std::string>());
        const json& volumes = h["volumes"];
        for (size_t i = 0; i < volumes.size(); ++i) {
            Transform* t = test::HazardVolume(w.world, w.level->transform(), h, volumes[i]);
            ASSERT_NE(t, nullptr) << volumes[i];
            EXPECT_EQ(t->object().tag(), "Bot") << volumes[i] << " costs a heart";
            auto* box = t->object().GetComponent<BoxCollider>();
            ASSERT_NE(box, nullptr) << volumes[i];
            EXPECT_TRUE(box->isTrigger) << "the character reacts to trigger volumes";
            EXPECT_LT(glm::distance(box->size, V(h["size"])), 1e-4f) << volumes[i];
            EXPECT_LT(glm::distance(box->center, vec3(0)), 1e-4f) << "centred on its object, which the plan follows";
            const vec3 at = test::HazardVolumeAt(h, i), now = t->position();
            EXPECT_LT(glm::distance(vec2(now.x, now.z), vec2(at.x, at.z)), 1e-3f) << volumes[i];
        }
    }
}

TEST_P(LevelPlan, TheRouteCanBeWalkedJumpedAndRidden) {
    ASSERT_NE(w.level, nullptr);
    const json& route = plan["route"];
    ASSERT_GE(route.size(), 2u);
    EXPECT_LT(glm::distance(V(route[0]["at"]), V(plan["spawn"])), 1e-3f) << "the route starts at the spawn point";

    auto floorNear = [&](vec3 p) { return w.FloorAt(p.x, p.z, p.y + 1.5f); };
    for (size_t i = 0; i < route.size(); ++i) {
        vec3 at = V(route[i]["at"]);
        std::string how = route[i]["how"];
        SCOPED_TRACE("route step " + std::to_string(i + 1) + " (" + how + ")");
        // The character stands on the floor it is said to stand on (a ride ends on the platform,
        // which stands there only at times; its end is checked against the platform's path).
        if (how == "ride") {
            bool platformEnd = false;
            for (const json& p : plan["platforms"])
                platformEnd =
                    platformEnd || glm::distance(V(p["to"]), at) < 1e-3f || glm::distance(V(p["from"]), at) < 1e-3f;
            for (const json& d : plan["devices"]) platformEnd = platformEnd || glm::distance(V(d["open"]), at) < 1e-3f;
            EXPECT_TRUE(platformEnd) << "a ride ends where a platform or a device stops";
            continue;
        }
        if (how == "use" || route[i].contains("device")) {
            ASSERT_TRUE(route[i].contains("device"));
            const json& d = plan["devices"][route[i]["device"].get<size_t>()];
            if (how == "use") {
                EXPECT_LE(glm::distance(at, V(d["reach"])), d["userDistance"].get<float>() - 0.25f)
                    << "the device is worked from well within its reach";
            }
        }
        float floor = floorNear(at);
        if (float crate = SetCrateAt(plan, at.x, at.z); crate > floor) floor = crate;  // a step set there
        EXPECT_NEAR(floor, at.y, 0.02f) << "floor under (" << at.x << ", " << at.z << ")";
        EXPECT_FALSE(w.Blocked(at.x, at.z, at.y)) << "a wall at (" << at.x << ", " << at.z << ")";
        if (i == 0) continue;
        vec3 from = V(route[i - 1]["at"]);
        float horizontal = glm::distance(vec2(from.x, from.z), vec2(at.x, at.z));
        if (how == "jump") {
            EXPECT_LE(at.y - from.y, kJumpRise) << "too high to jump onto";
            EXPECT_LE(horizontal, kJumpReach) << "too far to jump";
            continue;
        }
        // Walking: floor all the way, no climb higher than a step, no wall, no hidden floor. The
        // previous step may have been a ride, which ends on the platform: walking on from it
        // starts at the platform's far stop.
        bool fromPlatform = route[i - 1]["how"] == "ride";
        float last = from.y;
        int samples = std::max(1, int(horizontal / 0.2f));
        for (int k = 1; k <= samples; ++k) {
            vec3 p = glm::mix(from, at, float(k) / samples);
            float f = w.FloorAt(p.x, p.z, std::max(last, p.y) + 1.0f);
            if (std::isnan(f)) f = DeckAt(plan, p.x, p.z);                   // a device's deck where it comes
            if (fromPlatform && std::isnan(f) && k * 0.2f < 1.6f) continue;  // the platform fills the gap
            ASSERT_FALSE(std::isnan(f)) << "no floor at (" << p.x << ", " << p.z << ")";
            EXPECT_LE(f - last, kStepUp) << "a climb at (" << p.x << ", " << p.z << ")";
            EXPECT_FALSE(w.Blocked(p.x, p.z, f)) << "a wall at (" << p.x << ", " << p.z << ")";
            EXPECT_FALSE(w.OverHiddenFloor(p.x, p.z, f)) << "a hidden floor at (" << p.x << ", " << p.z << ")";
            last = f;
        }
    }
}

TEST_P(LevelPlan, EachLoadLiesWhereThePlanSaysAndItsRouteCarriesItToItsTarget) {
    ASSERT_NE(w.level, nullptr);
    const json& loads = plan["loads"];
    std::vector<vec3> place;  // where each load's centre is, along the route
    for (const json& l : loads) {
        SCOPED_TRACE(l["object"].get<std::string>());
        Transform* t = w.level->transform().Find(l["object"].get<std::string>());
        ASSERT_NE(t, nullptr);
        const vec3 centre = V(l["at"]) + vec3(0, l["size"].get<float>() / 2, 0);
        EXPECT_LT(glm::distance(t->position(), centre), 1e-3f) << "it lies on the floor where the plan says";
        const vec3 target = V(l["target"]);
        if (l["kind"] == "box") {
            auto* box = t->object().GetComponent<MovableBox>();
            ASSERT_NE(box, nullptr);
            ASSERT_TRUE(box->trigger) << "the crate knows its spot";
            EXPECT_LT(glm::distance(box->trigger->position(), target), 1e-3f);
        } else {
            auto* block = t->object().GetComponent<blockType>();
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(block->blockNumber, l["number"].get<int>());
            std::vector<BlockTrigger*> slots;
            w.world.FindAll(slots);
            int found = 0;
            for (BlockTrigger* slot : slots)
                if (slot->triggerNumber == block->blockNumber) {
                    ++found;
                    EXPECT_LT(glm::distance(slot->transform().position(), target), 1e-3f) << "its slot";
                }
            EXPECT_EQ(found, 1) << "one slot of its number";
        }
        place.push_back(centre);
    }
    // Along the route: a pick-up within reach of where the load lies, a put-down with the hold
    // point (ahead of the character, which faces along its last walk) within reach of the target.
    const json& route = plan["route"];
    const vec3 hold = V(test::LevelPlans()["character"]["holdPoint"]);
    std::vector<bool> held(loads.size(), false);
    vec2 facing(0, 1);
    for (size_t i = 1; i < route.size(); ++i) {
        const vec3 at = V(route[i]["at"]), from = V(route[i - 1]["at"]);
        if (glm::distance(vec2(at.x, at.z), vec2(from.x, from.z)) > 0.05f)
            facing = glm::normalize(vec2(at.x - from.x, at.z - from.z));
        if (route[i]["how"] != "carry") continue;
        SCOPED_TRACE("route step " + std::to_string(i + 1));
        const size_t k = route[i]["load"];
        ASSERT_LT(k, loads.size());
        const int carrying = int(std::count(held.begin(), held.end(), true));
        if (!held[k]) {
            EXPECT_LE(glm::distance(at, place[k]), kLoadReach - kMargin) << "picked up within reach";
            EXPECT_EQ(carrying, 0) << "one load at a time";
        } else {
            const vec3 hand = at + vec3(facing.x * hold.z, hold.y, facing.y * hold.z);
            const vec3 target = V(loads[k]["target"]);
            EXPECT_LE(glm::distance(hand, target), kSetReach - kMargin) << "put down within reach of its target";
            place[k] = target + vec3(0, loads[k]["size"].get<float>() / 2, 0);
        }
        held[k] = !held[k];
    }
    for (size_t k = 0; k < loads.size(); ++k) {
        EXPECT_FALSE(held[k]) << loads[k]["object"] << " is put down";
        EXPECT_LT(glm::distance(place[k], V(loads[k]["target"])), 1.0f) << loads[k]["object"] << " ends on its target";
    }
    for (const json& d : plan["devices"])
        if (d["mode"] == "blocks") {
            std::vector<int> numbers;
            for (const json& l : loads)
                if (l["kind"] == "block") numbers.push_back(l["number"]);
            EXPECT_EQ(d["slots"].get<std::vector<int>>(), numbers) << "its slots take the level's blocks";
        }
}

TEST_P(LevelPlan, TheRouteReachesEveryKeyTheGateAndTheEndInShortPlay) {
    const json& route = plan["route"];
    // Distance from a point to the route, on the ground plane, and the floor height there.
    auto nearest = [&](vec3 p, float& height) {
        float best = INFINITY;
        for (size_t i = 1; i < route.size(); ++i) {
            vec3 a = V(route[i - 1]["at"]), b = V(route[i]["at"]);
            vec2 ab(b.x - a.x, b.z - a.z), ap(p.x - a.x, p.z - a.z);
            float t = glm::dot(ab, ab) > 0 ? std::clamp(glm::dot(ap, ab) / glm::dot(ab, ab), 0.0f, 1.0f) : 0.0f;
            float d = glm::length(ap - ab * t);
            if (d < best) {
                best = d;
                height = glm::mix(a.y, b.y, t);
            }
        }
        return best;
    };
    for (const json& k : plan["keys"]) {
        float height = 0;
        EXPECT_LE(nearest(V(k), height), kKeyReach) << "key at " << k << " is off the route";
        EXPECT_LE(V(k).y - height, 2.2f) << "key at " << k << " hangs out of reach";
    }
    float unused;
    vec3 door = V(plan["door"]);
    EXPECT_LE(nearest(door, unused), 0.9f) << "the route goes through the gate";
    vec3 end = V(route.back()["at"]);
    if (!plan["goal"].is_null()) {
        EXPECT_LT(glm::distance(vec2(end.x, end.z), vec2(V(plan["goal"]).x, V(plan["goal"]).z)), 1.0f);
    } else {
        ASSERT_FALSE(plan["finale"].is_null()) << "a level without a goal ends in the finale";
        EXPECT_LT(std::abs(end.z - V(plan["finale"]["volume"]).z), 1.0f) << "the route ends in the End2 volume";
        EXPECT_LT(V(plan["end"]).z, end.z) << "the End volume comes before the finale";
        EXPECT_LT(door.z, V(plan["end"]).z);
    }
    // Keys are all collected before the gate, so it is open when the player gets there.
    for (const json& k : plan["keys"]) EXPECT_LT(V(k).z, door.z - 1.0f);
    float seconds = plan["estimatedSeconds"];
    EXPECT_GE(seconds, 15.0f);
    EXPECT_LE(seconds, 40.0f);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelPlan, ::testing::ValuesIn(LevelKeys()),
                         [](const auto& info) { return info.param; });

TEST(LevelPlans, EachSetHasAtLeastThreeLevelsAndTheSecondEndsInTheFinale) {
    json sets = test::LevelPlans()["sets"];
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0]["scene"], 2);
    EXPECT_EQ(sets[1]["scene"], 3);
    EXPECT_TRUE(sets[1]["isMayanLevel"].get<bool>());
    for (const json& set : sets) {
        EXPECT_GE(set["levels"].size(), 3u);
        int expected = set["scene"] == 2 ? 0 : 18;
        for (const json& level : set["levels"]) EXPECT_EQ(level["selectedLevel"], expected++);
    }
    const json& last = sets[1]["levels"].back();
    EXPECT_TRUE(last["goal"].is_null());
    EXPECT_FALSE(last["finale"].is_null());
    for (const json& set : sets)
        for (size_t i = 0; i + 1 < set["levels"].size(); ++i) EXPECT_FALSE(set["levels"][i]["goal"].is_null());
}

}  // namespace
}  // namespace kw
