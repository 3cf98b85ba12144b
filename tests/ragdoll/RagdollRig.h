#pragma once
// A compact active ragdoll built in code: a tall root box on a root configurable joint free to
// move (its rotation drive holds it upright), and a ring of small parts around it, each joined to
// the root by a configurable joint, listed in the controller's ragdollParts. Every body is on
// kPartLayer, which the controller's ground ray ignores.
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/Joints.h"
#include "game/ragdoll/PlayerController.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw::test {

struct RagdollRig {
    static constexpr int kPartLayer = 9;
    static constexpr float kRootHeight = 2;  // the root box stands on its base; its centre is at `at`
    // The drive the scene gives the root joint, unlike every preset.
    static constexpr JointDrive kSceneRootDrive{10000, 1000};

    Object* root = nullptr;
    Rigidbody* rootBody = nullptr;
    ConfigurableJoint* rootJoint = nullptr;
    std::vector<Object*> parts;
    std::vector<ConfigurableJoint*> joints;
    PlayerController* controller = nullptr;

    RagdollRig(PhysicsScene& s, vec3 at, int partCount = PlayerController::kMinParts) {
        root = &s.Box("Pelvis", at, vec3(0.4f, kRootHeight, 0.4f));
        root->SetLayer(kPartLayer);
        rootBody = &root->AddComponent<Rigidbody>();
        rootBody->mass = 10;
        rootJoint = &root->AddComponent<ConfigurableJoint>();
        rootJoint->xMotion = rootJoint->yMotion = rootJoint->zMotion = JointMotion::Free;
        rootJoint->slerpDrive = kSceneRootDrive;
        for (int i = 0; i < partCount; ++i) {
            const float a = 6.2831853f * float(i) / float(partCount);
            Object& part = s.Box("Part" + std::to_string(i), at + vec3(0.5f * std::cos(a), 0, 0.5f * std::sin(a)),
                                 vec3(0.1f));
            part.SetLayer(kPartLayer);
            part.AddComponent<Rigidbody>().mass = 1;
            ConfigurableJoint& j = part.AddComponent<ConfigurableJoint>();
            j.connectedBody = rootBody;
            parts.push_back(&part);
            joints.push_back(&j);
        }
        controller = &s.world.CreateObject("Player").AddComponent<PlayerController>();
        controller->ragdollPlayer = root;
        for (ConfigurableJoint* j : joints) controller->ragdollParts.emplace_back(j);
        controller->ignoreGroundCheckOn = 1 << kPartLayer;
    }
};

// The name of the preset a drive equals, or "other".
inline std::string DriveName(const PlayerController& c, const JointDrive& d) {
    const std::pair<const char*, const JointDrive*> presets[] = {
        {"DriveOff", &c.DriveOff},       {"DriveLow", &c.DriveLow},
        {"DriveMedium", &c.DriveMedium}, {"DriveHigh", &c.DriveHigh},
        {"DriveOnController", &c.DriveOnController}, {"DriveOnRagdoll", &c.DriveOnRagdoll},
        {"scene", &RagdollRig::kSceneRootDrive}};
    for (const auto& [name, p] : presets)
        if (p->positionSpring == d.positionSpring && p->positionDamper == d.positionDamper &&
            p->maximumForce == d.maximumForce)
            return name;
    return "other";
}

// The drives of the rig at a glance: root, entry 0, legs (1-6), upper body (7-14), each the preset
// name when every joint of the group has it, else "mixed".
struct RigDrives {
    std::string root, entry0, legs, upper;
    bool operator==(const RigDrives&) const = default;
    friend std::ostream& operator<<(std::ostream& o, const RigDrives& d) {
        return o << "{root " << d.root << ", entry0 " << d.entry0 << ", legs " << d.legs << ", upper " << d.upper
                 << "}";
    }
};

inline RigDrives DrivesOf(const RagdollRig& rig) {
    const PlayerController& c = *rig.controller;
    auto group = [&](int first, int last) {
        std::string name = DriveName(c, rig.joints[first]->slerpDrive);
        for (int i = first + 1; i <= last; ++i)
            if (DriveName(c, rig.joints[i]->slerpDrive) != name) return std::string("mixed");
        return name;
    };
    return {DriveName(c, rig.rootJoint->slerpDrive), group(0, 0), group(1, 6), group(7, 14)};
}

}  // namespace kw::test
