/*
 * The rig's constructor hooks physics and animation into the frame loop, then runs three builders
 * that fill public pointers to what they create. Their order is fixed: the level step writes into
 * the manager made first, and the character step needs the spawn point, the manager, the joystick
 * object and the camera rig. Several objects are put together while inactive and switched on once
 * their references are set, so that their components wake up complete. A test then places or
 * leaves volumes and runs frames, and reads the outcome through the same pointers.
 */
#pragma once
// A small level built in code around one playable character with its level logic: the level
// manager's records, the level with its spawn point and exit door, the HUD with its two menus,
// the minimap root, the touch switchboard, the camera rig and the main camera, a settings store,
// a floor, and the frame loop with physics and animation. Volumes are real trigger boxes put
// where the character stands, so every event comes through the physics step.
#include <gtest/gtest.h>

#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/app/FrameLoop.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "game/character/CameraManager.h"
#include "game/character/CameraTarget.h"
#include "game/character/CharSound.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/MainCamera.h"
#include "game/character/ThirdPersonController.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/common/Level.h"
#include "game/common/LevelCompUI.h"
#include "game/common/MiniMapObj.h"
#include "game/common/SavedKeys.h"
#include "game/controls/ControlSetup.h"
#include "game/hazards/Door.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "platform/SettingsStore.h"
#include "platform/VirtualCamera.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw::test {

// The character's animator: "Die" holds the Dying state, "setup" and "vic1" lead to their own states.
inline const char* kCharacterController = R"({"format": "keyway-animator/1",
  "parameters": [{"name": "Die", "type": "bool"}, {"name": "setup", "type": "trigger"},
                 {"name": "vic1", "type": "trigger"}, {"name": "Speed", "type": "float"},
                 {"name": "MotionSpeed", "type": "float"}, {"name": "Grounded", "type": "bool"},
                 {"name": "Jump", "type": "bool"}, {"name": "FreeFall", "type": "bool"}],
  "clips": {"Still": {"loop": true, "length": 1, "curves": []}},
  "defaultState": "Play",
  "states": [
    {"name": "Play", "motion": "Still", "transitions": [{"to": "Dying", "conditions": [{"parameter": "Die", "mode": "If"}], "duration": 0}]},
    {"name": "Dying", "motion": "Still"},
    {"name": "SetUp", "motion": "Still"},
    {"name": "Victory", "motion": "Still"}],
  "anyState": [{"to": "SetUp", "conditions": [{"parameter": "setup", "mode": "If"}], "duration": 0},
               {"to": "Victory", "conditions": [{"parameter": "vic1", "mode": "If"}], "duration": 0}]})";

// Stands in for the floating joystick's relay: hiding the joystick releases the walk input.
class JoystickRelease : public Behaviour {
public:
    KW_COMPONENT(JoystickRelease, Behaviour)
    Ref<GroundworkInputs> inputs;
    // Zeroing the input keeps the last stick value from driving the character on after the
    // joystick is hidden. The null check covers the moment between adding the component and
    // assigning its inputs, which BuildCharacter does in that order.
    void OnDisable() override {
        if (inputs) inputs->move = vec2(0);
    }
};

// The samples are constant and the clip is finite, so a source that does not loop falls silent
// after one second; check Playing before then.
inline std::shared_ptr<const AudioClip> Blip() {
    std::vector<float> samples(8000, 0.25f);  // one second at 8 kHz
    return AudioClip::Create("blip", samples, 1, 8000);
}

// The pointers are null only until the constructor ends. They own nothing, so do not use one after
// the object behind it has been destroyed.
class LevelRig {
public:
    static constexpr float kFrame = Time::kFixedStep;  // one physics step per frame

    LogCapture log;  // before the world, so that its end is captured too
    TempContent files;
    // Physics, animation and the loop are built from the world and must stay declared below it.
    // Members are destroyed in reverse order, so all three go before the world does.
    World world;
    InputState input;
    PhysicsWorld physics{world};
    AnimationSystem animation{world};
    FrameLoop loop{world, input, nullptr};
    // The file lies under the rig's own content folder, so stored values do not carry over through
    // a shared settings file. The callback ignores the text it gets.
    SettingsStore settings{files.root() / "settings.json", [](const std::string&) {}};
    Asset<AudioClip> blip{Blip(), "blip"};

