/*
 * Drives a physics body made of joints: it walks, turns, jumps, climbs, goes limp and gets up
 * again. Update reads input and settles the state for the frame, while FixedUpdate carries out the
 * timed jump push and the climb. The two talk through flags: jumping requests a push, inAir picks
 * ground or air movement, ragdollMode marks a limp body, and the root's isKinematic marks a climb.
 * Stiffness is changed by giving joints other drives, so a change of state usually comes with a
 * change of drives. Start must find the root's body and joint before the rest does anything.
 */
#include "game/ragdoll/PlayerController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/Collider.h"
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

// Start runs the same check, and there a list that is too short stops the controller.
void PlayerController::CheckWarnings(std::vector<std::string>& warnings) const {
    if (int(ragdollParts.size()) < kMinParts)
        warnings.push_back("ragdollParts holds " + std::to_string(ragdollParts.size()) + " joints; at least " +
                           std::to_string(kMinParts) +
                           " are needed (entries 1 to 6 are the legs, 7 to 14 the upper body and arms)");
}

void PlayerController::Start() {
    // PlayerSpeed overwrites moveSpeed each time it runs, so the full speed has to be kept apart.
    cachedMoveSpeed = moveSpeed;
    if (ragdollPlayer) {
        physicsBody = ragdollPlayer->GetComponent<Rigidbody>();
        physicsJoint = ragdollPlayer->GetComponent<ConfigurableJoint>();
    }
    // Problems are collected before logging, so one run shows them all; a single one leaves ready_
    // false.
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
    if (!Ready()) return;
    // Comes first so that the choices below use this frame's inAir and ragdollMode.
    PlayerGrounded();
    if (useControls) {
        // A limp body takes no steering or jumps but still reaches the movement below. Since
        // KnockDown sets inAir, held keys then push it with the air force.
        if (!ragdollMode) {
            PlayerInput();
            PlayerSpeed();
            PlayerRotation();
            PlayerJump();
        }
        if (inAir)
            PlayerMovementAir();
        else
            PlayerMovement();
    }
    if (ragdollPlayer->activeInHierarchy()) PlayerAnimations();
}

void PlayerController::FixedUpdate() {
    if (!Ready()) return;
    // Belongs to the physics step because it sets velocity and counts its time in fixed steps.
    if (useControls) PlayerJumping();
    // Runs even with useControls off: a climb switches the controls off itself, and only this call
    // finishes it and switches them on again.
    PlayerClimbMovement();
}

float PlayerController::AxisRaw(std::string_view axis) const {
    const InputState* input = world().service<InputState>();
    return input ? input->GetAxisRaw(axis) : 0;
}

float PlayerController::Axis(std::string_view axis) const {
    const InputState* input = world().service<InputState>();
    return input ? input->GetAxis(axis) : 0;
}

Camera* PlayerController::View() const {
    Camera* cam = mainCamera.Get();
    if (!cam) ReportMissing(*this, "mainCamera", "the body neither turns toward the view nor is pushed along it");
    return cam;
}

Animator* PlayerController::Anim() const {
    Animator* anim = animatorPlayer.Get();
    if (!anim) ReportMissing(*this, "animatorPlayer", "no animation is chosen");
    return anim;
}


void PlayerController::ApplyDrive(ConfigurableJoint* joint, const JointDrive& drive) {
    // Empty entries in ragdollParts are skipped.
    if (joint) joint->slerpDrive = drive;
}

void PlayerController::ApplyToParts(int first, int last, const JointDrive& drive) {
    // Clamped so that a list shorter than the requested range is not read past its end.
    last = std::min(last, int(ragdollParts.size()) - 1);
    for (int i = first; i <= last; ++i) ApplyDrive(ragdollParts[i].Get(), drive);
}

void PlayerController::ActivateRagdoll() { ApplyToAllParts(DriveOff); }

void PlayerController::DeactivateRagdoll() { ApplyToAllParts(DriveOnRagdoll); }

void PlayerController::KnockDown() {
    if (!Ready()) return;
    ApplyToRoot(DriveOff);
    ActivateRagdoll();
    ragdollMode = true;
    // Allows PlayerGetUp to start its routine again.
    cooledDown = false;
    // Once GetUp has cleared ragdollMode, a body on the ground with inAir set takes the landing
    // branch of PlayerGrounded, which gives the root its controller drive back.
    inAir = true;
}

