#pragma once
// A sliding scaffold and its spring handle. Each press (on the physics step, in reach) starts a
// swing routine: the handle rises, flips the direction the scaffold travels at the top and falls
// back by itself; every frame the scaffold slides toward the stop on its side (leftPos or
// rightPos, its local x) and rests there.
#include "engine/core/Reflect.h"
#include "engine/core/Routine.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class Animator;
class AudioSource;

class Scoffolding : public Behaviour, public ReachDevice {
public:
    KW_COMPONENT(Scoffolding, Behaviour)

    enum class Move { Left = 0, Right = 1 };
    // Right: along its parent's x; Forward: along its own forward axis (the stops still on local x).
    enum class Direction { Forward = 0, Right = 1 };

    Ref<Transform> t_Lever1;             // the handle; also the reference point for reach
    Ref<Transform> t_Ground;             // the scaffold that slides
    float Speed = 2;                     // handle strokes per second and scaffold units per second
    float leftPos = -5.2f;               // the left stop, local x
    float rightPos = 0;                  // the right stop, local x
    Move moveDir = Move::Left;           // where the next swing sends the scaffold
    Direction direction = Direction::Right;
    Ref<Object> lever1Sprite;            // key prompt, keyboard mode
    Ref<Animator> lever1Anim;            // "play", "playRed", "playGreen"
    Ref<Transform> karakter;             // the player character
    Ref<Transform> lookAtTransform;      // the camera rig; the key prompt faces it
    float UserDistance = 1;              // reach radius
    bool isMobile = true;                // touch controls (true) or the key E (false)
    bool mobileButtonOpen = false;       // this device is showing the touch interaction button
    Ref<AudioSource> audioSource;        // the sliding sound, on the scaffold
    bool groundL = false;                // travelling to the left stop
    bool groundR = false;                // travelling to the right stop
    bool lever1anim = false;             // a handle swing is in progress

    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnEnable() override { ListReach(world(), true); }
    void OnDisable() override { ListReach(world(), false); }
    bool ReachSphere(vec3& centre, float& radius) const override;

    static void Reflect(TypeBuilder<Scoffolding>& t);

private:
    // Rise (frame time x Speed per resumption), flip, fall (physics step x Speed per resumption).
    Routine Swing();
    void Turn(float u);
    void Travel();

    StepKeyPress keyPress_;
    bool ready_ = false;  // every reference the scaffold needs is set
};

KW_ENUM_NAMES(Scoffolding::Move, "Left", "Right")
KW_ENUM_NAMES(Scoffolding::Direction, "Forward", "Right")

}  // namespace kw
