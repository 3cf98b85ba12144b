/*
 * Carries out the choices of the end-of-level menus: next level, restart, main menu and a heart
 * for watching a rewarded advert. A repeating check keeps the heart button in step with the
 * advert's readiness. Pressing it merely shows the advert; the heart is granted later, when the
 * completed event reaches the listener added in OnEnable. Scene changes are requested by build
 * index. The level and heart paths read the GameManager and GameUI singletons without a null test,
 * so both must exist by then.
 */
#include "game/flow/DigerKodlar.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "game/character/oyunKontrol.h"
#include "game/common/GameManager.h"
#include "game/common/GameUI.h"
#include "game/common/LevelCompUI.h"
#include "game/common/SavedKeys.h"
#include "game/flow/FlowServices.h"
#include "platform/Adverts.h"
#include "platform/SettingsStore.h"

namespace kw {

void DigerKodlar::Reflect(TypeBuilder<DigerKodlar>& t) {
    t.Field("addHeartButton", &DigerKodlar::addHeartButton)
        .Method("nextlevel", &DigerKodlar::nextlevel)
        .Method("restartLevel", &DigerKodlar::restartLevel)
        .Method("menu", &DigerKodlar::menu)
        .Method("addHeart", &DigerKodlar::addHeart)
        .Method("AdLoadCheck", &DigerKodlar::AdLoadCheck);
}

namespace {

constexpr float kGreyedAlpha = 0.5f;  // the heart button's image while no rewarded advert is ready

// Looks the component up on each call, so it follows whichever character is active. A character
// without one throws here instead of handing back null.
oyunKontrol& CharacterLogic() {
    Object& character = *GameManager::manager->activeChar;
    oyunKontrol* logic = character.GetComponent<oyunKontrol>();
    if (!logic) throw std::runtime_error(character.DisplayName() + " has no oyunKontrol");
    return *logic;
}

void CloseMenu(const Ref<Object>& menu) {
    LevelCompUI* animator = menu->GetComponent<LevelCompUI>();
    if (!animator) throw std::runtime_error(menu->DisplayName() + " has no LevelCompUI");
    animator->open = false;  // the menu deactivates itself on its next frame
}

}  // namespace

void DigerKodlar::OnEnable() {
    Adverts* adverts = Adverts::Of(world());
    if (!adverts) return;
    // The lambdas capture this, so the ids are kept for OnDisable to remove them; a listener left
    // behind would call into a disabled or destroyed component.
    completedListener_ =
        adverts->onRewardedCompleted.AddListener([this](const std::string& network, const std::string& location) {
            RewardedAdCompletedHandler(network, location);
        });
    skippedListener_ =
        adverts->onRewardedSkipped.AddListener([this](const std::string& network, const std::string& location) {
            RewardedAdSkippedHandler(network, location);
        });
}

void DigerKodlar::OnDisable() {
    Adverts* adverts = Adverts::Of(world());
    if (adverts) {
        adverts->onRewardedCompleted.RemoveListener(completedListener_);
        adverts->onRewardedSkipped.RemoveListener(skippedListener_);
    }
    completedListener_ = skippedListener_ = 0;
}

void DigerKodlar::Start() {
    // The repeating call first fires after a full interval, so this direct one sets the button's
    // state at once.
    AdLoadCheck();
    InvokeRepeating("AdLoadCheck", kAdCheckInterval, kAdCheckInterval);
}

void DigerKodlar::AdLoadCheck() {
    Adverts* adverts = Adverts::Of(world());
    bool ready = adverts && adverts->IsRewardedReady();
    Object& button = *addHeartButton;
    if (auto* b = button.GetComponent<Button>())
        b->SetInteractable(ready);
    else
        ReportMisconfigured(*this, button.DisplayName() + " has no Button for the heart advert");
    if (auto* image = button.GetComponent<Image>()) image->color.a = ready ? 1.0f : kGreyedAlpha;
    // Asked again at every check that finds no advert ready, so a failed load is retried one
    // interval later.
    if (!ready && adverts) adverts->LoadRewarded();
}

void DigerKodlar::addHeart() {
    Adverts* adverts = Adverts::Of(world());
    // Readiness is tested again because the button shows the result of the last check, which can
    // be up to an interval old.
    if (adverts && adverts->IsRewardedReady()) adverts->ShowRewarded();
}

void DigerKodlar::RewardedAdCompletedHandler(const std::string&, const std::string&) {
    // Fetched first, so a character without the component throws before the heart is set or the
    // menu closed.
    oyunKontrol& logic = CharacterLogic();
    // Sets the count to one instead of adding to it, so a repeated event grants no second heart.
    logic.toplananKalp = 1;
    CloseMenu(GameUI::ui->levelFailerMenu);
    logic.karakterbasinadon();
}

void DigerKodlar::RewardedAdSkippedHandler(const std::string&, const std::string&) {
    // A skipped advert earns nothing; the level-failed menu stays.
}

void DigerKodlar::nextlevel() {
    SettingsStore& store = Settings(*this);
    int n = store.GetInt(SavedKeys::SelectedLevel) + 1;
    // Stored before any branch: with 4 saved, n is 5, and 5 must be in the store before the scene
    // is reloaded or the level set up in place.
    store.SetInt(SavedKeys::SelectedLevel, n);
    ShowInterstitialIfReady(world());

    if (n < SavedKeys::kSecondSetFirstLevel) {
        ReloadActiveScene();  // the first set: the reloaded scene starts level n
    } else if (GameManager::manager->isMayanLevel) {
        RequestScene(world(), 3);  // the second set: list index n - 18
    } else {
        // Past the end of the first set in scene 2: its list is walked again in place.
        GameManager::manager->Setup();
        CharacterLogic().Setup();
        CloseMenu(GameUI::ui->levelCompMenu);
        StartRoutine(waitAnim());
    }
}

Routine DigerKodlar::waitAnim() {
    // Leaves the closing menu time before it is switched off. The wait is on the scaled clock, so
    // it does not end while the time scale is 0.
    co_await Seconds(kMenuCloseDelay);
    GameUI::ui->levelCompMenu->SetActive(false);
    GameManager::manager->Setup();
}

void DigerKodlar::restartLevel() { ReloadActiveScene(); }

void DigerKodlar::menu() { RequestScene(world(), 1); }

// Requests the active scene's own index; restart and the first set's next level share this, and
// differ in whether the saved level was raised beforehand.
void DigerKodlar::ReloadActiveScene() { RequestScene(world(), ActiveBuildIndex(world())); }

}  // namespace kw
