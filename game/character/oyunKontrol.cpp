/*
 * Drives a level from the character's side: the per-frame check and the trigger volumes change
 * hearts, keys and a few state flags, and those decide which camera, HUD, animator and control
 * changes follow. Losing a heart is split in two: contact takes the controls away and schedules a
 * delayed call, and that call either puts the character back at the anchor or shows the failed
 * menu. The flags gzlzmn, hedef and kapisesi keep a fall, a goal and a door opening from being
 * handled twice. The camera target is detached from the character in several scenes, so its
 * reference is kept in ct.
 */
#include "game/character/oyunKontrol.h"

#include <cstdio>
#include <string>

#include "engine/animation/Animator.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/physics/CharacterCapsule.h"
#include "engine/physics/Collider.h"
#include "engine/render/ParticleSystem.h"
#include "game/character/CameraManager.h"
#include "game/character/CameraTarget.h"
#include "game/character/EndEvent.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/MainCamera.h"
#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/common/Level.h"
#include "game/common/LevelCompUI.h"
#include "game/common/LostHeartRelease.h"
#include "game/common/MiniMapObj.h"
#include "game/common/SavedKeys.h"
#include "game/controls/ControlSetup.h"
#include "game/hazards/Door.h"
#include "platform/SettingsStore.h"

