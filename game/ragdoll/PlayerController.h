#pragma once
// The active-ragdoll character's controller. Its state is expressed through the strength of the
// joints' rotation drives: six presets, from limp to rigid, switched between the root joint (which
// keeps the body upright and turned) and the limb joints of ragdollParts as the body stands, leaves
// the ground, is knocked out and gets up again.
//
// ragdollParts is addressed by index: entries 1 to 6 are the legs (switched when the body leaves
// or touches the ground), 7 to 14 the upper body and arms (kept limp through the first get-up
// steps). A list shorter than kMinParts is reported once at start, and the controller then does
// nothing.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "engine/physics/Joints.h"
#include "engine/physics/Rigidbody.h"
#include "engine/ui/Camera.h"

namespace kw {

class HandController;

class PlayerController : public Behaviour {
public:
    KW_COMPONENT(PlayerController, Behaviour)

    static constexpr int kMinParts = 15;  // entries up to 14 are addressed by index
    static constexpr int kLegsFirst = 1, kLegsLast = 6;
    static constexpr int kUpperFirst = 7, kUpperLast = 14;
    static constexpr float kKnockOutFallSpeed = -10;  // vertical velocity below which a fall knocks out

    Ref<Camera> mainCamera;        // its forward direction steers the body
    Ref<Animator> animatorPlayer;  // the animator of the animated skeleton
    Ref<Object> ragdollPlayer;     // the root body: root rigid body and root configurable joint
    std::vector<Ref<ConfigurableJoint>> ragdollParts;  // the limb joints, in the fixed order above
    Ref<HandController> HandControllerRight, HandControllerLeft;  // the two grabbing hands
    bool useControls = true;
    std::string ragdollLayer = "Player";  // the layer of the body's own parts
    std::string forwardBackAxis = "Vertical";
    std::string leftRightAxis = "Horizontal";
    std::string jump = "Jump";
    std::string reachLeft = "Fire1";
    std::string reachRight = "Fire2";
    float moveSpeed = 6;          // units per second
    float turnSpeed = 6;
    float jumpForce = 6;
    float HeightCheck = 1.1f;     // length of the downward ground ray
    int ignoreGroundCheckOn = 0;  // layer mask the ground and climb rays ignore
    float timer = 0;              // seconds since a jump began
    float cachedMoveSpeed = 6;    // the base speed, moveSpeed at creation
    float mouseYaxis = 0.5f;      // look and reach height in [-1, 1]
    bool jumping = false;
    bool isJumping = false;
    bool jumpAxisUsed = false;
    bool inAir = false;
    bool climbing = false;
    bool ragdollMode = false;  // knocked out or getting up
    bool cooledDown = true;    // false from a knock-out until its get-up starts
    vec3 Direction{0};
    vec3 climbToPositionForward{0};
    vec3 climbToPositionUp{0};
    vec2 InputDirection{0};
    int animLayer = 0;
    Ref<Rigidbody> physicsBody;          // on ragdollPlayer, found at creation
    Ref<ConfigurableJoint> physicsJoint;  // on ragdollPlayer, found at creation
    // The drive presets (spring, damper, maximum force), built with the controller.
    const JointDrive DriveOff{150, 500};
    const JointDrive DriveLow{500, 600};
    const JointDrive DriveMedium{2000, 600};
    const JointDrive DriveHigh{12000, 1000};
    const JointDrive DriveOnController{15000, 2000};
    const JointDrive DriveOnRagdoll{20000, 600};

    void Start() override;
    void Update() override;  // the ground test, first in the frame

    // Every limb joint limp (DriveOff), or back to standing strength (DriveOnRagdoll).
    void ActivateRagdoll();
    void DeactivateRagdoll();
    // Knocks the character out: root and limbs limp, airborne, waiting for a get-up.
    void KnockDown();
    // Starts the get-up routine once per knock-out; ignored at any other time.
    void PlayerGetUp();
    // The ground test and the drive switching of landing, leaving the ground and falling too fast.
    void PlayerGrounded();

    // Sets joint's rotation drive (all three rotation axes together) to drive.
    static void ApplyDrive(ConfigurableJoint* joint, const JointDrive& drive);
    // For keyway --check: a ragdollParts list too short for its indices.
    void CheckWarnings(std::vector<std::string>& warnings) const;

    static void Reflect(TypeBuilder<PlayerController>& t);

private:
    // Applies drive to ragdollParts entries first to last (clamped to the list).
    void ApplyToParts(int first, int last, const JointDrive& drive);
    void ApplyToAllParts(const JointDrive& drive) { ApplyToParts(0, int(ragdollParts.size()) - 1, drive); }
    void ApplyToRoot(const JointDrive& drive) { ApplyDrive(physicsJoint.Get(), drive); }
    Routine GetUp();

    bool ready_ = false;  // set at start when the controller has everything it addresses
};

}  // namespace kw