void PlayerController::PlayerGetUp() {
    // cooledDown is set as soon as the routine starts, so repeated calls while the body is getting
    // up do nothing until another knock-out clears it.
    if (!ready_ || !ragdollMode || cooledDown) return;
    cooledDown = true;
    StartRoutine(GetUp());
}

// Stiffens the legs first, then the root, then everything, over 4.5 s of game time. A knock-out
// while it runs does not stop it: it still runs to its end.
Routine PlayerController::GetUp() {
    co_await Seconds(2);
    ApplyToAllParts(DriveMedium);
    // Must follow the line above, which has just stiffened every part; the other way round the
    // upper body would not stay limp.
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
    // From here PlayerGrounded reacts again and Update takes input.
    ragdollMode = false;
    DeactivateRagdoll();
}

// Moves the body between standing, airborne and limp, at most one change a call. A limp body
// matches no branch, so only GetUp brings it back.
void PlayerController::PlayerGrounded() {
    if (!Ready()) return;
    const PhysicsWorld* physics = PhysicsWorld::Of(world());
    // A ray of length HeightCheck straight down from the root. The mask names layers to skip and
    // is therefore inverted: a value of 4 clears bit 2 and leaves the others set. Without a
    // physics world this counts as no ground.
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
        // The same steps as KnockDown, except that inAir is already true here.
        cooledDown = false;
        ApplyToRoot(DriveOff);
        ActivateRagdoll();
    }
}

// Returns only the sign of the axis, so raw 0.3 gives 1 and raw -0.2 gives -1, while the
// animator's blend value creeps toward that sign by kBlendStep a call. Letting go snaps the blend
// to 0 at once. Without an animator the direction is still returned, so speed selection keeps
// working.
float PlayerController::StepBlend(Animator* anim, const char* blend, float raw) const {
    const float direction = raw > 0 ? 1.0f : raw < 0 ? -1.0f : 0.0f;
    if (!anim) return direction;
    const float value = anim->GetFloat(blend);
    if (direction > 0 && value < 1)
        anim->SetFloat(blend, std::min(value + kBlendStep, 1.0f));
    else if (direction < 0 && value > -1)
        anim->SetFloat(blend, std::max(value - kBlendStep, -1.0f));
    else if (direction == 0 && value != 0)
        anim->SetFloat(blend, 0);
    return direction;
}

void PlayerController::PlayerInput() {
    if (!Ready()) return;
    Animator* anim = Anim();
    InputDirection.y = StepBlend(anim, "BlendVertical", AxisRaw(forwardBackAxis));
    InputDirection.x = StepBlend(anim, "BlendHorizontal", AxisRaw(leftRightAxis));
}

void PlayerController::PlayerSpeed() {
    if (!Ready()) return;
    // Exact comparison works because StepBlend returns just -1, 0 or 1. With a cached speed of 6,
    // straight ahead gives 6, straight back 4, and everything else, diagonals and standing
    // included, about 3.53.
    if (InputDirection == vec2(0, 1))
        moveSpeed = cachedMoveSpeed;
    else if (InputDirection == vec2(0, -1))
        moveSpeed = cachedMoveSpeed / 1.5f;
    else
        moveSpeed = cachedMoveSpeed / 1.7f;
}

void PlayerController::PlayerRotation() {
    if (!Ready()) return;
    const Camera* cam = View();
    if (!cam) return;
    vec3 heading = cam->transform().forward();
    // Flattened so that looking up or down does not tilt the body.
    heading.y = 0;
    // The joint gets the inverse of the heading and covers a share of the remaining turn each
    // frame: turnSpeed 6 at 1/60 s gives 0.1.
    physicsJoint->targetRotation = Slerp(physicsJoint->targetRotation, glm::inverse(LookRotation(heading)),
                                         turnSpeed * world().time().deltaTime());
}

bool PlayerController::HangsFromFixedHold(const Ref<HandController>& hand, const char* field) const {
    const HandController* h = hand.Get();
    if (!h) ReportMissing(*this, field, "the body can neither hang from that hand nor climb");
    // An object without a rigid body leaves GrabbedObject null, so holding on to it does not
    // count; only a kinematic body does.
    const Rigidbody* held = h ? h->GrabbedObject.Get() : nullptr;
    return held && held->isKinematic;
}

