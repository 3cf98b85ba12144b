#pragma once
// The interaction convention that every device the player works follows, in one place:
//
// - reach: the player character (GameManager.manager.activeChar) is at most UserDistance from the
//   device's reference point, inclusive;
// - mode, per device: touch (isMobile) uses a touch button of the switchboard (ControlSetup.setup),
//   keyboard uses the key E and a world-space key prompt;
// - touch: the button is shown on the check the player comes into reach and hidden on the check he
//   leaves it, only on those transitions (the button is one shared object, so whichever device sees
//   the player leave hides it for all); the press is the held flag InteractionButtonDown;
// - keyboard: in reach the prompt is made active and turned to face the camera rig
//   (CameraManager.manager), out of reach it is made inactive; the press is E going down;
// - the handle animator's bools "playRed" and "playGreen" (colour states) and "play" (in reach);
// - the device's shared clips and effects, from GameManager.manager.
//
// A device keeps its own fields (the names its description gives them) and hands them to these
// functions. Devices also show their reach sphere to the reach overlay (ReachDevice).
#include <initializer_list>
#include <string_view>
#include <utility>

#include "engine/core/Reflect.h"

namespace kw {

class Animator;
class AudioSource;

// The key a keyboard-mode device is worked with (key code 101).
inline constexpr std::string_view kInteractKey = "E";

// A device the player works within a sphere. The reach overlay (--gizmos) draws every one.
class ReachDevice {
public:
    // The reference point and the reach radius; false while the device has no reference point.
    virtual bool ReachSphere(vec3& centre, float& radius) const = 0;

protected:
    ~ReachDevice() = default;
    // In OnEnable (listed true) and OnDisable (false): the overlay draws the devices listed.
    void ListReach(World& world, bool listed);
};

// ---- before the first frame

// The transform of GameManager.manager.activeChar; null when there is none (yet).
Transform* PlayerCharacter();
// The transform of CameraManager.manager; null when there is none.
Transform* CameraRig();
// Reports each reference of the list that is unset (once, naming the device's object and the
// field) with the consequence that the device does nothing; true when every one is set.
bool RequireReferences(const Component& device, std::initializer_list<std::pair<std::string_view, bool>> references);

// ---- every check

// The player is at most userDistance from the reference point (inclusive). A player that is not
// there yet (or was destroyed) is taken again from GameManager.manager.activeChar.
bool InReach(const Transform& reference, Ref<Transform>& player, float userDistance);

// What one check saw of the player's control.
enum class Press { None, Touch, Key };

// One check of a device: the touch button's transitions (touch mode) or the key prompt (keyboard
// mode), and the press seen in reach: Touch while InteractionButtonDown is held, Key when
// keyWentDown (KeyWentDown for a device that checks every frame, StepKeyPress on the physics step).
// touchButton is the switchboard's InteractionButton unless the device names another; prompt and
// lookAt may be unset (no prompt is turned then).
Press CheckInteraction(bool inReach, bool isMobile, bool& mobileButtonOpen, Object* touchButton, Object* prompt,
                       const Transform* lookAt, bool keyWentDown);
// E went down this frame.
bool KeyWentDown(const World& world);
// The switchboard's InteractionButton; null without a switchboard.
Object* InteractionButton();

// E going down, read by a device that checks on the physics step: a press in a frame without a
// physics step is kept for the next step, and a frame of several steps sees it once, so a press
// is neither lost at high frame rates nor taken twice. Keep() runs in Update, Take() in FixedUpdate.
class StepKeyPress {
public:
    void Keep(const World& world);
    bool Take(const World& world);

private:
    bool kept_ = false;
    int64_t takenFrame_ = -1;
};

// ---- the handle animator

// Before the first frame of a device with colour states: "playRed" true.
void ShowRed(Animator* handle);
// A touch activation: "playRed" false, then "playGreen" true.
void ShowGreen(Animator* handle);
// "play" follows reach.
void ShowReach(Animator* handle, bool inReach);

// ---- shared clips and effects (GameManager.manager)

// Adds the sliding sound to the ground: woodSlideClip on the sfxGroup, not playing on awake,
// looping, fully 3D, at the pitch given.
AudioSource& AddSlideSound(Object& ground, float pitch = 1);
// Starts a looping sound that is not playing, or stops one that is.
void KeepPlaying(AudioSource* source, bool playing);
// A copy of the device effect template (leverParticle) at a world position, identity rotation.
void PlaceEffect(World& world, const Template& particle, vec3 at);

}  // namespace kw
