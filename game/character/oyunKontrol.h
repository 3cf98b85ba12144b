#pragma once
// The character's level logic: turns the trigger volumes the character enters into game events.
// It counts hearts and keys and shows them on the HUD, keeps the respawn anchor, sends the
// character back to the anchor (or fails the level) on a hidden floor or a bot, opens the level's
// exit door once every key is in, records progress and stages the victory at the goal, and runs
// the character's part of the course finale.
//
// Volumes by tag: "End" course-end camera swing, "End2" finale (with an EndEvent), "engel"
// checkpoint, "MovingPlatform" ride along, "Key" one key, "gizlizemin" hidden floor, "hedef" goal,
// "Bot" a bot. Every timed step runs on the scaled clock.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "game/character/CharSound.h"
#include "game/character/ThirdPersonController.h"

namespace kw {

class GameUI;
class Level;

class oyunKontrol : public Behaviour {
public:
    KW_COMPONENT(oyunKontrol, Behaviour)

    static constexpr int kStartHearts = 3;
    static constexpr float kDeathDelay = 2;            // hidden floor: back to the anchor or failed
    static constexpr float kBotDelay = 0.01f;          // bot: back to the anchor or failed
    static constexpr float kCompleteMenuDelay = 1.5f;  // goal: until the level-complete menu
    static constexpr float kEndMusicVolume = 0.25f;    // music volume of the course end
    static constexpr float kVolumeStep = 0.02f;        // SetVolume's rise per step
    static constexpr float kSwingRate = 2;             // course-end swing: fraction per second
    static constexpr float kPlayFollowDistance = 8;    // camera distance while playing
    static constexpr float kEndFollowDistance = 5;     // camera distance at the goal and the finale

    int toplananKalp = kStartHearts;         // hearts left
    int toplananAnahtar = 0;                 // keys collected in this level
    int toplamAnahtar = 0;                   // keys that open the exit door
    bool kapisesi = true;                    // the exit door has not been opened yet in this level
    Ref<Transform> karakterBasiT;            // the respawn anchor
    Ref<CharSound> charSound;                // the sound set
    float _gimbalTargetPitch = 25;           // pitch the course-end swing eases toward, degrees
    bool gzlzmn = false;                     // a hidden-floor death is in progress
    bool cameraTargetEnd = false;            // the course-end swing is running
    Ref<ThirdPersonController> thirdPerson;  // the movement controller, taken when first needed
    bool hedef = false;                      // the goal of this level has been reached
    Ref<Transform> ct;                       // the character's camera target, taken when first needed

    // Resets the per-level state for a level switched in place (after GameManager::Setup).
    void Setup();
    // Puts the character back at the anchor and gives control back.
    void karakterbasinadon();
    // Shows the level-failed menu.
    void yenidenbaslat();
    // Bot contact: back to the anchor a moment later, or the failed menu with no heart left.
    void botaDegdin();
    // Raises the source's volume by kVolumeStep at each end of frame until it reaches volume.
    Routine SetVolume(Ref<AudioSource> audioSource, float volume);
    // Shows the level-complete menu kCompleteMenuDelay after the goal.
    Routine hedefWaitFunc();

    void Start() override;
    void Update() override;
    void OnTriggerEnter(Collider& other) override;
    void OnTriggerExit(Collider& other) override;

    static void Reflect(TypeBuilder<oyunKontrol>& t);

private:
    Level* ActiveLevel() const;
    ThirdPersonController* Controller();
    void PlaceAnchorAtSpawn();
    void ResetCounters();
    void ShowHearts() const;
    void ShowKeys() const;
    void ShowPlayHud(bool shown) const;
    void SetFollowDistance(float distance) const;
    void Play(Ref<AudioSource> CharSound::*source) const;
    void PlaceCharacter(vec3 position, const quat* rotation);
    // The character's camera target (ct), taken from its children the first time.
    Transform* CameraRoot();
    // Puts the camera target left above a hidden floor back on the character at its rest pose.
    void ReattachCameraRoot();
    void OpenExitDoor();
    // Activates an end-of-level menu of the HUD and sets its LevelCompUI open.
    void ShowMenu(Ref<Object> GameUI::*menu, const char* field) const;

    void CourseEnd();
    void Finale(Object& volume);
    void Checkpoint(const Transform& volume);
    void BoardPlatform(Transform& platform);
    void HiddenFloor();
    void ReachGoal(Collider& goal);
    void RecordProgress() const;
};

}  // namespace kw
