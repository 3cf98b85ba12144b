/*
 * Brings a level into play: it reads the saved level and character choice, shows that level,
 * creates the character hidden at the spawn point, and lets a timed routine reveal the character
 * and hand over camera and controls. Start runs that whole path once. Setup takes the shorter path
 * for a level change inside the running scene, choosing and showing a level again but keeping the
 * character. Both rely on sl, activeLevel and activeChar, so a level has to be picked and shown
 * before anything is placed in it. Missing references are reported and, where possible, just the
 * step that needs them is skipped.
 */
#include "game/common/GameManager.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "game/character/CameraManager.h"
#include "game/character/CameraTarget.h"
#include "game/common/GameUI.h"
#include "game/common/MiniMapObj.h"
#include "game/common/SavedKeys.h"
#include "game/controls/ControlSetup.h"
#include "platform/SettingsStore.h"

namespace kw {

// firtGameCamera is the one required field; the others may be unset, so the code that uses them
// checks first and reports what it leaves out.
void GameManager::Reflect(TypeBuilder<GameManager>& t) {
    t.Field("Levels", &GameManager::Levels)
        .Field("PrototypeLevels", &GameManager::PrototypeLevels)
        .Field("Chars", &GameManager::Chars)
        .Field("camPos", &GameManager::camPos)
        .Field("camRot", &GameManager::camRot)
        .Field("firstCam", &GameManager::firstCam)
        .Field("activeChar", &GameManager::activeChar)
        .Field("activeLevel", &GameManager::activeLevel)
        .Field("isMayanLevel", &GameManager::isMayanLevel)
        .Field("sfxGroup", &GameManager::sfxGroup)
        .Field("doorClip", &GameManager::doorClip)
        .Field("trapClip", &GameManager::trapClip)
        .Field("flameClip", &GameManager::flameClip)
        .Field("woodSlideClip", &GameManager::woodSlideClip)
        .Field("ballSpawnClip", &GameManager::ballSpawnClip)
        .Field("windClip", &GameManager::windClip)
        .Field("kupClip", &GameManager::kupClip)
        .Field("leverParticle", &GameManager::leverParticle)
        .Field("kupParticle", &GameManager::kupParticle)
        .RequiredField("firtGameCamera", &GameManager::firtGameCamera)
        .Field("startParticle", &GameManager::startParticle)
        .Field("cameraSound", &GameManager::cameraSound)
        .Field("gameMusic", &GameManager::gameMusic)
        .Field("sl", &GameManager::sl)
        .Field("sc", &GameManager::sc)
        .Field("debugChar", &GameManager::debugChar)
        .Method("Setup", &GameManager::Setup);
}

namespace {

// The character's camera target: the first CameraTarget on it or below it.
Transform* CameraTargetOf(Object& character) {
    CameraTarget* c = character.GetComponentInChildren<CameraTarget>(true);
    return c ? &c->transform() : nullptr;
}

}  // namespace

// Without a store the result is 0, the same as a stored 0, so callers carry on with that value
// instead of failing.
int GameManager::StoredInt(const char* key) const {
    SettingsStore* store = world().service<SettingsStore>();
    if (!store) {
        LogError(DisplayName() + ": no settings store to read \"" + key + "\" from; that step is skipped");
        return 0;
    }
    return store->GetInt(key);
}

// Fits an index to a list of count entries and warns when the value had to change. A negative
// result means there is no entry to use; it gets no warning here because the callers report it
// with the consequence.
int GameManager::IndexInList(int index, size_t count, const char* list, const char* source) const {
    int fitted = SavedKeys::StoredIndexInList(index, int(count));
    if (fitted != index && fitted >= 0)
        LogWarning(DisplayName() + ": " + source + " gives index " + std::to_string(index) + " but " + list +
                   " holds " + std::to_string(count) + "; using " + std::to_string(fitted));
    return fitted;
}

// Turns the saved level number into an index into Levels, for both Start and Setup. A negative
// result means no level can be played, and the saved number is then left untouched.
int GameManager::PickLevel() {
    int stored = StoredInt(SavedKeys::SelectedLevel);
    int index = IndexInList(SavedKeys::LevelIndexInScene(stored), Levels.size(), "Levels", "\"SelectedLevel\"");
    if (index < 0) return index;
    // A stored number that no entry of this list can have (below 0, or above the last entry's
    // number in the in-place walk) is replaced by the number of the level played, so the
    // next-level action and the goal count on from a real level instead of from far away.
    int highest = SavedKeys::LevelNumberInScene(int(Levels.size()) - 1, true);
    if (stored < 0 || stored > highest)
        if (SettingsStore* store = world().service<SettingsStore>())
            store->SetInt(SavedKeys::SelectedLevel, SavedKeys::LevelNumberInScene(index, isMayanLevel));
    return index;
}

// GameUI::Mixer reaches the sfxGroup through this static reference.
void GameManager::Awake() { manager = this; }

// The character index is read first, since CreateCharacter needs sc. With debugChar set, the sc
// from the scene is kept and the saved choice is ignored.
void GameManager::Start() {
    if (!debugChar) sc = StoredInt(SavedKeys::SelectedChar);
    int index = PickLevel();
    if (index < 0) return ReportMissing(*this, "Levels", "there is no level to play");
    sl = index;

    // camPos and camRot run parallel to Levels: entry sl of each belongs to level sl. Both sizes
    // are checked, because either list may be shorter than Levels. A failure here leaves the
    // camera where it is and the level still starts.
    if (!isMayanLevel) {
        if (!firstCam)
            ReportMissing(*this, "firstCam", "the first camera is not placed");
        else if (size_t(sl) >= camPos.size() || size_t(sl) >= camRot.size())
            ReportMisconfigured(
                *this, "camPos and camRot have no entry " + std::to_string(sl) + "; the first camera is not placed");
        else {
            firstCam->SetPosition(camPos[sl]);
            firstCam->SetEulerAngles(camRot[sl]);
        }
    }

    // CreateCharacter reads activeLevel->spawnPoint without a check, so nothing further may run
    // when no level could be shown.
    if (!ShowLevel(sl)) return;

    // This kind of scene keeps one level for its whole life. The unused ones are destroyed before
    // the lists are cleared, as the lists are what the loop walks; from then on activeLevel alone
    // leads to the level in play.
    if (isMayanLevel) {
        for (size_t i = 0; i < Levels.size(); ++i)
            if (int(i) != sl && Levels[i]) world().Destroy(*Levels[i]);
        Levels.clear();
        PrototypeLevels.clear();
        CreateCharacter();
        StartRoutine(StartAfter());
        // Multi-touch is switched on at once here, whereas the other branch gets it at the end of
        // StartAfter. The main menu switches it off in MenuManager::Start.
        SetMultiTouch(true);
    } else if (!activeChar) {
        // If activeChar is already set, neither a character is created nor the start sequence run.
        CreateCharacter();
        StartRoutine(StartAfter());
    }
}

// The index must lie within Levels, as one from PickLevel does. activeLevel is assigned before the
// check, so after a false result it is empty and no longer refers to the previous level.
bool GameManager::ShowLevel(int index) {
    activeLevel = Levels[index];
    if (!activeLevel) {
        ReportMissing(*this, "Levels[" + std::to_string(index) + "]", "there is no level to play");
        return false;
    }
    activeLevel->object().SetActive(true);
    return true;
}

// Needs a shown level, because the spawn point comes from activeLevel. sc is replaced by the
// fitted index, but the saved choice is not rewritten. Each early return leaves activeChar as it
// was; StartAfter copes with that.
void GameManager::CreateCharacter() {
    int index = IndexInList(sc, Chars.size(), "Chars", debugChar ? "the scene's sc" : "\"SelectedChar\"");
    if (index < 0) return ReportMissing(*this, "Chars", "no character is created");
    sc = index;
    Transform* spawn = activeLevel->spawnPoint.Get();
    if (!spawn) return ReportMissing(*this, "activeLevel.spawnPoint", "no character is created");
    const std::string entry = "Chars[" + std::to_string(sc) + "]";
    if (!Chars[sc]) return ReportMissing(*this, entry, "no character is created");
    Object* character = world().Instantiate(Chars[sc], spawn->position(), spawn->rotation());
    // The template's own errors are reported where they are; this names the level left without its character.
    if (!character)
        return ReportMisconfigured(*this,
                                   entry + " (" + Chars[sc].path() + ") cannot be placed; no character is created");
    // Recorded before the camera checks, so a character without a CameraTarget, or a scene without
    // a CameraManager, still gets its character shown later.
    activeChar = character;
    Transform* target = CameraTargetOf(*character);
    if (!target)
        ReportMisconfigured(
            *this, "the character " + Chars[sc].path() + " has no CameraTarget; the camera does not follow it");
    else if (!CameraManager::manager)
        ReportMissing(*this, "CameraManager.manager", "the camera does not follow the character");
    else
        CameraManager::manager->SetTarget(target);
    character->transform().SetParent(nullptr, true);
    character->SetActive(false);  // invisible and inert until the start sequence shows it
}

// Runs the opening in three waits: after kCameraDelay the gameplay camera and its sound start,
// after kShowDelay the character and the controls appear, and after kHandOverDelay the camera
// begins to follow. A missing piece is reported and its step skipped, so the later steps still
// run.
Routine GameManager::StartAfter() {
    // The loading screen holds the time scale at 0 until it closes.
    while (world().time().timeScale() == 0) co_await NextFrame();
    co_await Seconds(kCameraDelay);

    if (CameraManager::manager)
        CameraManager::manager->CameraEnable();
    else
        ReportMissing(*this, "CameraManager.manager", "the gameplay camera is not switched on");
    if (cameraSound)
        cameraSound->Play();
    else
        ReportMissing(*this, "cameraSound", "the camera sound is not played");
    co_await Seconds(kShowDelay);

    // Checked because Start launches this routine even when CreateCharacter gave up without a
    // character.
    if (activeChar) {
        Transform& c = activeChar->transform();
        if (startParticle)
            world().Instantiate(startParticle, c.position(), c.rotation());
        else
            ReportMissing(*this, "startParticle", "the character appears without its effect");
        activeChar->SetActive(true);
    } else {
        ReportMissing(*this, "activeChar", "there is no character to show");
    }
    ShowPlayControls();
    co_await Seconds(kHandOverDelay);

    // Looked up again rather than carried over from CreateCharacter, since activeChar may be empty
    // or may have changed during the waits.
    Transform* target = activeChar ? CameraTargetOf(*activeChar) : nullptr;
    if (!firtGameCamera)
        ReportMissing(*this, "firtGameCamera", "the gameplay camera does not follow the character");
    else if (target)
        firtGameCamera->follow = target;
    SetMultiTouch(true);
}

// Changes the level without loading a scene. The existing character stays and the start sequence
// is not repeated, so the controls are shown directly at the end.
void GameManager::Setup() {
    SetMultiTouch(true);
    int index = PickLevel();
    if (index < 0) return ReportMissing(*this, "Levels", "the level cannot change in place");
    sl = index;
    // The old level is hidden before the new one is shown. When both are the same entry, as in a
    // replay, the opposite order would leave the level switched off. Because PickLevel comes
    // first, a failed pick leaves the old level visible.
    if (activeLevel) activeLevel->object().SetActive(false);
    ShowLevel(sl);
    if (!CameraTarget::target)
        ReportMissing(*this, "CameraTarget.target", "it is not put back on the character");
    else if (!activeChar)
        ReportMissing(*this, "activeChar", "there is no character to put the CameraTarget on");
    else {
        // The target is attached to the character first, so that its own Setup runs with the
        // character as its parent.
        CameraTarget::target->transform().SetParent(&activeChar->transform(), true);
        CameraTarget::target->Setup();
    }
    ShowPlayControls();
}

// Shared by StartAfter and Setup. It switches on the touch controls, the HUD objects that
// GameUI::Awake hid, and the mini map; each of the three is handled independently, so one missing
// part does not hold back the others.
void GameManager::ShowPlayControls() {
    if (ControlSetup::setup)
        ControlSetup::setup->ActiveControls();
    else
        ReportMissing(*this, "ControlSetup.setup", "the touch controls are not shown");
    if (GameUI::ui) {
        for (const Ref<Object>& o : GameUI::ui->ClosedObjs)
            if (o) o->SetActive(true);
    } else {
        ReportMissing(*this, "GameUI.ui", "the in-level HUD is not shown");
    }
    if (MiniMapObj::miniMap)
        MiniMapObj::miniMap->object().SetActive(true);
    else
        ReportMissing(*this, "MiniMapObj.miniMap", "the mini map is not shown");
}

// Does nothing, and reports nothing, in a world without an InputState.
void GameManager::SetMultiTouch(bool on) {
    if (InputState* input = world().service<InputState>()) input->SetMultiTouchEnabled(on);
}

}  // namespace kw
