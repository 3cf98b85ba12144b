#pragma once
// The actions of the level-complete and level-failed menus: next level, play again, main menu, and
// one heart back for a watched rewarded advert. It also keeps the heart button's look in step with
// the rewarded advert's availability, checking every 10 s.
#include <string>

#include "engine/core/Reflect.h"

namespace kw {

class DigerKodlar : public Behaviour {
public:
    KW_COMPONENT(DigerKodlar, Behaviour)
    static void Reflect(TypeBuilder<DigerKodlar>& t);

    static constexpr float kAdCheckInterval = 10;  // seconds (scaled) between advert checks
    static constexpr float kMenuCloseDelay = 1;    // seconds (scaled) before the closed menu goes

    Ref<Object> addHeartButton;  // the heart button: a button whose image shows its state

    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

    void nextlevel();
    void restartLevel();
    void menu();
    void addHeart();
    void AdLoadCheck();

    void RewardedAdCompletedHandler(const std::string& network, const std::string& location);
    void RewardedAdSkippedHandler(const std::string& network, const std::string& location);

    // After an in-place level change: closes the level-complete menu and sets the level up again.
    Routine waitAnim();

private:
    void ReloadActiveScene();
    int completedListener_ = 0;
    int skippedListener_ = 0;
};

}  // namespace kw