    // The hooks capture this, so the rig must stay at one address for as long as the loop runs.
    // The settings service and the active scene are set before any object is created, so they are
    // in place for components that wake during the build.
    explicit LevelRig(int buildIndex = 2) {
        loop.fixedStepHooks.push_back([this] { physics.FixedStep(); });
        loop.animatorHooks.push_back([this] { animation.Advance(); });
        world.SetService<SettingsStore>(&settings);
        world.SetActiveScene(world.CreateScene("level", buildIndex));
        BuildRegistries();
        BuildLevel();
        BuildCharacter();
    }

    // ---- the records every level scene has
    Object* managerHolder = nullptr;  // inactive: only its records are used, not its level flow
    GameManager* manager = nullptr;
    AudioSource* music = nullptr;
    Object* canvas = nullptr;
    GameUI* ui = nullptr;
    Text* hearts = nullptr;
    Text* keys = nullptr;
    Object* completeMenu = nullptr;
    Object* failedMenu = nullptr;
    Object* hudWidget = nullptr;
    Object* miniMap = nullptr;
    ControlSetup* controls = nullptr;
    Object* moveControl = nullptr;
    Object* lookControl = nullptr;
    Object* holdButton = nullptr;
    VirtualCamera* rig = nullptr;
    CameraManager* cameras = nullptr;
    Object* mainCamera = nullptr;

    // ---- the level
    Object* levelObject = nullptr;
    Level* level = nullptr;
    Object* spawn = nullptr;
    Door* door = nullptr;
    // This component sits on the ExitDoor object itself; the Leaf child is only the transform
    // handed to it.
    OnlyFrontOpenDoor* leaf = nullptr;
    Object* doorEffect = nullptr;

    // ---- the character
    Object* character = nullptr;
    CharacterCapsule* capsule = nullptr;
    GroundworkInputs* inputs = nullptr;
    ThirdPersonController* controller = nullptr;
    Animator* animator = nullptr;
    oyunKontrol* logic = nullptr;
    CameraTarget* cameraTarget = nullptr;
    CharSound* sounds = nullptr;

    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.RunFrame(kFrame);
    }
    // Adding 0.5 before the cut to int rounds to the nearest frame: a quotient of 74.9998 runs 75
    // frames rather than 74, and 2.4 runs 2. Less than half a frame runs none.
    void Seconds(float s) { Frames(int(s / kFrame + 0.5f)); }

    // A trigger box with the tag, placed over the character's feet; the next physics step reports it.
    Object& Volume(const std::string& tag, vec3 size = vec3(1.5f)) {
        Object& v = world.CreateObject(tag + "Volume");
        v.SetTag(tag);
        // The character's position is at its feet, so the box is lifted to the middle of the
        // capsule. With feet at (2, 0, 3) and the default size, it spans 1.25 to 2.75 in x and
        // 0.15 to 1.65 in height.
        v.transform().SetPosition(character->transform().position() + vec3(0, 0.9f, 0));
        BoxCollider& box = v.AddComponent<BoxCollider>();
        box.size = size;
        // The box is solid until this is set, which does no harm because no physics step runs in
        // between.
        box.isTrigger = true;
        return v;
    }
    // A volume entered on the next frame; returns it.
    Object& Enter(const std::string& tag) {
        Object& v = Volume(tag);
        // One frame holds one physics step, so the character's reaction to entering can be checked
        // on return. The volume stays in the world afterwards.
        Frames(1);
        return v;
    }
    // Puts the character well beside a volume so that it leaves it at the next physics step.
    void Leave(Object& volume) {
        // The -0.9 undoes the lift given in Volume, which puts the feet back on the floor. A
        // volume at (2, 0.9, 3) sends them to (22, 0, 3), far beyond the default box's half width
        // of 0.75 plus the capsule radius of 0.3, and still above the floor, which ends at x =
        // 100.
        capsule->Teleport(volume.transform().position() + vec3(20, -0.9f, 0));
        Frames(1);
    }
    // Walks the character off to a spot well away from any volume put at its feet.
    void PutCharacter(vec3 at) {
        // This is a single jump with no walk input; the position given is that of the feet.
        capsule->Teleport(at);
        Frames(1);
    }

    // An unset source counts as silent, so a false result does not prove that the source exists.
    static bool Playing(const Ref<AudioSource>& s) { return s && s->isPlaying(); }
    bool InState(const char* state) const { return animator->GetCurrentStateInfo(0).IsName(state); }

