#pragma once
// Third-person movement of the player character: reads GroundworkInputs every frame and drives the
// character capsule (speed with acceleration, camera-relative heading with smoothed turning, jump
// with timeouts, gravity), the animator, the footstep loop, and, after the frame's updates, the
// world rotation of the camera follow target (orbit yaw and pitch).
//
// Each frame: JumpAndGravity, GroundedCheck, Move (so a jump sees the previous frame's ground
// check); in LateUpdate: CameraRotation. Everything runs on the scaled frame time. A character
// rising after a take-off is not grounded, and the move uses the frame's mean vertical speed, so a
// jump takes off once and peaks at JumpHeight at any frame rate.
#include <cstdint>
#include <limits>

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"
#include "engine/physics/CharacterCapsule.h"
#include "game/character/CharSound.h"
#include "game/character/GroundworkInputs.h"

namespace kw {

class ThirdPersonController : public Behaviour {
public:
    KW_COMPONENT(ThirdPersonController, Behaviour)

    float MoveSpeed = 2.0f;            // walking speed, m/s
    float SprintSpeed = 5.335f;        // speed while sprint is set
    float RotationSmoothTime = 0.12f;  // seconds of the turn toward the heading
    float SpeedChangeRate = 10.0f;     // frame-time factor of the speed and blend interpolations
    float JumpHeight = 1.2f;           // apex height, m
    float Gravity = -15.0f;            // m/s^2
    float JumpTimeout = 0.5f;          // seconds on the ground before a new jump is accepted
    float FallTimeout = 0.15f;         // seconds in the air before the free-fall flag rises
    bool Grounded = true;              // result of the latest ground check
    float GroundedOffset = -0.14f;     // subtracted from the pivot's height to place the check sphere
    float GroundedRadius = 0.28f;      // radius of the check sphere
    uint32_t GroundLayers = 0;         // layer mask of what counts as ground
    Ref<Object> GimbalCameraTarget;    // the camera follow target (the CameraTarget child)
    float TopClamp = 70.0f;            // highest orbit pitch, degrees
    float BottomClamp = -30.0f;        // lowest orbit pitch, degrees
    float CameraAngleOverride = 0.0f;  // added to the pitch when the target's rotation is written
    bool LockCameraPosition = false;   // ignore look input

    static constexpr float kStartPitch = 68.0f;  // orbit pitch every level starts at, degrees

    float _gimbalTargetYaw = 180.0f;         // orbit yaw, degrees
    float _gimbalTargetPitch = kStartPitch;  // orbit pitch, degrees
    float _gimbalTargetPitchLock = 50.0f;    // pitch held while CapstartConnect is set

    float _speed = 0;                 // commanded horizontal speed
    float _animationBlend = 0;        // animator "Speed"
    float _targetRotation = 0;        // heading, world yaw in degrees
    float _rotationVelocity = 0;      // velocity state of the turn smoothing
    float _verticalVelocity = 0;      // m/s, up is positive
    float _terminalVelocity = 53.0f;  // gravity is added only below this

    float _jumpTimeoutDelta = 0;
    float _fallTimeoutDelta = 0;

    int32_t _animIDSpeed = 0;
    int32_t _animIDGrounded = 0;
    int32_t _animIDJump = 0;
    int32_t _animIDFreeFall = 0;
    int32_t _animIDMotionSpeed = 0;

    Ref<Animator> _animator;
    Ref<CharacterCapsule> _controller;
    Ref<GroundworkInputs> _input;
    Ref<Object> _mainCamera;
    bool _hasAnimator = false;

    vec3 spherePosition{0, 0, 0};  // centre of the latest ground-check sphere
    bool IsMenu = false;           // level-end showcase: the target's rotation is left to others

    float targetSpeed = 0;
    float currentHorizontalSpeed = 0;
    float speedOffset = 0;
    float inputMagnitude = 0;
    vec3 inputDirection{0, 0, 0};
    vec3 targetDirection{0, 0, 0};
    float rotation = 0;  // smoothed facing yaw

    Ref<CharSound> charSound;      // only its footstep source adimSesi is used here
    float eulerAngleY = 0;         // reference yaw of headings while IsMenu is set
    bool CapstartConnect = false;  // the character holds a capstan bar

    static constexpr float _threshold = 0.01f;  // squared look length below which the camera stays

    void AssignAnimationIDs();
    void GroundedCheck();
    void JumpAndGravity();
    void Move();
    void CameraRotation();
    static float ClampAngle(float lfAngle, float lfMin, float lfMax);

    void Start() override;
    void Update() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<ThirdPersonController>& t);

private:
    AudioSource* Footsteps() const;
    float ReferenceYaw();
    void WriteTargetRotation();
    float frameGravity_ = 0;  // vertical speed gravity added in this frame's JumpAndGravity
};

}  // namespace kw