namespace kw {

namespace {

// A registration the step needs; when the scene lacks it the step is skipped, reported once.
template <class T>
T* Registered(const Component& owner, const Ref<T>& registration, const char* name) {
    // Looked up on each call, so a registration that appears later is picked up. Callers must test
    // the result, since null is a normal answer here.
    T* found = registration.Get();
    if (!found) ReportMissing(owner, name, "that step is skipped");
    return found;
}

ControlSetup* Controls(const Component& owner) { return Registered(owner, ControlSetup::setup, "ControlSetup.setup"); }
CameraManager* Cameras(const Component& owner) {
    return Registered(owner, CameraManager::manager, "CameraManager.manager");
}
GameUI* Hud(const Component& owner) { return Registered(owner, GameUI::ui, "GameUI.ui"); }

}  // namespace

void oyunKontrol::Reflect(TypeBuilder<oyunKontrol>& t) {
    // The names "karakterbasinadon" and "yenidenbaslat" are also the strings HiddenFloor and
    // botaDegdin pass to Invoke, so they have to be changed together.
    t.Field("toplananKalp", &oyunKontrol::toplananKalp)
        .Field("toplananAnahtar", &oyunKontrol::toplananAnahtar)
        .Field("toplamAnahtar", &oyunKontrol::toplamAnahtar)
        .Field("kapisesi", &oyunKontrol::kapisesi)
        .Field("karakterBasiT", &oyunKontrol::karakterBasiT)
        .Field("charSound", &oyunKontrol::charSound)
        .Field("_gimbalTargetPitch", &oyunKontrol::_gimbalTargetPitch)
        .Field("gzlzmn", &oyunKontrol::gzlzmn)
        .Field("cameraTargetEnd", &oyunKontrol::cameraTargetEnd)
        .Field("thirdPerson", &oyunKontrol::thirdPerson)
        .Field("hedef", &oyunKontrol::hedef)
        .Field("ct", &oyunKontrol::ct)
        .Method("Setup", &oyunKontrol::Setup)
        .Method("karakterbasinadon", &oyunKontrol::karakterbasinadon)
        .Method("yenidenbaslat", &oyunKontrol::yenidenbaslat)
        .Method("botaDegdin", &oyunKontrol::botaDegdin);
}

// ---------------------------------------------------------------- level start and set-up

void oyunKontrol::Start() {
    hedef = false;
    charSound = object().GetComponentInChildren<CharSound>();
    kapisesi = true;
    // An anchor set in the scene is kept; otherwise an empty object is made. It has to exist
    // before PlaceAnchorAtSpawn, which does nothing without one.
    if (!karakterBasiT) karakterBasiT = world().CreateObject("karakterBasiT").transform();
    PlaceAnchorAtSpawn();
    ResetCounters();
}

void oyunKontrol::Setup() {
    hedef = false;
    kapisesi = true;
    PlaceAnchorAtSpawn();
    ResetCounters();
    ThirdPersonController* controller = GetComponent<ThirdPersonController>();
    // The character starts the new level at its spawn point, facing along it with the camera
    // behind it at the starting pitch, as at the start of a scene; left where it stood it would be
    // past the new level's gate, next to its goal.
    if (Level* level = ActiveLevel(); level && level->spawnPoint) {
        // The rotation is copied to a local because PlaceCharacter takes a pointer, where null
        // means that the facing is left alone.
        quat rotation = level->spawnPoint->rotation();
        PlaceCharacter(level->spawnPoint->position(), &rotation);
        if (controller) {
            controller->_gimbalTargetYaw = level->spawnPoint->eulerAngles().y;
            controller->_gimbalTargetPitch = ThirdPersonController::kStartPitch;
        }
    }
    // Movement is switched on after the character has been placed, so the controller starts from
    // the spawn point.
    if (controller) controller->SetEnabled(true);
    if (auto* capsule = GetComponent<CharacterCapsule>()) capsule->SetEnabled(true);
    SetFollowDistance(kPlayFollowDistance);
    ShowPlayHud(true);
    if (auto* animator = GetComponent<Animator>()) {
        animator->applyRootMotion = false;
        animator->SetTrigger("setup");
    }
    if (auto* target = object().GetComponentInChildren<CameraTarget>()) {
        target->anim = false;
        target->fanim = false;
    }
    // ReachGoal raised this for the showcase; clearing it hands the camera target's rotation back
    // to the controller.
    if (controller) controller->IsMenu = false;
}

Level* oyunKontrol::ActiveLevel() const {
    Level* level = GameManager::manager ? GameManager::manager->activeLevel.Get() : nullptr;
    if (!level) ReportMissing(*this, "GameManager.manager.activeLevel", "there is no active level");
    return level;
}

// Fills thirdPerson on first use. Update reads the field directly, so the swing relies on the
// reference being set in the scene or on CourseEnd having come through here.
ThirdPersonController* oyunKontrol::Controller() {
    if (!thirdPerson) thirdPerson = GetComponent<ThirdPersonController>();
    return thirdPerson.Get();
}

// Moves the position only; the anchor's rotation stays as it was until a checkpoint or a platform
// sets it.
void oyunKontrol::PlaceAnchorAtSpawn() {
    Level* level = ActiveLevel();
    if (!level || !karakterBasiT) return;
    if (!level->spawnPoint) return ReportMissing(*level, "spawnPoint", "the respawn anchor stays where it is");
    karakterBasiT->SetPosition(level->spawnPoint->position());
}

void oyunKontrol::ResetCounters() {
    toplananKalp = kStartHearts;
    toplananAnahtar = 0;
    ShowHearts();
    // The total is read before ShowKeys because the text shows both numbers, for example "0/3" at
    // the start of a level with three keys.
    if (Level* level = ActiveLevel()) toplamAnahtar = level->keyCount;
    ShowKeys();
}

// ---------------------------------------------------------------- HUD, camera, sound

void oyunKontrol::ShowHearts() const {
    GameUI* hud = GameUI::ui.Get();
    if (!hud || !hud->hearttext) return;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", toplananKalp);
    hud->hearttext->text = digits;
}

void oyunKontrol::ShowKeys() const {
    GameUI* hud = GameUI::ui.Get();
    if (!hud || !hud->anahtarText) return;
    char count[32];
    std::snprintf(count, sizeof count, "%d/%d", toplananAnahtar, toplamAnahtar);
    hud->anahtarText->text = count;
}

// Hides or shows the mini map and the HUD's ClosedObjs together. Whatever is absent is skipped
// without a report.
void oyunKontrol::ShowPlayHud(bool shown) const {
    if (MiniMapObj* map = MiniMapObj::miniMap.Get()) map->object().SetActive(shown);
    if (GameUI* hud = GameUI::ui.Get())
        for (const Ref<Object>& o : hud->ClosedObjs)
            if (o) o->SetActive(shown);
}

void oyunKontrol::SetFollowDistance(float distance) const {
    CameraManager* cameras = Cameras(*this);
    if (cameras && cameras->virtualCamera) cameras->virtualCamera->cameraDistance = distance;
}

// Takes a pointer to member, so callers name the sound and the null checks stay here. A missing
// sound set or source just means silence.
void oyunKontrol::Play(Ref<AudioSource> CharSound::*source) const {
    if (!charSound) return;
    if (AudioSource* s = ((*charSound).*source).Get()) s->Play();
}

void oyunKontrol::PlaceCharacter(vec3 position, const quat* rotation) {
    // With a capsule the move goes through Teleport; the transform is written directly only when
    // there is none. A null rotation keeps the present facing.
    if (auto* capsule = GetComponent<CharacterCapsule>())
        capsule->Teleport(position);
    else
        transform().SetPosition(position);
    if (rotation) transform().SetRotation(*rotation);
}

// ---------------------------------------------------------------- every frame

void oyunKontrol::Update() {
    if (cameraTargetEnd) {
        if (ThirdPersonController* controller = thirdPerson.Get()) {
            float t = kSwingRate * world().time().deltaTime();
            float yaw = controller->_gimbalTargetYaw;
            // Both targets are the same direction, a full turn apart, and the one chosen depends
            // on the side of 90 the yaw is on. A yaw of 180 heads for 270 and a yaw of 0 for -90.
            // At 60 frames a second t is about 0.033, so the first step from 180 reaches about
            // 183, and later steps shrink as the gap closes.
            controller->_gimbalTargetYaw = Lerp(yaw, yaw < 90 ? -90.0f : 270.0f, t);
            // _gimbalTargetPitch is the pitch of the view (0 = level), so the controller's own
            // pitch eases toward it less the angle the controller adds when it turns the target.
            float pitch = _gimbalTargetPitch - controller->CameraAngleOverride;
            controller->_gimbalTargetPitch = Lerp(controller->_gimbalTargetPitch, pitch, t);
        }
    }
    // kapisesi makes this fire once per level although the counts stay equal afterwards. A level
    // with a key count of 0 opens its door on the first update, since 0 equals 0.
    if (toplananAnahtar == toplamAnahtar && kapisesi) OpenExitDoor();
}

void oyunKontrol::OpenExitDoor() {
    Level* level = ActiveLevel();
    if (!level) return;
    // Cleared only once a level is found, so with no active level the attempt repeats next frame.
    // A missing door is past this point and is reported a single time.
    kapisesi = false;
    Door* door = level->door.Get();
    if (!door) return ReportMissing(*level, "door", "the exit door cannot open");
    door->OpenDoor();
    if (Object* effect = door->doorEfect.Get()) effect->SetActive(true);
}

// ---------------------------------------------------------------- trigger volumes

void oyunKontrol::OnTriggerEnter(Collider& other) {
    Object& volume = other.object();
    const std::string& tag = volume.tag();
    if (tag == "End") {
        CourseEnd();
    } else if (tag == "End2") {
        Finale(volume);
    } else if (tag == "engel") {
        Checkpoint(volume.transform());
    } else if (tag == "MovingPlatform") {
        BoardPlatform(volume.transform());
    } else if (tag == "Key") {
        ++toplananAnahtar;
        ShowKeys();
        Play(&CharSound::keySound);
    } else if (tag == "gizlizemin") {
        // Ignored after the goal and while a fall is already being handled, so touching several
        // hidden floors in one fall costs one heart.
        if (!hedef && !gzlzmn) HiddenFloor();
    } else if (tag == "hedef") {
        ReachGoal(other);
    } else if (tag == "Bot") {
        botaDegdin();
    }
}

void oyunKontrol::OnTriggerExit(Collider& other) {
    if (!other.object().CompareTag("MovingPlatform")) return;
    // Leaves the platform with the world pose kept, then sets the scale to 1 so that nothing of
    // the platform's scale stays on the character. The anchor is not touched and keeps riding the
    // platform.
    transform().SetParent(nullptr, true);
    transform().SetLocalScale(vec3(1));
}

void oyunKontrol::CourseEnd() {
    // No looking up past level from here on (a view pitch of 0, as the controller writes it).
    if (ThirdPersonController* controller = Controller()) controller->BottomClamp = -controller->CameraAngleOverride;
    if (ControlSetup* controls = Controls(*this))
        if (controls->LookObject) controls->LookObject->SetActive(false);
    cameraTargetEnd = true;
    if (GameManager* manager = Registered(*this, GameManager::manager, "GameManager.manager"))
        StartRoutine(SetVolume(manager->gameMusic, kEndMusicVolume));
}

void oyunKontrol::Finale(Object& volume) {
    // A missing EndEvent is reported but does not stop the finale: the camera gets no end
    // transform and the character stays where it is, while the rest still plays.
    EndEvent* finale = volume.GetComponent<EndEvent>();
    if (!finale) ReportMisconfigured(*this, volume.DisplayName() + " is tagged End2 but has no EndEvent");
    if (ControlSetup* controls = Controls(*this)) controls->DisableControls();
    ShowPlayHud(false);
    if (CameraTarget* target = Registered(*this, CameraTarget::target, "CameraTarget.target")) {
        // Detached before the character is moved below, otherwise the camera target would be
        // carried along to the end position.
        target->transform().SetParent(nullptr, true);
        target->endAnimTransform = finale ? finale->endCameraTArget : nullptr;
        target->endAnim = true;
    }
    if (finale && finale->endCharPos) {
        quat rotation = finale->endCharPos->rotation();
        PlaceCharacter(finale->endCharPos->position(), &rotation);
    }
    SetFollowDistance(kEndFollowDistance);
    if (auto* animator = GetComponent<Animator>()) animator->SetTrigger("vic1");
    Play(&CharSound::yeaSound);
}

void oyunKontrol::Checkpoint(const Transform& volume) {
    if (!karakterBasiT) return;
    // The anchor may still be a child of a platform boarded earlier; detaching it keeps the
    // checkpoint from moving with that platform. The volume's rotation becomes the facing on
    // return.
    karakterBasiT->SetParent(nullptr, true);
    karakterBasiT->SetPositionAndRotation(volume.position(), volume.rotation());
}

void oyunKontrol::BoardPlatform(Transform& platform) {
    transform().SetParent(&platform, true);
    if (!karakterBasiT) return;
    // As a child at the platform's origin the anchor moves with it, so a character that is sent
    // back lands where the platform is at that moment.
    karakterBasiT->SetParent(&platform, true);
    karakterBasiT->SetLocalPosition(vec3(0));
    karakterBasiT->SetLocalRotation(kIdentity);
}

void oyunKontrol::HiddenFloor() {
    // The count before the loss decides the outcome at the end of this method: 3 becomes 2 and the
    // character returns, 1 becomes 0 and the level fails.
    int hearts = toplananKalp;
    toplananKalp = hearts - 1;
    ShowHearts();
    if (CameraManager* cameras = Cameras(*this)) cameras->CameraDisable();
    // The camera target stays above the course where the character went through, so no camera
    // follows the character down; it comes back with the character (karakterbasinadon).
    if (Transform* target = CameraRoot()) target->SetParent(nullptr, true);
    if (ControlSetup* controls = Controls(*this)) controls->DisableControls();
    Play(&CharSound::dieSound);
    // A carried numbered block is let go; a carried box stays at the hold point.
    if (auto* held = object().GetComponentInChildren<LostHeartRelease>()) held->ReleaseOnLostHeart();
    if (auto* animator = GetComponent<Animator>()) animator->SetBool("Die", true);
    gzlzmn = true;
    Invoke(hearts <= 1 ? "yenidenbaslat" : "karakterbasinadon", kDeathDelay);
}

void oyunKontrol::ReachGoal(Collider& goal) {
    hedef = true;
    if (auto* effect = goal.object().GetComponentInChildren<ParticleSystem>()) effect->Stop();
    // With its collider off, the goal cannot be entered a second time.
    goal.SetEnabled(false);

    if (ControlSetup* controls = Controls(*this)) controls->DisableControls();
    // The walk stops: the character stands on the goal facing the camera and its footsteps end.
    if (auto* inputs = GetComponent<GroundworkInputs>()) inputs->move = vec2(0);

    if (ThirdPersonController* controller = Controller()) {
        if (MainCamera* camera = Registered(*this, MainCamera::instance, "MainCamera.instance"))
            controller->eulerAngleY = camera->transform().eulerAngles().y;
        controller->IsMenu = true;
    }

    // Once there is no parent the local rotation set below is the world rotation, even if the
    // character arrived on a platform.
    transform().SetParent(nullptr, true);
    float endAngle = 90;
    if (Level* level = ActiveLevel()) endAngle = level->endAngle;
    transform().SetLocalRotation(Euler(0, endAngle + 180, 0));

    // Order matters: the character is turned first, then the target is turned relative to it, then
    // detached. With endAngle 90 the character faces 270, and the target's extra 180 gives 450,
    // which is 90 again.
    if (CameraRoot()) {
        // Turned to face the character, then left behind looking along endAngle.
        ct->SetLocalRotation(Euler(0, 180, 0));
        ct->SetParent(nullptr, true);
    }

    SetFollowDistance(kEndFollowDistance);
    Play(&CharSound::yeaSound);
    Play(&CharSound::levelcomp);
    ShowPlayHud(false);

    StartRoutine(hedefWaitFunc());
    RecordProgress();
}

void oyunKontrol::RecordProgress() const {
    SettingsStore* store = world().service<SettingsStore>();
    if (!store) {
        LogError(DisplayName() + ": there is no settings store, so the progress is not recorded");
        return;
    }
    int selected = store->GetInt(SavedKeys::SelectedLevel);
    // The next level opens only when the one just finished is the furthest opened. Finishing level
    // 5 with 5 opened stores 6; replaying level 2 leaves the 5 alone.
    if (selected == store->GetInt(SavedKeys::OpenedLevel)) store->SetInt(SavedKeys::OpenedLevel, selected + 1);
}

// ---------------------------------------------------------------- losing a heart

void oyunKontrol::botaDegdin() {
    if (ControlSetup* controls = Controls(*this)) controls->DisableControls();
    // Tested before a heart is taken, so contact with 1 left brings the count to 0 and still
    // returns the character; the next contact fails the level. The HUD shows the new count when
    // karakterbasinadon runs.
    if (toplananKalp == 0) {
        if (karakterBasiT) PlaceCharacter(karakterBasiT->position(), nullptr);
        if (auto* animator = GetComponent<Animator>()) animator->SetEnabled(false);
        Invoke("yenidenbaslat", kBotDelay);
    } else {
        Invoke("karakterbasinadon", kBotDelay);
        toplananKalp -= 1;
    }
}

Transform* oyunKontrol::CameraRoot() {
    // The search covers children only and would miss a target that has been detached, which is why
    // the first result is kept.
    if (!ct)
        if (auto* target = object().GetComponentInChildren<CameraTarget>()) ct = target->transform();
    return ct.Get();
}

void oyunKontrol::karakterbasinadon() {
    if (auto* animator = GetComponent<Animator>()) {
        animator->SetEnabled(true);  // a bot that took the last heart switched it off
        animator->SetBool("Die", false);
    }
    if (karakterBasiT) {
        quat rotation = karakterBasiT->rotation();
        PlaceCharacter(karakterBasiT->position(), &rotation);
    }
    // Only a hidden floor detaches the camera target, so a return after a bot skips this. It
    // follows the placement so that the target joins the character at the anchor.
    if (gzlzmn) ReattachCameraRoot();
    gzlzmn = false;
    if (ControlSetup* controls = Controls(*this)) controls->ActiveControls();
    if (CameraManager* cameras = Cameras(*this)) cameras->CameraEnable();
    ShowHearts();
}

void oyunKontrol::ReattachCameraRoot() {
    Transform* root = CameraRoot();
    if (!root) return;
    // The world pose is not kept here, unlike when the target was detached; Setup then puts it in
    // its rest pose.
    root->SetParent(&transform(), false);
    if (auto* target = root->GetComponent<CameraTarget>()) target->Setup();
}

void oyunKontrol::yenidenbaslat() { ShowMenu(&GameUI::levelFailerMenu, "levelFailerMenu"); }

Routine oyunKontrol::hedefWaitFunc() {
    co_await Seconds(kCompleteMenuDelay);
    ShowMenu(&GameUI::levelCompMenu, "levelCompMenu");
    // Disabled again after the wait, because a return to the anchor still pending when the goal
    // was reached would have given the controls back.
    if (ControlSetup* controls = Controls(*this)) controls->DisableControls();
}

void oyunKontrol::ShowMenu(Ref<Object> GameUI::*menu, const char* field) const {
    GameUI* hud = Hud(*this);
    if (!hud) return;
    // The member pointer selects the menu, and field serves only as its name in the report. A menu
    // without a LevelCompUI is still activated.
    Object* shown = ((*hud).*menu).Get();
    if (!shown) return ReportMissing(*hud, field, "the menu is not shown");
    shown->SetActive(true);
    if (auto* opener = shown->GetComponent<LevelCompUI>()) opener->open = true;
}

Routine oyunKontrol::SetVolume(Ref<AudioSource> audioSource, float volume) {
    // The source is looked up again on each pass, so the routine ends by itself if the source goes
    // away between frames.
    while (AudioSource* source = audioSource.Get()) {
        source->volume += kVolumeStep;
        // The last step is cut to the exact volume: from 0 to 0.25 in steps of 0.02 the thirteenth
        // step reaches 0.26 and is set to 0.25. A source that starts louder than the target drops
        // to it on the first pass.
        if (source->volume >= volume) {
            source->volume = volume;
            co_return;
        }
        co_await EndOfFrame();
    }
}

}  // namespace kw