void PlayerController::PlayerJump() {
    if (!Ready()) return;
    if (Axis(jump) > 0) {
        // In the air a jump is possible only while hanging from a fixed hold.
        const bool mayJump = !inAir || HangsFromFixedHold(HandControllerLeft, "HandControllerLeft") ||
                             HangsFromFixedHold(HandControllerRight, "HandControllerRight");
        // One press gives one jump. The latch is set below even when the jump is refused, so a key
        // held through a fall does not fire on landing; it has to be let go first.
        if (!jumpAxisUsed && mayJump) {
            // Only a request: PlayerJumping does the pushing in the physics step.
            jumping = true;
            ApplyToRoot(DriveLow);
        }
        jumpAxisUsed = true;
    } else {
        jumpAxisUsed = false;
    }
}

void PlayerController::PlayerJumping() {
    if (!Ready()) return;
    if (jumping) {
        isJumping = true;
        const vec3 v = physicsBody->velocity();
        const vec3 up = physicsBody->rotation() * kUp;
        // Upward speed is set, not added, in each step of the push, and sideways speed is kept. It
        // shrinks with lean: an upright body gets the full jumpForce, one tilted by 60 degrees
        // half of it.
        physicsBody->SetVelocity(vec3(v.x, up.y * jumpForce, v.z));
        // A jump from a hold also pushes along the view. The force grows with the square of
        // jumpForce, so doubling jumpForce gives four times the push.
        if (inAir)
            if (const Camera* cam = View())
                physicsBody->AddForce(cam->transform().forward() * (jumpForce * jumpForce * kJumpAirForce));
    }
    if (isJumping) {
        timer += world().time().fixedDeltaTime();
        if (timer > kJumpPushTime) {
            timer = 0;
            jumping = false;
            isJumping = false;
            // Set even if the ground ray still hits, so that the next PlayerGrounded can take its
            // landing branch and undo the low root drive set by PlayerJump.
            inAir = true;
        }
    }
}

vec3 PlayerController::HeldDirection() const {
    // The axes are relative to the body, so "forward" is where it faces. The result is not
    // normalised: two full axes on an upright body give a length of about 1.41.
    vec3 d = physicsBody->rotation() * vec3(AxisRaw(leftRightAxis), 0, AxisRaw(forwardBackAxis));
    d.y = 0;
    return d;
}

void PlayerController::PlayerMovement() {
    if (!Ready()) return;
    Direction = HeldDirection();
    const vec3 v = physicsBody->velocity();
    // Keeps the current vertical speed as its own target, so the blend below leaves falling and
    // jumping alone.
    const vec3 target(Direction.x * moveSpeed, v.y, Direction.z * moveSpeed);
    physicsBody->SetVelocity(v + (target - v) * kGroundBlend);
}

void PlayerController::PlayerMovementAir() {
    if (!Ready()) return;
    Direction = HeldDirection();
    // Adds force instead of blending the velocity, so the body keeps its momentum in the air.
    physicsBody->AddForce(Direction * (moveSpeed * kAirForce));
}

bool PlayerController::ClimbCanStart() const {
    // Both hands are asked before any test, so that each missing reference is reported.
    const bool left = HangsFromFixedHold(HandControllerLeft, "HandControllerLeft");
    const bool right = HangsFromFixedHold(HandControllerRight, "HandControllerRight");
    // A climb needs both hands on fixed holds and a jump under way; a kinematic root means a climb
    // is already running.
    if (!left || !right || climbing || !jumping || physicsBody->isKinematic) return false;
    const ConfigurableJoint* chest = ragdollParts[kClimbPart].Get();
    const PhysicsWorld* physics = PhysicsWorld::Of(world());
    if (!chest || !physics) return false;
    // Clear when nothing is within reach ahead of the chest: it is above the ledge's edge.
    return !physics->Raycast(chest->transform().position(), chest->transform().forward(), kClimbReach,
                             ~uint32_t(ignoreGroundCheckOn));
}

void PlayerController::SetPartColliders(bool on) {
    std::vector<Collider*> colliders;
    for (const Ref<ConfigurableJoint>& part : ragdollParts)
        if (part) {
            part->object().GetComponents<Collider>(colliders);
            for (Collider* c : colliders) c->SetEnabled(on);
        }
}

void PlayerController::CarryRootToward(vec3 target) {
    Transform& root = ragdollPlayer->transform();
    // MoveTowards stops at the target, so a step cannot overshoot. At a speed of 5 and a step of
    // 0.02 s the root moves at most 0.1.
    root.SetPosition(MoveTowards(root.position(), target, kClimbSpeed * world().time().fixedDeltaTime()));
}

