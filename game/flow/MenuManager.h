#pragma once
// The main menu: the selected character's display model with next and previous buttons, two
// sliding pages with a gliding camera, the level grid unlocked up to the highest level reached
// (the newest one shining), and the start of a level 1.5 s after its button. The menus' back key
// (engine/ui/Navigation.h) slides back to the previous page as BackMenu does.
//
// A locked level button shows its child named "Lock"; the button's own caption hides while it is
// disabled, so the lock carries the level number too.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace kw {

class UIButton;

class MenuManager : public Behaviour {
public:
    KW_COMPONENT(MenuManager, Behaviour)
    static void Reflect(TypeBuilder<MenuManager>& t);

    static constexpr float kLevelStartDelay = 1.5f;         // seconds (scaled) from a level button to the load
    static constexpr float kPageLock = 1;                   // seconds (scaled) a page action stays locked
    static constexpr std::string_view kLockChild = "Lock";  // shown on a locked level button

    static inline Ref<MenuManager> manager;  // the registered instance of the menu scene

    Ref<Object> instantiateChar;              // the display model shown now
    Ref<Transform> charSpawnPoint;            // parent of the display model
    std::vector<Template> chars;              // display-model templates, by character index
    int SC = 0;                               // current character index
    Ref<Object> menuCamera;                   // glides along its local x
    Ref<Object> ButtonsPanel;                 // parent of the level buttons
    std::vector<Ref<UIButton>> levelButtons;  // the level buttons in hierarchy order
    Ref<RectTransform> Canvas;                // its width is the page offset
    std::vector<Ref<Transform>> Menus;        // the two sliding pages
    std::vector<float> MenuPosStatic{0, 0};   // target local x of page 0 and page 1
    std::vector<float> MenuPossDyn{0, 0};     // current local x of page 0 and page 1
    float cameraPos = 0;                      // current local x of the menu camera
    Template startParticle;                   // effect created when the character changes
    Ref<Transform> startParticlePos;          // parent of that effect
    int selectedlevel = 0;                    // the level number last pressed
    std::vector<float> menuCameraPoss;        // camera local x per page index
    float menuCameraPos = 0;                  // target camera local x
    int currentMenu = 0;                      // current page index
    bool backButton = true;                   // the back action is allowed
    bool nextButton = true;                   // the next action is allowed
    float CameraSpeed = 25;                   // rate of the camera and page glides, per second
    std::string moreGamesUrl;                 // the publisher's web page

    void Awake() override;
    void Start() override;
    void Update() override;

    void SelectLevel(int i);
    void NextChar();
    void PrevChar();
    void NextMenu();
    void BackMenu();
    void MoreGames();

    void LoadLevel();
    void setBoolBack(bool b);
    void setBoolNext(bool b);
    // Waits `time` seconds (scaled), then calls `b` with true.
    Routine ButtonEnable(void (MenuManager::*b)(bool), float time);

private:
    void ShowChar();
    void ChangeChar();
    void UnlockLevelButtons();
    static void ShowLock(UIButton& button, bool locked);
    static void PlayShine(UIButton& button);
};

}  // namespace kw
