#pragma once
// The level manager, one per level scene. It picks the level to play from the settings store,
// shows that level's part of the scene, creates the player character from the selected template,
// runs the timed start sequence that hands control to the player, and switches to the next level
// in place when asked. It is also the scene's registry of shared resources: the sound-effects
// group, the clips and effect templates that devices take when they build their own sources, and
// the level music.
#include <string_view>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "game/common/Level.h"
#include "platform/VirtualCamera.h"

namespace kw {

class GameManager : public Behaviour {
public:
    KW_COMPONENT(GameManager, Behaviour)
    static void Reflect(TypeBuilder<GameManager>& t);

    // Seconds of the start sequence, on the scaled clock, once the time scale is non-zero.
    static constexpr float kCameraDelay = 0.5f;  // until the gameplay camera comes on
    static constexpr float kShowDelay = 3;       // until the character and the controls appear
    static constexpr float kHandOverDelay = 3;   // until the follow rig takes the character

    static inline Ref<GameManager> manager;  // the registered instance of the loaded scene

    std::vector<Ref<Level>> Levels;            // the levels of this scene, in level-index order
    std::vector<Ref<Object>> PrototypeLevels;  // emptied at start in the second-set scene
    std::vector<Template> Chars;               // playable character templates, by character index
    std::vector<vec3> camPos;                  // per level index: world position of firstCam
    std::vector<vec3> camRot;                  // per level index: world Euler angles of firstCam
    Ref<Transform> firstCam;                   // placed at the level's pose (first-set scene only)
    Ref<Object> activeChar;                    // the player character in play
    Ref<Level> activeLevel;                    // the level in play
    bool isMayanLevel = false;                 // this scene holds the second level set
    Asset<AudioMixerGroup> sfxGroup;           // output group of every device sound
    Asset<AudioClip> doorClip;
    Asset<AudioClip> trapClip;
    Asset<AudioClip> flameClip;
    Asset<AudioClip> woodSlideClip;
    Asset<AudioClip> ballSpawnClip;
    Asset<AudioClip> windClip;
    Asset<AudioClip> kupClip;
    Template leverParticle;
    Template kupParticle;
    Ref<VirtualCamera> firtGameCamera;  // follows the character from the end of the start sequence
    Template startParticle;             // created where the character is shown at the start
    Ref<AudioSource> cameraSound;       // played when the gameplay camera comes on
    Ref<AudioSource> gameMusic;         // the level music
    int sl = 0;                         // level index within this scene
    int sc = 0;                         // character index into Chars
    bool debugChar = false;             // keep the scene's sc instead of the stored selection

    void Awake() override;
    void Start() override;

    // Switches to the level of the current "SelectedLevel" without reloading the scene.
    void Setup();
    // The timed start sequence.
    Routine StartAfter();

private:
    // The list index of the stored "SelectedLevel", fitted into Levels; a stored number out of every
    // entry's reach is replaced in the store by the number of the entry played. -1 when Levels is empty.
    int PickLevel();
    void CreateCharacter();
    // activeLevel = Levels[index], shown; false (logged) when that entry is empty.
    bool ShowLevel(int index);
    // Touch controls, the in-level HUD objects and the minimap on.
    void ShowPlayControls();
    void SetMultiTouch(bool on);
    // A stored integer, 0 when absent.
    int StoredInt(const char* key) const;
    // The index fitted into a list of count entries (logged when it had to change); -1 for an empty list.
    int IndexInList(int index, size_t count, const char* list, const char* source) const;
};

}  // namespace kw
