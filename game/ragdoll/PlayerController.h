#pragma once
// The active-ragdoll character's controller. Its state is expressed through the strength of the
// joints' rotation drives: six presets, from limp to rigid, switched between the root joint (which
// keeps the body upright and turned) and the limb joints of ragdollParts as the body stands, leaves
// the ground, is knocked out and gets up again.
//
// It also reads the movement, jump, look and reach axes: it turns the root toward the camera's
// heading, walks and steers in the air, jumps (from the ground or from a fixed hold), lifts the
// body onto a ledge that both hands hold, and chooses the animations the ragdoll copies.
//
// ragdollParts is addressed by index: entries 1 to 6 are the legs (switched when the body leaves
// or touches the ground), 7 to 14 the upper body and arms (kept limp through the first get-up
// steps), entry 11 the chest the climb measures from. A list shorter than kMinParts is reported
// once at start, and the controller then does nothing. A camera, animator or hand left unset is
// reported once when first needed; what needs it is skipped.
//
// The frame (Update): PlayerGrounded; with useControls, PlayerInput, PlayerSpeed, PlayerRotation
// and PlayerJump unless ragdollMode, then PlayerMovementAir when inAir, else PlayerMovement; then
// PlayerAnimations while ragdollPlayer is active. The physics step (FixedUpdate): PlayerJumping
// with useControls, then PlayerClimbMovement.
#include <cstdint>
#include <string>
#include <string_view>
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
    static constexpr int kClimbPart = 11;              // the chest: where the climb measures from
    static constexpr int kReachLeftLayer = 3, kReachRightLayer = 2;  // animator layers of the arm reaches
    static constexpr float kBlendStep = 0.05f;       // "BlendVertical"/"BlendHorizontal" change per frame
    static constexpr float kLookDivisor = 14;        // "Mouse Y" units per unit of mouseYaxis
    static constexpr float kGroundBlend = 0.8f;      // share of the way to the target velocity per frame
    static constexpr float kAirForce = 50;           // air steering force per unit of moveSpeed
    static constexpr float kJumpAirForce = 200;      // air push along the view, per jumpForce squared
    static constexpr float kJumpPushTime = 0.2f;     // seconds of jump push
    static constexpr float kClimbSpeed = 4;          // units per second the root is carried while climbing
    static constexpr float kClimbReach = 1;          // the ledge ray's length and the forward carry
    static constexpr float kClimbArrived = 0.1f;     // distance at which a climb target counts as reached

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
    void Update() override;       // the frame's operations, in the order above
    void FixedUpdate() override;  // the physics step's operations, in the order above

    // Every limb joint limp (DriveOff), or back to standing strength (DriveOnRagdoll).
    void ActivateRagdoll();
    void DeactivateRagdoll();
    // Knocks the character out: root and limbs limp, airborne, waiting for a get-up.
    void KnockDown();
    // Starts the get-up routine once per knock-out; ignored at any other time.
    void PlayerGetUp();
    // The ground test and the drive switching of landing, leaving the ground and falling too fast.
    void PlayerGrounded();

    // The frame's and the physics step's operations, called by Update and FixedUpdate; each does
    // nothing while the controller is not set up.
    //
    // InputDirection from the movement axes (-1, 0 or 1 each); steps "BlendVertical" and
    // "BlendHorizontal" by kBlendStep toward a held direction (within -1..1), and sets them to 0 at
    // once when released.
    void PlayerInput();
    // moveSpeed: cachedMoveSpeed forward only, / 1.5 back only, / 1.7 otherwise.
    void PlayerSpeed();
    // Eases the root joint's target toward the inverse of the camera's flat heading by turnSpeed x
    // the frame time.
    void PlayerRotation();
    // One jump per press of the jump axis: from the ground, or while a hand holds a kinematic body.
    void PlayerJump();
    // Ground movement: the velocity goes kGroundBlend of the way toward Direction x moveSpeed each
    // frame (keeping its vertical part).
    void PlayerMovement();
    // Air steering: a force of Direction x moveSpeed x kAirForce.
    void PlayerMovementAir();
    // Look height, the arm reaches on layers kReachLeftLayer and kReachRightLayer, the locomotion
    // state, and "Climb" while the root is kinematic.
    void PlayerAnimations();
    // The jump push of a physics step: upward velocity, the air push along the view while inAir,
    // and the end of the push after kJumpPushTime.
    void PlayerJumping();
    // The ledge climb of a physics step: its start when both hands hang from kinematic holds, the
    // chest is clear of the ledge and a jump is requested; then the lift to climbToPositionUp, the
    // carry to climbToPositionForward and the hand-back of controls.
    void PlayerClimbMovement();
    // True while layer animLayer of anim plays stateName and has not finished its first pass.
    bool isPlaying(const Animator* anim, std::string_view stateName) const;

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
    // Set up, and the root's object, body and joint still alive.
    bool Ready() const { return ready_ && ragdollPlayer && physicsBody && physicsJoint; }
    // Input axes: raw and smoothed; 0 without an input service.
    float AxisRaw(std::string_view axis) const;
    float Axis(std::string_view axis) const;
    // The references that only some operations need, reported once when missing.
    Camera* View() const;
    Animator* Anim() const;
    // The direction held now, in the root's frame, made flat.
    vec3 HeldDirection() const;
    // Steps a direction blend of PlayerInput; returns the axis's direction (-1, 0 or 1).
    float StepBlend(Animator* anim, const char* blend, float raw) const;
    // Reach of one arm in PlayerAnimations.
    void Reach(Animator& anim, float raw, int layer, const char* state, const char* blend) const;
    // The hand holds a kinematic body; field names the hand when it is unset.
    bool HangsFromFixedHold(const Ref<HandController>& hand, const char* field) const;
    bool ClimbCanStart() const;
    void SetPartColliders(bool on);
    void CarryRootToward(vec3 target);

    bool ready_ = false;  // set at start when the controller has everything it addresses
};

}  // namespace kw