private:
    static AudioSource& Source(Object& o, const char* name) {
        Object& child = o.world().CreateObject(name, &o.transform());
        AudioSource& s = child.AddComponent<AudioSource>();
        // Without this a sound could start by itself on waking, and Playing would no longer show
        // that the game logic asked for it.
        s.playOnAwake = false;
        s.clip = Asset<AudioClip>(Blip(), "blip");
        return s;
    }
    static Object& Menu(World& w, Transform& parent, const char* name) {
        Object& m = w.CreateObject(name, &parent);
        // Switched off before its components are added, so they do not wake until the menu is
        // first shown.
        m.SetActive(false);
        Image& image = m.AddComponent<Image>();
        image.color = Color{1, 1, 1, 1};
        LevelCompUI& opener = m.AddComponent<LevelCompUI>();
        opener.image = image;
        opener.t = m.transform();
        opener.open = false;
        return m;
    }

    void BuildRegistries() {
        world.CreateObject("Floor").AddComponent<BoxCollider>().size = vec3(200, 1, 200);
        // The box is 1 high, so a centre at -0.5 puts its top at height 0, level with the spawn
        // point.
        world.FindPath("/Floor")->transform().SetPosition(vec3(0, -0.5f, 0));

        managerHolder = &world.CreateObject("GameManager");
        managerHolder->SetActive(false);
        manager = &managerHolder->AddComponent<GameManager>();
        // Set by hand because the holder is never activated here. The pointer is static, so a
        // later rig replaces it.
        GameManager::manager = manager;
        Object& musicObject = world.CreateObject("Music");
        music = &musicObject.AddComponent<AudioSource>();
        music->playOnAwake = false;
        music->clip = blip;
        manager->gameMusic = music;
        manager->doorClip = blip;

        canvas = &world.CreateObject("Canvas");
        canvas->SetActive(false);  // GameUI hides its HUD objects when it wakes
        hearts = &world.CreateObject("Hearts", &canvas->transform()).AddComponent<Text>();
        keys = &world.CreateObject("Keys", &canvas->transform()).AddComponent<Text>();
        completeMenu = &Menu(world, canvas->transform(), "LevelComplete");
        failedMenu = &Menu(world, canvas->transform(), "LevelFailed");
        hudWidget = &world.CreateObject("HudWidget", &canvas->transform());
        ui = &canvas->AddComponent<GameUI>();
        ui->hearttext = hearts;
        ui->anahtarText = keys;
        ui->levelCompMenu = completeMenu;
        ui->levelFailerMenu = failedMenu;
        ui->ClosedObjs = {hudWidget};
        // Waking comes last, when the labels, both menus and the HUD list have been assigned.
        canvas->SetActive(true);

        miniMap = &world.CreateObject("MiniMap");
        miniMap->AddComponent<MiniMapObj>();

        Object& switchboard = world.CreateObject("Controls");
        // Kept off until all four control references are set below.
        switchboard.SetActive(false);
        moveControl = &world.CreateObject("Joystick", &switchboard.transform());
        lookControl = &world.CreateObject("LookZone", &switchboard.transform());
        Object& interact = world.CreateObject("Interact", &switchboard.transform());
        holdButton = &world.CreateObject("Hold", &switchboard.transform());
        controls = &switchboard.AddComponent<ControlSetup>();
        controls->MoveObject = moveControl;
        controls->LookObject = lookControl;
        controls->InteractionButton = interact;
        controls->HoldObjectButton = holdButton;
        switchboard.SetActive(true);

        Object& rigObject = world.CreateObject("GameplayCamera");
        rig = &rigObject.AddComponent<VirtualCamera>();
        cameras = &rigObject.AddComponent<CameraManager>();

        mainCamera = &world.CreateObject("MainCamera");
        mainCamera->SetTag("MainCamera");
        mainCamera->AddComponent<Camera>();
        mainCamera->AddComponent<MainCamera>();
        // The camera is turned away from the world axes, so a direction taken from it differs from
        // one that ignores it.
        mainCamera->transform().SetEulerAngles(vec3(10, 40, 0));
    }

    void BuildLevel() {
        levelObject = &world.CreateObject("Level");
        spawn = &world.CreateObject("Spawn", &levelObject->transform());
        // Away from the origin, so standing at the spawn point cannot be confused with a default
        // position.
        spawn->transform().SetPosition(vec3(2, 0, 3));
        Object& gate = world.CreateObject("ExitDoor", &levelObject->transform());
        gate.transform().SetPosition(vec3(0, 0, 30));
        Object& leafObject = world.CreateObject("Leaf", &gate.transform());
        leaf = &gate.AddComponent<OnlyFrontOpenDoor>();
        leaf->door = leafObject.transform();
        door = &gate.AddComponent<Door>();
        doorEffect = &world.CreateObject("DoorEffect", &gate.transform());
        // Starts hidden, so finding it active shows that something switched it on.
        doorEffect->SetActive(false);
        door->doorEfect = doorEffect;
        level = &levelObject->AddComponent<Level>();
        level->spawnPoint = spawn->transform();
        level->door = door;
        level->keyCount = 2;
        level->endAngle = 90;
        manager->activeLevel = level;
    }

    void BuildCharacter() {
        character = &world.CreateObject("Character");
        character->SetActive(false);
        character->SetTag("Player");
        character->transform().SetPosition(spawn->transform().position());
        capsule = &character->AddComponent<CharacterCapsule>();
        capsule->radius = 0.3f;
        capsule->height = 1.8f;
        // Half the height, which puts the bottom of the capsule at the character's own position.
        // Volume and Leave rely on this.
        capsule->center = vec3(0, 0.9f, 0);
        inputs = &character->AddComponent<GroundworkInputs>();
        animator = &character->AddComponent<Animator>();
        std::string error;
        // The loader takes a path, so the text is first written out as a file.
        auto file = files.Write("animators/character.json", kCharacterController);
        auto controllerAsset = AnimatorController::LoadAsset(file.string(), error);
        // A constructor cannot use ASSERT, which returns from the function. EXPECT records the
        // load error and the build goes on.
        EXPECT_NE(controllerAsset, nullptr) << error;
        animator->SetController(controllerAsset);
        animator->applyRootMotion = true;

        Object& gimbal = world.CreateObject("CameraTarget", &character->transform());
        gimbal.transform().SetLocalPosition(vec3(0, 1.4f, 0));
        cameraTarget = &gimbal.AddComponent<CameraTarget>();

        Object& soundSet = world.CreateObject("Sounds", &character->transform());
        sounds = &soundSet.AddComponent<CharSound>();
        sounds->adimSesi = Source(soundSet, "Steps");
        sounds->levelcomp = Source(soundSet, "LevelComplete");
        sounds->keySound = Source(soundSet, "Key");
        sounds->dieSound = Source(soundSet, "Die");
        sounds->yeaSound = Source(soundSet, "Yea");

        controller = &character->AddComponent<ThirdPersonController>();
        // A bit mask with only bit 0 set; the floor has to be on that layer to count as ground.
        controller->GroundLayers = 1u;  // Default
        controller->GimbalCameraTarget = gimbal;
        logic = &character->AddComponent<oyunKontrol>();
        manager->activeChar = character;
        // Added here and not with the other controls, because the character's inputs do not exist
        // until now.
        moveControl->AddComponent<JoystickRelease>().inputs = inputs;
        // Everything on the character wakes here, after the manager has been given its active
        // character and the sounds and camera target are in place.
        character->SetActive(true);
        cameras->SetTarget(&gimbal.transform());
    }
};

}  // namespace kw::test
