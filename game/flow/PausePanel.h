#pragma once
// The pause panel: two curtain walls that slide in over a fading background while the pause menu
// grows, and a settings page that slides down from above. Every motion uses the real frame time,
// so the panel runs while the game stands at time scale 0. Closing lets the game run again once the
// left wall is 700 units out, before the walls have come to rest.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kw {

class PausePanel : public Behaviour {
public:
    KW_COMPONENT(PausePanel, Behaviour)
    static void Reflect(TypeBuilder<PausePanel>& t);

    static constexpr float kWallRest = 741;      // x of each wall at rest (left negative)
    static constexpr float kResumeWallX = -700;  // the game resumes once the left wall is here
    static constexpr float kSnapWallX = -740;    // the walls snap to rest from here
    static constexpr float kPageOffset = 1080;   // how far the pages slide for the settings page

    float animationSpeed = 9;      // rate of every motion, per second
    Ref<Transform> pauseMenu;      // scaled in and out, slid down for the settings page
    Ref<Transform> settingsPanel;  // slid in from above
    Ref<RectTransform> leftWall;
    Ref<RectTransform> rightWall;
    Ref<AudioSource> wallOpenSound;   // played when the panel opens
    Ref<AudioSource> wallCloseSound;  // played when the panel closes
    Ref<Image> bgImage;               // background, faded in and out
    Color bgColor;                    // the background's colour; its alpha is animated
    bool openSettingsPanel = false;   // the settings page is shown
    bool pausePanelOpen = false;      // the panel is open
    bool gamepause = false;           // this panel paused the game and has not resumed it yet

    void Start() override;
    void Update() override;

    // Opens or closes the panel.
    void PausePanelActive(bool b);
    // Shows or hides the settings page.
    void SettingsMenu(bool b);

private:
    void Open(float f);
    void Close(float f);
    void SetBackgroundAlpha(float alpha);
};

}  // namespace kw
