#pragma once
// The written plans of the level drafts (content/levels.json), for the tests that check the
// levels against them.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/World.h"
#include "engine/math/Math.h"

namespace kw::test {

inline std::filesystem::path ContentRoot() { return std::filesystem::path(KEYWAY_SOURCE_DIR) / "content"; }

inline nlohmann::json LevelPlans() { return nlohmann::json::parse(std::ifstream(ContentRoot() / "levels.json")); }

// [x, y, z] of a plan.
inline vec3 PlanVec(const nlohmann::json& j) { return vec3(j[0].get<float>(), j[1].get<float>(), j[2].get<float>()); }

// Every level of both sets by its key, in set order.
inline std::vector<std::string> LevelKeys() {
    std::vector<std::string> out;
    nlohmann::json plans = LevelPlans();
    for (const nlohmann::json& set : plans["sets"])
        for (const nlohmann::json& level : set["levels"]) out.push_back(level["key"]);
    return out;
}

// One level's plan; null when there is no such level.
inline nlohmann::json PlanOf(const std::string& key) {
    nlohmann::json plans = LevelPlans();
    for (const nlohmann::json& set : plans["sets"])
        for (const nlohmann::json& level : set["levels"])
            if (level["key"] == key) return level;
    return nullptr;
}

// A harmful volume of a timed hazard of the plan, by its path: from the level, or, for a hazard
// that detaches itself from the level when it is made, from the scene root once it has.
inline Transform* HazardVolume(const World& world, Transform& level, const nlohmann::json& hazard,
                               const std::string& volume) {
    if (!hazard["detached"].get<bool>()) return level.Find(volume);
    if (Transform* t = level.Find("Hazards/" + volume)) return t;
    Object* o = world.FindPath("/" + volume);
    return o ? &o->transform() : nullptr;
}

// Where a hazard's volumes stand across the course, in the level's coordinates (xz; their height
// moves): the hazard's place plus each volume's offset.
inline vec3 HazardVolumeAt(const nlohmann::json& hazard, size_t i) {
    vec3 at = PlanVec(hazard["at"]);
    return hazard.contains("offsets") ? at + PlanVec(hazard["offsets"][i]) : at;
}

}  // namespace kw::test
