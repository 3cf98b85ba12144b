/*
 * Drives the main menu: choosing a character, choosing a level and sliding between two pages.
 * Start restores the saved character, unlocks level buttons and records the resting positions.
 * After that the page actions change nothing but targets, and Update eases the camera and the
 * pages towards them. Choices are written to the settings store as they are made, which is how the
 * level scene learns of them.
 */
#include "game/flow/MenuManager.h"

#include <string>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/ui/Navigation.h"
#include "game/common/SavedKeys.h"
#include "game/controls/UIButton.h"
#include "game/flow/FlowServices.h"
#include "platform/Adverts.h"
#include "platform/SettingsStore.h"
#include "platform/ShineEffect.h"
#include "platform/UrlOpener.h"

namespace kw {

void MenuManager::Reflect(TypeBuilder<MenuManager>& t) {
    t.Field("instantiateChar", &MenuManager::instantiateChar)
        .Field("charSpawnPoint", &MenuManager::charSpawnPoint)
        .Field("chars", &MenuManager::chars)
        .Field("SC", &MenuManager::SC)
        .Field("menuCamera", &MenuManager::menuCamera)
        .Field("ButtonsPanel", &MenuManager::ButtonsPanel)
        .Field("levelButtons", &MenuManager::levelButtons)
        .Field("Canvas", &MenuManager::Canvas)
        .Field("Menus", &MenuManager::Menus)
        .Field("MenuPosStatic", &MenuManager::MenuPosStatic)
        .Field("MenuPossDyn", &MenuManager::MenuPossDyn)
        .Field("cameraPos", &MenuManager::cameraPos)
        .Field("startParticle", &MenuManager::startParticle)
        .Field("startParticlePos", &MenuManager::startParticlePos)
        .Field("selectedlevel", &MenuManager::selectedlevel)
        .Field("menuCameraPoss", &MenuManager::menuCameraPoss)
        .Field("menuCameraPos", &MenuManager::menuCameraPos)
        .Field("currentMenu", &MenuManager::currentMenu)
        .Field("backButton", &MenuManager::backButton)
        .Field("nextButton", &MenuManager::nextButton)
        .Field("CameraSpeed", &MenuManager::CameraSpeed)
        .Field("moreGamesUrl", &MenuManager::moreGamesUrl)
        .Method("SelectLevel", &MenuManager::SelectLevel)
        .Method("NextChar", &MenuManager::NextChar)
        .Method("PrevChar", &MenuManager::PrevChar)
        .Method("NextMenu", &MenuManager::NextMenu)
        .Method("BackMenu", &MenuManager::BackMenu)
        .Method("MoreGames", &MenuManager::MoreGames)
        .Method("LoadLevel", &MenuManager::LoadLevel)
        .Method("setBoolBack", &MenuManager::setBoolBack)
        .Method("setBoolNext", &MenuManager::setBoolNext);
}

namespace {
constexpr int kPageCount = 2;  // the pages that slide: entries 0 and 1 of Menus
}

void MenuManager::Awake() { manager = this; }

// The saved character index must be in SC before ShowChar fits it to the list and creates the
// model.
void MenuManager::Start() {
    if (auto* input = world().service<InputState>()) input->SetMultiTouchEnabled(false);
    world().time().SetTargetFrameRate(60);

    SettingsStore& store = Settings(*this);
    SC = store.GetInt(SavedKeys::SelectedChar);
    ShowChar();

    // Only x is tracked, since Update moves the camera sideways and keeps its y and z.
    cameraPos = menuCamera->transform().localPosition().x;
    UnlockLevelButtons();

    // The cast turns a negative currentMenu into a huge number, so this one comparison rejects
    // both ends of the range.
    if (size_t(currentMenu) < menuCameraPoss.size())
        menuCameraPos = menuCameraPoss[currentMenu];
    else
        ReportMisconfigured(*this, "menuCameraPoss has no entry " + std::to_string(currentMenu));

    if (Menus.size() < kPageCount) ReportMisconfigured(*this, "Menus needs the two sliding pages");
    // Sized here whatever the scene supplied, because Update and the page actions index both lists
    // directly. MenuPosStatic holds the targets and MenuPossDyn the positions shown now; starting
    // them equal means nothing slides when the menu opens.
    MenuPosStatic.resize(kPageCount);
    MenuPossDyn.resize(kPageCount);
    if (!Menus.empty() && Menus[0]) MenuPosStatic[0] = MenuPossDyn[0] = Menus[0]->localPosition().x;
    // The second page waits one canvas width to the right, for example at x = 1920 on a canvas
    // 1920 wide.
    MenuPosStatic[1] = MenuPossDyn[1] = Canvas->sizeDelta().x;

    // Requested ahead of need: ShowInterstitialIfReady shows an advert only if it is ready at that
    // moment.
    if (Adverts* adverts = Adverts::Of(world())) {
        adverts->LoadRewarded();
        adverts->LoadInterstitial();
    }
}

// A button's position in the search result serves as its level index, so the order of the buttons
// under ButtonsPanel matters. With opened = 2, buttons 0 to 2 can be pressed, button 2 shines, and
// those from 3 on show their lock. If opened is past the last button, all are open and none
// shines.
void MenuManager::UnlockLevelButtons() {
    std::vector<UIButton*> found;
    ButtonsPanel->GetComponentsInChildren<UIButton>(found, true);
    levelButtons.assign(found.begin(), found.end());
    int opened = SavedKeys::OpenedLevelFromStore(Settings(*this).GetInt(SavedKeys::OpenedLevel));
    for (int k = 0; k < int(found.size()); ++k) {
        found[k]->SetInteractable(k <= opened);
        ShowLock(*found[k], k > opened);
        if (k == opened) PlayShine(*found[k]);
    }
}

// A button without a lock child is simply left as it is.
void MenuManager::ShowLock(UIButton& button, bool locked) {
    if (Transform* lock = button.transform().Find(kLockChild)) lock->object().SetActive(locked);
}

void MenuManager::PlayShine(UIButton& button) {
    if (ShineEffect* shine = button.object().GetComponentInChildren<ShineEffect>(true))
        shine->Play();
    else
        ReportMisconfigured(button, "the newest unlocked level button has no ShineEffect to play");
}

void MenuManager::ShowChar() {
    // A stored index beyond the list shows the last model, as the level manager plays the last
    // character template for it.
    int index = SavedKeys::StoredIndexInList(SC, int(chars.size()));
    if (index < 0) return ReportMissing(*this, "chars", "no display model is shown");
    if (index != SC)
        LogWarning(DisplayName() + ": \"SelectedChar\" " + std::to_string(SC) + " is not in chars; showing " +
                   std::to_string(index));
    // The fitted index is kept so that NextChar and PrevChar count on from a model that exists.
    // The store keeps its old value until the player changes the character.
    SC = index;
    instantiateChar = world().Instantiate(chars[SC], charSpawnPoint.Get());
}

// Each frame closes the fraction f of the remaining gap, so movement is fast at first and slows
// near the target. With a frame of 0.02 s and a CameraSpeed of 5, f is 0.1, or a tenth of what is
// left.
void MenuManager::Update() {
    if (const Navigation* navigation = Navigation::Of(world()); navigation && navigation->backPressed()) BackMenu();
    float f = world().time().deltaTime() * CameraSpeed;
    cameraPos = Lerp(cameraPos, menuCameraPos, f);
    Transform& cam = menuCamera->transform();
    vec3 p = cam.localPosition();
    cam.SetLocalPosition(vec3{cameraPos, p.y, p.z});
    // Bounded by Menus as well, because Start merely reports a list that is too short.
    for (int k = 0; k < kPageCount && k < int(Menus.size()); ++k) {
        MenuPossDyn[k] = Lerp(MenuPossDyn[k], MenuPosStatic[k], f);
        Transform& page = *Menus[k];
        page.SetLocalPosition(vec3{MenuPossDyn[k], page.localPosition().y, 0});
    }
}

// The number goes to two places: selectedlevel tells LoadLevel which scene to request, and the
// stored value tells GameManager::PickLevel which level to show there. The animation and sound are
// optional and play during the delay before loading.
void MenuManager::SelectLevel(int i) {
    selectedlevel = i;
    Settings(*this).SetInt(SavedKeys::SelectedLevel, i);
    if (Object* model = instantiateChar.Get()) {
        if (auto* animator = model->GetComponentInChildren<Animator>(true)) animator->SetTrigger("Selected");
        if (auto* sound = model->GetComponentInChildren<AudioSource>(true)) sound->Play();
    }
    // Each press schedules its own load; the first to fire reads the level pressed last.
    Invoke("LoadLevel", kLevelStartDelay);
}

void MenuManager::LoadLevel() {
    // The level pressed last starts; loads still scheduled by earlier presses are dropped, so only
    // one load starts also in a run without the loader (which drops them by itself).
    CancelInvoke("LoadLevel");
    // Levels are split over two scenes: numbers from kSecondSetFirstLevel upwards, that number
    // included, use build index 3, and lower ones use 2.
    RequestScene(world(), selectedlevel >= SavedKeys::kSecondSetFirstLevel ? 3 : 2);
}

// Wraps past the end: with three models, 2 is followed by 0.
void MenuManager::NextChar() {
    if (chars.empty()) return;
    SC = SC + 1 >= int(chars.size()) ? 0 : SC + 1;
    ChangeChar();
}

// Wraps the other way: with three models, 0 is followed by 2.
void MenuManager::PrevChar() {
    if (chars.empty()) return;
    SC = SC == 0 ? int(chars.size()) - 1 : SC - 1;
    ChangeChar();
}

// SC must already be a valid index into chars, which the wrapping in both callers ensures. The old
// model is destroyed before its reference is overwritten, as nothing else here could reach it
// afterwards.
void MenuManager::ChangeChar() {
    Settings(*this).SetInt(SavedKeys::SelectedChar, SC);
    if (instantiateChar) world().Destroy(*instantiateChar);
    world().Instantiate(startParticle, startParticlePos.Get());
    instantiateChar = world().Instantiate(chars[SC], charSpawnPoint.Get());
}

// nextButton acts as a lock: it is cleared here and set again by ButtonEnable after kPageLock, so
// quick repeated presses count once.
void MenuManager::NextMenu() {
    if (!nextButton || currentMenu + 1 >= int(menuCameraPoss.size())) return;  // already on the last page
    nextButton = false;
    currentMenu += 1;
    menuCameraPos = menuCameraPoss[currentMenu];
    // Sets targets only; Update does the sliding. On a canvas 1920 wide, page 0 heads for -1920
    // and page 1 for 0.
    MenuPosStatic[0] = -Canvas->sizeDelta().x;
    MenuPosStatic[1] = 0;
    StartRoutine(ButtonEnable(&MenuManager::setBoolNext, kPageLock));
}

// Reached from the button and from the back action in Update, so the first page needs its check
// here. The lock is separate from nextButton, which leaves the opposite direction available at
// once.
void MenuManager::BackMenu() {
    if (!backButton || currentMenu <= 0) return;
    currentMenu -= 1;
    if (size_t(currentMenu) < menuCameraPoss.size()) menuCameraPos = menuCameraPoss[currentMenu];
    MenuPosStatic[0] = 0;
    MenuPosStatic[1] = Canvas->sizeDelta().x;
    backButton = false;
    StartRoutine(ButtonEnable(&MenuManager::setBoolBack, kPageLock));
}

void MenuManager::MoreGames() { OpenUrl(moreGamesUrl); }

void MenuManager::setBoolBack(bool b) { backButton = b; }
void MenuManager::setBoolNext(bool b) { nextButton = b; }

// Takes the setter as a member pointer so that one routine can release either page lock.
Routine MenuManager::ButtonEnable(void (MenuManager::*b)(bool), float time) {
    co_await Seconds(time);
    (this->*b)(true);
}

}  // namespace kw
