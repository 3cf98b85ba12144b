#pragma once
// A lever the player throws: each press (in reach, with the handle at rest) flips isOpen; the
// handle then swings over, and once its stroke is complete the ground slides along one local axis
// to its open stop, or back to its closed stop, every frame. An effect copy marks each stroke's end.
#include "engine/core/Reflect.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class Animator;
class AudioSource;

class Lever : public Behaviour, public ReachDevice {
public:
    KW_COMPONENT(Lever, Behaviour)

    enum class Direction { X = 0, Y = 1, Z = 2 };

    Ref<Transform> t_Lever;           // the handle; its local rotation is driven
    Ref<Transform> t_Ground;          // the ground that slides; its local position is driven
    float closePos = 2.5f;            // the closed stop on the axis of `direction`
    float Speed = 2;                  // opening strokes per second, and the ground's speed factor
    float Pivot = -1;                 // the full swing is Pivot x 90 degrees about the handle's z
    float input = 0;                  // stroke position in [0, 1]: 0 closed, 1 thrown
    bool isOpen = false;              // the commanded state, flipped by the player
    bool leverOpen = false;           // the opening stroke is complete
    float UserDistance = 1;           // reach radius
    bool isMobile = true;             // touch controls (true) or the key E (false)
    bool mobileButtonOpen = false;    // this lever is showing the touch interaction button
    Ref<Object> keySprite;            // key prompt, keyboard mode
    Ref<Animator> handleAnim;         // colour states "playRed" / "playGreen"
    Direction direction = Direction::X;
    float GroundPivot = 1;            // signed factor on ground travel
    Ref<Transform> player;            // the player character
    Ref<Transform> lookAtTransform;   // the camera rig; the key prompt faces it
    Ref<AudioSource> audioSource;     // the sliding sound, on the ground
    Template particle;                // the lever effect (GameManager.manager.leverParticle)

    void Start() override;
    void Update() override;
    void OnEnable() override { ListReach(world(), true); }
    void OnDisable() override { ListReach(world(), false); }
    bool ReachSphere(vec3& centre, float& radius) const override;

    // The stops can never be met: the ground leaves in the wrong direction and never stops.
    static bool StopsUnreachable(Direction direction, float closePos, float GroundPivot);

    static void Reflect(TypeBuilder<Lever>& t);

private:
    void Interact();
    void Stroke(float dt);
    // One step of the ground toward its open (or closed) stop, unless it is there.
    void Slide(bool opening, float dt);

    bool ready_ = false;  // every reference the lever needs is set
};

KW_ENUM_NAMES(Lever::Direction, "X", "Y", "Z")

}  // namespace kw
