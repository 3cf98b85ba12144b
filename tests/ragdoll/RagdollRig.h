#pragma once
// A compact active ragdoll built in code: a tall root box on a root configurable joint free to
// move (its rotation drive holds it upright), and a ring of small parts around it, each joined to
// the root by a configurable joint, listed in the controller's ragdollParts; entries 13 and 14
// carry the left and right hands. Every body is on kPartLayer ("Player"), which the controller's
// ground ray ignores. The controller has a camera behind the rig looking along +z, and an animator
// with the locomotion, look and reach vocabulary (states without motion, one second long), and
// the world has the scene's input as its service.
#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/core/Layers.h"
#include "engine/physics/Joints.h"
#include "engine/ui/Camera.h"
#include "game/ragdoll/HandController.h"
#include "game/ragdoll/PlayerController.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw::test {

// Layers 0 (base: "DirectionMotion", "Jump", "Air", "Climb", and "Rest" that the body never
// chooses), 1 (look), 2 (right arm: a rest state
// and "ReachRightArm") and 3 (left arm: a rest state and "ReachLeftArm"); the arm layers start at
// weight 0. The five blend floats start at 0, the look and reach heights at 0.5.
inline std::shared_ptr<const AnimatorController> RagdollAnimatorController() {
    auto d = std::make_shared<ControllerDefinition>();
    d->file = "ragdoll test controller";
    const std::pair<const char*, float> floats[] = {{"BlendVertical", 0},    {"BlendHorizontal", 0},
                                                    {"BlendLook", 0.5f},     {"BlendReachLeft", 0.5f},
                                                    {"BlendReachRight", 0.5f}};
    for (const auto& [name, value] : floats) {
        AnimatorParameter p;
        p.name = name;
        p.nameHash = HashAnimatorName(name);
        p.defaultFloat = value;
        d->parameters.push_back(p);
    }
    auto layer = [](const char* name, float weight, std::initializer_list<const char*> states) {
        AnimatorLayer l;
        l.name = name;
        l.weight = weight;
        for (const char* stateName : states) {
            AnimatorState state;
            state.name = stateName;
            state.nameHash = HashAnimatorName(stateName);
            l.states.push_back(state);
        }
        return l;
    };
    d->layers = {layer("Base", 1, {"DirectionMotion", "Jump", "Air", "Climb", "Rest"}), layer("Look", 1, {"Look"}),
                 layer("RightArm", 0, {"RightArmRest", "ReachRightArm"}),
                 layer("LeftArm", 0, {"LeftArmRest", "ReachLeftArm"})};
    return std::make_shared<AnimatorController>(d);
}

// Advances the scene's animators at the frame's animator step, for as long as it lives (make it
// after the scene).
struct RagdollAnimation {
    AnimationSystem system;
    explicit RagdollAnimation(PhysicsScene& s) : system(s.world) {
        s.loop.animatorHooks.push_back([this] { system.Advance(); });
    }
};

struct RagdollRig {
    static constexpr int kPartLayer = 8;  // named "Player", as in the project
    static constexpr int kLeftHand = 13, kRightHand = 14;
    static constexpr float kRootHeight = 2;  // the root box stands on its base; its centre is at `at`
    // The drive the scene gives the root joint, unlike every preset.
    static constexpr JointDrive kSceneRootDrive{10000, 1000};

    Object* root = nullptr;
    Rigidbody* rootBody = nullptr;
    ConfigurableJoint* rootJoint = nullptr;
    std::vector<Object*> parts;
    std::vector<ConfigurableJoint*> joints;
    PlayerController* controller = nullptr;
    Camera* camera = nullptr;
    Animator* animator = nullptr;
    HandController* leftHand = nullptr;
    HandController* rightHand = nullptr;

    RagdollRig(PhysicsScene& s, vec3 at, int partCount = PlayerController::kMinParts) {
        Layers::SetName(kPartLayer, "Player");
        s.world.SetService<InputState>(&s.input);
        s.loop.inputHooks.push_back([&s] { s.input.AdvanceAxes(s.world.time().unscaledDeltaTime()); });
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
        Object& view = s.world.CreateObject("Camera");
        view.transform().SetPosition(at + vec3(0, 2, -10));
        camera = &view.AddComponent<Camera>();
        controller->mainCamera = camera;
        animator = &s.world.CreateObject("Animated").AddComponent<Animator>();
        animator->SetController(RagdollAnimatorController());
        controller->animatorPlayer = animator;
        if (partCount > kRightHand) {
            leftHand = &AddHand(*parts[kLeftHand], true);
            rightHand = &AddHand(*parts[kRightHand], false);
            controller->HandControllerLeft = leftHand;
            controller->HandControllerRight = rightHand;
        }
    }

    HandController& AddHand(Object& part, bool isLeft) {
        HandController& hand = part.AddComponent<HandController>();
        hand.Player_Controller = controller;
        hand.isLeft = isLeft;
        return hand;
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
