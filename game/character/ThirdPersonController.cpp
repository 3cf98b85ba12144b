/*
 * Moves the player's capsule from the control state and steers the camera orbit. Each Update
 * handles jump and gravity, then tests the ground, then moves, so the jump step works with the
 * Grounded value of the frame before. LateUpdate turns the look input into yaw and pitch and
 * writes them to GimbalCameraTarget. The vertical speed and frameGravity_ carry the result of
 * JumpAndGravity over to Move. Start gathers the components and disables the controller when the
 * capsule or the input state is missing, since the later steps use both untested.
 */
#include "game/character/ThirdPersonController.h"

#include <cmath>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Camera.h"

namespace kw {

void ThirdPersonController::Reflect(TypeBuilder<ThirdPersonController>& t) {
    using C = ThirdPersonController;
    // Much of the running state is reflected beside the settings; GimbalCameraTarget is the one
    // field declared as required.
    t.Field("MoveSpeed", &C::MoveSpeed)
        .Field("SprintSpeed", &C::SprintSpeed)
        .Field("RotationSmoothTime", &C::RotationSmoothTime)
        .Field("SpeedChangeRate", &C::SpeedChangeRate)
        .Field("JumpHeight", &C::JumpHeight)
        .Field("Gravity", &C::Gravity)
        .Field("JumpTimeout", &C::JumpTimeout)
        .Field("FallTimeout", &C::FallTimeout)
        .Field("Grounded", &C::Grounded)
        .Field("GroundedOffset", &C::GroundedOffset)
        .Field("GroundedRadius", &C::GroundedRadius)
        .Field("GroundLayers", &C::GroundLayers)
        .RequiredField("GimbalCameraTarget", &C::GimbalCameraTarget)
        .Field("TopClamp", &C::TopClamp)
        .Field("BottomClamp", &C::BottomClamp)
        .Field("CameraAngleOverride", &C::CameraAngleOverride)
        .Field("LockCameraPosition", &C::LockCameraPosition)
        .Field("_gimbalTargetYaw", &C::_gimbalTargetYaw)
        .Field("_gimbalTargetPitch", &C::_gimbalTargetPitch)
        .Field("_gimbalTargetPitchLock", &C::_gimbalTargetPitchLock)
        .Field("_speed", &C::_speed)
        .Field("_animationBlend", &C::_animationBlend)
        .Field("_targetRotation", &C::_targetRotation)
        .Field("_rotationVelocity", &C::_rotationVelocity)
        .Field("_verticalVelocity", &C::_verticalVelocity)
        .Field("_terminalVelocity", &C::_terminalVelocity)
        .Field("_jumpTimeoutDelta", &C::_jumpTimeoutDelta)
        .Field("_fallTimeoutDelta", &C::_fallTimeoutDelta)
        .Field("_animIDSpeed", &C::_animIDSpeed)
        .Field("_animIDGrounded", &C::_animIDGrounded)
        .Field("_animIDJump", &C::_animIDJump)
        .Field("_animIDFreeFall", &C::_animIDFreeFall)
        .Field("_animIDMotionSpeed", &C::_animIDMotionSpeed)
        .Field("_animator", &C::_animator)
        .Field("_controller", &C::_controller)
        .Field("_input", &C::_input)
        .Field("_mainCamera", &C::_mainCamera)
        .Field("_hasAnimator", &C::_hasAnimator)
        .Field("spherePosition", &C::spherePosition)
        .Field("IsMenu", &C::IsMenu)
        .Field("targetSpeed", &C::targetSpeed)
        .Field("currentHorizontalSpeed", &C::currentHorizontalSpeed)
        .Field("speedOffset", &C::speedOffset)
        .Field("inputMagnitude", &C::inputMagnitude)
        .Field("inputDirection", &C::inputDirection)
        .Field("targetDirection", &C::targetDirection)
        .Field("rotation", &C::rotation)
        .Field("charSound", &C::charSound)
        .Field("eulerAngleY", &C::eulerAngleY)
        .Field("CapstartConnect", &C::CapstartConnect)
        .Method("AssignAnimationIDs", &C::AssignAnimationIDs)
        .Method("GroundedCheck", &C::GroundedCheck)
        .Method("JumpAndGravity", &C::JumpAndGravity)
        .Method("Move", &C::Move)
        .Method("CameraRotation", &C::CameraRotation);
}

void ThirdPersonController::Start() {
    // A camera already set is kept; the tag is searched only when the field is empty.
    if (!_mainCamera) _mainCamera = world().FindWithTag("MainCamera");
    _animator = GetComponent<Animator>();
    _hasAnimator = bool(_animator);
    _controller = GetComponent<CharacterCapsule>();
    _input = GetComponent<GroundworkInputs>();
    AssignAnimationIDs();
    _jumpTimeoutDelta = JumpTimeout;
    _fallTimeoutDelta = FallTimeout;
    // The orbit starts from the character's own heading, so the first view looks the way the body
    // faces.
    _gimbalTargetYaw = transform().eulerAngles().y;
    _gimbalTargetPitch = kStartPitch;
    charSound = object().GetComponentInChildren<CharSound>();

    // The character template must provide these; without the capsule or the input state the
    // controller has nothing to drive, so it stops instead of failing every frame.
    bool usable = true;
    // Collects the verdict instead of returning at once, so one run reports every missing
    // reference, fatal or not.
    auto missing = [&](const char* name, const char* consequence, bool fatal) {
        ReportMissing(*this, name, consequence);
        usable = usable && !fatal;
    };
    if (!_controller) missing("_controller", "no CharacterCapsule on the same object; the controller stops", true);
    if (!_input) missing("_input", "no GroundworkInputs on the same object; the controller stops", true);
    if (!GimbalCameraTarget) missing("GimbalCameraTarget", "the camera orbit is not written", false);
    if (!charSound)
        missing("charSound", "no CharSound on the object or its children; no footsteps", false);
    else if (!charSound->adimSesi)
        missing("charSound.adimSesi", "the footstep source is missing; no footsteps", false);
    if (!usable) {
        SetEnabled(false);
        return;
    }
    // Gives the orbit a valid rotation before the first LateUpdate. This happens even with IsMenu
    // set, when CameraRotation writes nothing.
    WriteTargetRotation();
}

// Hashes the parameter names once, so the calls made each frame pass ids instead of strings.
void ThirdPersonController::AssignAnimationIDs() {
    _animIDSpeed = Animator::StringToHash("Speed");
    _animIDGrounded = Animator::StringToHash("Grounded");
    _animIDJump = Animator::StringToHash("Jump");
    _animIDFreeFall = Animator::StringToHash("FreeFall");
    _animIDMotionSpeed = Animator::StringToHash("MotionSpeed");
}

void ThirdPersonController::Update() {
    // Looked up again every frame, so an Animator added or replaced after Start is picked up;
    // _hasAnimator guards the animator calls that follow.
    _animator = GetComponent<Animator>();
    _hasAnimator = bool(_animator);
    // The order matters at take-off: the jump makes the vertical speed positive, the ground test
    // then clears Grounded in the same frame, and the next frame takes the airborne branch.
    JumpAndGravity();
    GroundedCheck();
    Move();
}

void ThirdPersonController::LateUpdate() { CameraRotation(); }

// Move no longer runs once the component is disabled, so looping footsteps would otherwise play
// on.
void ThirdPersonController::OnDisable() {
    if (AudioSource* steps = Footsteps(); steps && steps->isPlaying()) steps->Stop();
}

// Gives null when either the sound set or its footstep source is missing; callers test for that
// and stay silent.
AudioSource* ThirdPersonController::Footsteps() const {
    CharSound* sounds = charSound.Get();
    return sounds ? sounds->adimSesi.Get() : nullptr;
}

void ThirdPersonController::GroundedCheck() {
    vec3 p = transform().position();
    // A negative GroundedOffset raises the centre: with -0.1 and a radius of 0.3 the sphere
    // reaches 0.2 below the object's position.
    spherePosition = vec3(p.x, p.y - GroundedOffset, p.z);
    const PhysicsWorld* physics = PhysicsWorld::Of(world());
    // Rising after a take-off is not standing, even while the sphere still reaches the ground it
    // left: otherwise the held request would take off again on the next frames.
    const bool rising = _verticalVelocity > 0.0f;
    // Without a PhysicsWorld the character counts as airborne.
    Grounded =
        !rising && physics && physics->CheckSphere(spherePosition, GroundedRadius, GroundLayers, QueryTriggers::Ignore);
    if (_hasAnimator) _animator->SetBool(_animIDGrounded, Grounded);
}

void ThirdPersonController::JumpAndGravity() {
    const float dt = world().time().deltaTime();
    GroundworkInputs& input = *_input;
    if (Grounded) {
        _fallTimeoutDelta = FallTimeout;
        if (_hasAnimator) {
            _animator->SetBool(_animIDJump, false);
            _animator->SetBool(_animIDFreeFall, false);
        }
        // Resetting the speed in each grounded frame also stops gravity from adding up while
        // standing, so a step off a ledge starts the fall from about -2.
        if (_verticalVelocity < 0.0f) _verticalVelocity = -2.0f;  // keeps the capsule pressed to the ground
        if (input.jump && _jumpTimeoutDelta <= 0.0f) {
            // The take-off speed that just reaches JumpHeight, v = sqrt(2gh). Gravity must be
            // negative for the root to exist: a height of 1.2 with Gravity -15 gives sqrt(36) = 6.
            _verticalVelocity = std::sqrt(JumpHeight * -2.0f * Gravity);
            if (_hasAnimator) _animator->SetBool(_animIDJump, true);
        }
        // Counts down only on the ground, so JumpTimeout is the wait between landing and the next
        // take-off. It stops just below zero.
        if (_jumpTimeoutDelta >= 0.0f) _jumpTimeoutDelta -= dt;
    } else {
        // Rearmed in every airborne frame, so the wait starts in full at landing.
        _jumpTimeoutDelta = JumpTimeout;
        // The free-fall animation waits until FallTimeout has run out, so a short drop such as a
        // stair step does not trigger it.
        if (_fallTimeoutDelta >= 0.0f)
            _fallTimeoutDelta -= dt;
        else if (_hasAnimator)
            _animator->SetBool(_animIDFreeFall, true);
        input.jump = false;  // a request made in the air is dropped
    }
    // Kept for Move, which takes half of it back. From speed 6 with Gravity -15 and a 0.1 s frame
    // this is -1.5: the speed ends at 4.5, the mean is 5.25 and the rise is 0.525, the same as 6 *
    // 0.1 - 0.5 * 15 * 0.01.
    frameGravity_ = _verticalVelocity < _terminalVelocity ? Gravity * dt : 0.0f;
    _verticalVelocity += frameGravity_;
}

// Gives the yaw that a forward push is measured from: the fixed eulerAngleY in a menu, otherwise
// the main camera's heading. An empty camera reference is looked up again here and stored for
// later frames.
float ThirdPersonController::ReferenceYaw() {
    if (IsMenu) return eulerAngleY;
    if (!_mainCamera) {
        Camera* main = Camera::Main(world());
        _mainCamera = main ? &main->object() : nullptr;
    }
    if (!_mainCamera) {
        ReportMissing(*this, "_mainCamera", "no main camera; headings are taken from world forward");
        return 0.0f;
    }
    return _mainCamera->transform().eulerAngles().y;
}

void ThirdPersonController::Move() {
    const float dt = world().time().deltaTime();
    GroundworkInputs& input = *_input;

    targetSpeed = input.sprint ? SprintSpeed : MoveSpeed;
    // This changes the shared control state and not just a copy: (0.8, 1) becomes (0, 1), and a
    // backward push becomes zero and counts as no movement.
    if (CapstartConnect) input.move = vec2(0.0f, std::clamp(input.move.y, 0.0f, 1.0f));  // forward push only

    const vec2 move = input.move;
    // Compares the squared length, so the limit is a length of 0.00001, the same one that guards
    // the division for inputDirection.
    const bool noMove = glm::dot(move, move) < 1e-10f;
    AudioSource* steps = Footsteps();
    // Footsteps follow the walk input alone. Play is called only on a silent source, as calling it
    // each frame would keep restarting the sound.
    if (noMove) {
        targetSpeed = 0.0f;
        if (steps && steps->isPlaying()) steps->Stop();
    } else if (steps && !steps->isPlaying()) {
        steps->Play();
    }

    const vec3 velocity = _controller->velocity();
    // Starts from the speed the capsule reports, not from the last _speed, and leaves the vertical
    // part out so that falling does not count as running.
    currentHorizontalSpeed = glm::length(vec3(velocity.x, 0.0f, velocity.z));
    speedOffset = 0.1f;
    inputMagnitude = input.analogMovement ? glm::length(move) : 1.0f;

    const float blend = dt * SpeedChangeRate;
    // Outside a band of 0.1 around the target the speed is eased, inside it snaps: with a target
    // of 4, a speed of 3.95 becomes 4, while 2 with a blend of 0.2 becomes 2.4 at full input. With
    // analogMovement on, a push of length 0.5 makes the easing head for 2 instead.
    if (currentHorizontalSpeed < targetSpeed - speedOffset || currentHorizontalSpeed > targetSpeed + speedOffset) {
        _speed = Lerp(currentHorizontalSpeed, targetSpeed * inputMagnitude, blend);
        _speed = std::nearbyint(_speed * 1000.0f) / 1000.0f;  // to thousandths, halves to even
    } else {
        _speed = targetSpeed;
    }
    // Eases toward the wanted speed without the input magnitude, so the animation follows the walk
    // or sprint choice and not the measured speed; the magnitude goes to the animator separately.
    _animationBlend = Lerp(_animationBlend, targetSpeed, blend);

    const vec3 raw(move.x, 0.0f, move.y);
    const float rawLength = glm::length(raw);
    inputDirection = rawLength > 1e-5f ? raw / rawLength : vec3(0.0f);

    // Without input the last heading stays, so the character slows down along the way it was going
    // and does not turn.
    if (!noMove) {
        // atan2 takes x first, so forward is 0 degrees and right is 90; the factor converts
        // radians to degrees. A push to the right with the camera at yaw 30 gives a heading of
        // 120.
        _targetRotation = std::atan2(inputDirection.x, inputDirection.z) * 57.29578f + ReferenceYaw();
        rotation =
            SmoothDampAngle(transform().eulerAngles().y, _targetRotation, _rotationVelocity, RotationSmoothTime, dt);
        transform().SetRotation(Euler(0.0f, rotation, 0.0f));
    }

    // Movement uses the target heading and not the smoothed one, so the path changes at once while
    // the body turns after it.
    targetDirection = Euler(0.0f, _targetRotation, 0.0f) * kForward;
    // The vertical speed over the frame is its mean, the gravity of this frame counted half: a
    // jump then follows its parabola at any frame rate and peaks at JumpHeight.
    const float vertical = _verticalVelocity - 0.5f * frameGravity_;
    // Cleared once used, so a Move without a new JumpAndGravity before it applies the vertical
    // speed unchanged.
    frameGravity_ = 0.0f;
    // Walking and falling go into one capsule move per frame; both parts are speeds times the
    // frame time.
    _controller->Move(glm::normalize(targetDirection) * (_speed * dt) + vec3(0.0f, vertical, 0.0f) * dt);

    if (_hasAnimator) {
        _animator->SetFloat(_animIDSpeed, _animationBlend);
        _animator->SetFloat(_animIDMotionSpeed, inputMagnitude);
    }
}

void ThirdPersonController::CameraRotation() {
    const float dt = world().time().deltaTime();
    const vec2 look = _input->look;
    // The dot product is a squared length, so _threshold is compared with the square of the look
    // rate. Smaller input leaves the orbit where it is.
    if (glm::dot(look, look) >= _threshold && !LockCameraPosition) {
        _gimbalTargetYaw += look.x * dt;
        _gimbalTargetPitch += look.y * dt;
    }
    // With the widest float limits nothing is cut off here; the call only wraps the yaw, so it
    // does not grow without end as the player keeps turning.
    _gimbalTargetYaw =
        ClampAngle(_gimbalTargetYaw, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
    _gimbalTargetPitch = ClampAngle(_gimbalTargetPitch, BottomClamp, TopClamp);
    // Overrides the look input handled above: the orbit stays behind the body at the fixed
    // _gimbalTargetPitchLock, which is not clamped.
    if (CapstartConnect) {
        _gimbalTargetYaw = transform().eulerAngles().y;
        _gimbalTargetPitch = _gimbalTargetPitchLock;
    }
    // In a menu the angles are still updated but not written, so the target keeps the rotation it
    // has.
    if (IsMenu) return;
    WriteTargetRotation();
}

void ThirdPersonController::WriteTargetRotation() {
    // Sets the world rotation, so the orbit does not turn along with the body. CameraAngleOverride
    // is added only here, after the pitch was clamped, and can take the result past the clamp
    // limits.
    if (Object* target = GimbalCameraTarget.Get())
        target->transform().SetRotation(Euler(_gimbalTargetPitch + CameraAngleOverride, _gimbalTargetYaw, 0.0f));
}

// Wraps by at most one turn and then applies the limits: 365 becomes 5 and -370 becomes -10, while
// 360 stays and 800 only drops to 440. One turn is enough for an angle that is wrapped every frame
// and grows by less than a turn between calls.
float ThirdPersonController::ClampAngle(float lfAngle, float lfMin, float lfMax) {
    if (lfAngle < -360.0f) lfAngle += 360.0f;
    if (lfAngle > 360.0f) lfAngle -= 360.0f;
    // min first, then max: a scene with the limits swapped gets the max, never undefined behaviour
    if (lfAngle < lfMin) lfAngle = lfMin;
    if (lfAngle > lfMax) lfAngle = lfMax;
    return lfAngle;
}

}  // namespace kw
