#include "game/ragdoll/PlayerController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/ragdoll/HandController.h"

namespace kw {

void PlayerController::Reflect(TypeBuilder<PlayerController>& t) {
    t.Field("mainCamera", &PlayerController::mainCamera)
        .Field("animatorPlayer", &PlayerController::animatorPlayer)
        .RequiredField("ragdollPlayer", &PlayerController::ragdollPlayer)
        .Field("ragdollParts", &PlayerController::ragdollParts)
        .Field("HandControllerRight", &PlayerController::HandControllerRight)
        .Field("HandControllerLeft", &PlayerController::HandControllerLeft)
        .Field("useControls", &PlayerController::useControls)
        .Field("ragdollLayer", &PlayerController::ragdollLayer)
        .Field("forwardBackAxis", &PlayerController::forwardBackAxis)
        .Field("leftRightAxis", &PlayerController::leftRightAxis)
        .Field("jump", &PlayerController::jump)
        .Field("reachLeft", &PlayerController::reachLeft)
        .Field("reachRight", &PlayerController::reachRight)
        .Field("moveSpeed", &PlayerController::moveSpeed)
        .Field("turnSpeed", &PlayerController::turnSpeed)
        .Field("jumpForce", &PlayerController::jumpForce)
        .Field("HeightCheck", &PlayerController::HeightCheck)
        .Field("ignoreGroundCheckOn", &PlayerController::ignoreGroundCheckOn)
        .Field("timer", &PlayerController::timer)
        .Field("cachedMoveSpeed", &PlayerController::cachedMoveSpeed)
        .Field("mouseYaxis", &PlayerController::mouseYaxis)
        .Field("jumping", &PlayerController::jumping)
        .Field("isJumping", &PlayerController::isJumping)
        .Field("jumpAxisUsed", &PlayerController::jumpAxisUsed)
        .Field("inAir", &PlayerController::inAir)
        .Field("climbing", &PlayerController::climbing)
        .Field("ragdollMode", &PlayerController::ragdollMode)
        .Field("cooledDown", &PlayerController::cooledDown)
        .Field("Direction", &PlayerController::Direction)
        .Field("climbToPositionForward", &PlayerController::climbToPositionForward)
        .Field("climbToPositionUp", &PlayerController::climbToPositionUp)
        .Field("InputDirection", &PlayerController::InputDirection)
        .Field("animLayer", &PlayerController::animLayer)
        .Method("ActivateRagdoll", &PlayerController::ActivateRagdoll)
        .Method("DeactivateRagdoll", &PlayerController::DeactivateRagdoll)
        .Method("KnockDown", &PlayerController::KnockDown)
        .Method("PlayerGetUp", &PlayerController::PlayerGetUp)
        .Warnings(&PlayerController::CheckWarnings);
}

void PlayerController::CheckWarnings(std::vector<std::string>& warnings) const {
    if (int(ragdollParts.size()) < kMinParts)
        warnings.push_back("ragdollParts holds " + std::to_string(ragdollParts.size()) + " joints; at least " +
                           std::to_string(kMinParts) +
                           " are needed (entries 1 to 6 are the legs, 7 to 14 the upper body and arms)");
}

void PlayerController::Start() {
    cachedMoveSpeed = moveSpeed;
    if (ragdollPlayer) {
        physicsBody = ragdollPlayer->GetComponent<Rigidbody>();
        physicsJoint = ragdollPlayer->GetComponent<ConfigurableJoint>();
    }
    std::vector<std::string> problems;
    CheckWarnings(problems);
    if (!ragdollPlayer) problems.push_back("ragdollPlayer is not set");
    else if (!physicsBody || !physicsJoint)
        problems.push_back("ragdollPlayer " + ragdollPlayer->name() + " needs a Rigidbody and a ConfigurableJoint");
    if (!problems.empty()) {
        for (const std::string& p : problems) LogError(DisplayName() + ": " + p + "; the controller does nothing");
        return;
    }
    ready_ = true;
    ApplyToAllParts(DriveOnRagdoll);
}

void PlayerController::Update() {
    if (!ready_) return;
    PlayerGrounded();
}

void PlayerController::ApplyDrive(ConfigurableJoint* joint, const JointDrive& drive) {
    if (joint) joint->slerpDrive = drive;
}

void PlayerController::ApplyToParts(int first, int last, const JointDrive& drive) {
    last = std::min(last, int(ragdollParts.size()) - 1);
    for (int i = first; i <= last; ++i) ApplyDrive(ragdollParts[i].Get(), drive);
}

void PlayerController::ActivateRagdoll() { ApplyToAllParts(DriveOff); }

void PlayerController::DeactivateRagdoll() { ApplyToAllParts(DriveOnRagdoll); }

void PlayerController::KnockDown() {
    if (!ready_) return;
    ApplyToRoot(DriveOff);
    ActivateRagdoll();
    ragdollMode = true;
    cooledDown = false;
    inAir = true;
}

void PlayerController::PlayerGetUp() {
    if (!ready_ || !ragdollMode || cooledDown) return;
    cooledDown = true;
    StartRoutine(GetUp());
}

// Stiffens the legs first, then the root, then everything, over 4.5 s of game time. A knock-out
// while it runs does not stop it: it still runs to its end.
Routine PlayerController::GetUp() {
    co_await Seconds(2);
    ApplyToAllParts(DriveMedium);
    ApplyToParts(kUpperFirst, kUpperLast, DriveOff);
    co_await Seconds(0.5f);
    ApplyToAllParts(DriveHigh);
    ApplyToParts(kUpperFirst, kUpperLast, DriveOff);
    co_await Seconds(0.5f);
    ApplyToRoot(DriveLow);
    co_await Seconds(0.5f);
    ApplyToRoot(DriveMedium);
    ApplyToAllParts(DriveMedium);
    co_await Seconds(0.5f);
    ApplyToRoot(DriveHigh);
    ApplyToAllParts(DriveHigh);
    co_await Seconds(0.5f);
    ragdollMode = false;
    DeactivateRagdoll();
}

void PlayerController::PlayerGrounded() {
    if (!ready_) return;
    const PhysicsWorld* physics = PhysicsWorld::Of(world());
    const bool ground = physics && physics->Raycast(ragdollPlayer->transform().position(), vec3(0, -1, 0), HeightCheck,
                                                    ~uint32_t(ignoreGroundCheckOn));
    const float vertical = physicsBody->velocity().y;
    if (ground && inAir && !ragdollMode) {  // landing
        inAir = false;
        ApplyToRoot(DriveOnController);
        ApplyToParts(kLegsFirst, kLegsLast, DriveOnRagdoll);
    } else if (!ground && !inAir && !ragdollMode && vertical > kKnockOutFallSpeed) {  // leaving the ground
        inAir = true;
        ApplyToRoot(DriveLow);
        ApplyToParts(kLegsFirst, kLegsLast, DriveOff);
    } else if (!ground && inAir && !ragdollMode && vertical < kKnockOutFallSpeed) {  // falling too fast
        ragdollMode = true;
        cooledDown = false;
        ApplyToRoot(DriveOff);
        ActivateRagdoll();
    }
}

}  // namespace kw
