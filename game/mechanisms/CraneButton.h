#pragma once
// A crane control post, checked every physics step once the player character is known (read at
// the end of the first frame). In container mode (isBlueContainer) it shows the crane button while
// the player is in reach and, on entering reach, wires the one shared button to itself, so each
// click reverses this post's container. In door mode it shows the interaction button and the first
// press in reach opens its door with a sound; every press it sees is taken (the flag cleared).
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Button.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/mechanisms/CraneAnimation.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

class CraneButton : public Behaviour, public ReachDevice {
public:
    KW_COMPONENT(CraneButton, Behaviour)

    static constexpr float kHideMargin = 2;  // door mode hides its button only this far beyond reach

    Ref<CraneAnimation> blueContainer;  // the container this post steers (container mode)
    Ref<AudioSource> audioSource;       // played when the post opens its door (door mode)
    Ref<Transform> player;              // the player character, read at the end of the first frame
    float UserDistance = 1;             // reach radius, world units
    bool mobileButtonOpen = false;      // this post has shown its touch button
    Ref<OnlyFrontOpenDoor> door;        // the door this post opens (door mode)
    bool start = false;                 // setup finished
    bool isBlueContainer = false;       // true: container mode; false: door mode
    Ref<Button> button;                 // the button of ControlSetup.setup.InteractionCraneButton

    // Reverses blueContainer; the crane button's click calls it.
    void CraneButtonVoid();

    void Start() override;
    void FixedUpdate() override;
    void OnEnable() override { ListReach(world(), true); }
    void OnDisable() override { ListReach(world(), false); }
    bool ReachSphere(vec3& centre, float& radius) const override;

    static void Reflect(TypeBuilder<CraneButton>& t);

private:
    // Waits for the end of the first frame, then takes the player character.
    Routine SetUp();
    void ContainerCheck(bool inReach);
    void DoorCheck(bool inReach, bool nearReach);
    // Replaces the crane button's run-time click listeners with this post's CraneButtonVoid.
    void WireCraneButton(Object& craneButton);
};

}  // namespace kw