// Runs a climb over many physics steps. The first step freezes the root and fixes two targets; the
// root is then carried to the first while climbing is true, and to the second after that.
// isKinematic stays true throughout and is what tells a running climb from none.
void PlayerController::PlayerClimbMovement() {
    if (!Ready()) return;
    if (ClimbCanStart()) {
        climbing = true;
        // Keeps forces from moving the root while it is carried, and keeps ClimbCanStart from
        // starting over.
        physicsBody->isKinematic = true;
        useControls = false;
        // With colliders on, the parts could catch on the ledge the body is carried over.
        SetPartColliders(false);
        const Transform& chest = ragdollParts[kClimbPart]->transform();
        // Both targets are taken once, from the chest's place at the start, because the chest
        // moves along with the root. With the chest at height 2 the root first rises to height 2,
        // then goes kClimbReach ahead along the chest's facing.
        climbToPositionUp = chest.position();
        climbToPositionForward = chest.position() + chest.forward() * kClimbReach;
        // Both hands are set here, since ClimbCanStart found each holding a body.
        HandControllerLeft->Release();
        HandControllerRight->Release();
        return;
    }
    if (!physicsBody->isKinematic) return;
    const vec3 p = ragdollPlayer->transform().position();
    const bool up = glm::distance(p, climbToPositionUp) <= kClimbArrived;
    const bool forward = glm::distance(p, climbToPositionForward) <= kClimbArrived;
    if (climbing && !up) {
        CarryRootToward(climbToPositionUp);
    } else if (climbing) {
        // Only switches the phase; the way forward begins with the next physics step.
        climbing = false;
    } else if (!forward) {
        CarryRootToward(climbToPositionForward);
    } else {
        physicsBody->isKinematic = false;
        // Still set from the jump that began the climb; left on, it would push the body up again
        // once the controls are back.
        jumping = false;
        useControls = true;
        SetPartColliders(true);
    }
}

void PlayerController::Reach(Animator& anim, float raw, int layer, const char* state, const char* blend) const {
    if (raw != 0) {
        // The state is started only when the layer is first raised; later frames just update the
        // blend, so the reach does not restart while the input is held.
        if (anim.GetLayerWeight(layer) != 1) {
            anim.SetLayerWeight(layer, 1);
            anim.Play(state, layer, 0);
        }
        anim.SetFloat(blend, mouseYaxis);
    } else if (anim.GetLayerWeight(layer) > 0) {
        anim.SetLayerWeight(layer, 0);
        anim.SetFloat(blend, 0.5f);
    }
}

void PlayerController::PlayerAnimations() {
    if (!Ready()) return;
    Animator* anim = Anim();
    if (!anim) return;
    if (useControls && !ragdollMode) {
        const float look = AxisRaw("Mouse Y");
        if (look > 0) {
            // The clamp on the next line catches a step that crosses the limit: 0.95 plus 0.2 is
            // stored as 1.
            if (mouseYaxis <= 1) mouseYaxis += look / kLookDivisor;
            mouseYaxis = std::min(mouseYaxis, 1.0f);
        } else if (look < 0) {
            if (mouseYaxis >= -1) mouseYaxis += look / kLookDivisor;
            mouseYaxis = std::max(mouseYaxis, -1.0f);
        }
        anim->SetFloat("BlendLook", mouseYaxis);
        Reach(*anim, AxisRaw("Fire1"), kReachLeftLayer, "ReachLeftArm", "BlendReachLeft");
        Reach(*anim, AxisRaw("Fire2"), kReachRightLayer, "ReachRightArm", "BlendReachRight");
        if (!isPlaying(anim, "DirectionMotion") && !jumping && !inAir && !ragdollMode) anim->Play("DirectionMotion");
        // Keeps "Jump" and "Air" from being restarted or cutting each other off; "Air" follows
        // once "Jump" has run through.
        const bool takingOff = isPlaying(anim, "Jump") || isPlaying(anim, "Air");
        if (!jumping && !takingOff && inAir && !physicsBody->isKinematic)
            anim->Play("Air");
        else if (jumping && !takingOff && !inAir)
            anim->Play("Jump");
    }
    // Outside the block above because a climb turns useControls off.
    if (!isPlaying(anim, "Climb") && physicsBody->isKinematic && !ragdollMode) anim->Play("Climb");
}

bool PlayerController::isPlaying(const Animator* anim, std::string_view stateName) const {
    if (!anim) return false;
    const AnimatorStateInfo state = anim->GetCurrentStateInfo(animLayer);
    // A state that has run through once, with normalizedTime at 1 or more, counts as not playing,
    // so callers may start it again.
    return state.IsName(stateName) && state.normalizedTime < 1;
}

}  // namespace kw
