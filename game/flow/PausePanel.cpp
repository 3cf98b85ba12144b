/*
 * Eases every part of the pause panel toward the pose its flags ask for, one step per frame from
 * Update. PausePanelActive and SettingsMenu only change flags, sounds and the background object;
 * Open and Close do the moving. Since each step starts from the current pose, a panel reopened
 * while it closes turns back from where it stands. The closing motion also ends the pause through
 * GameUI, then switches the background object off.
 */
#include "game/flow/PausePanel.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/GameUI.h"

namespace kw {

void PausePanel::Reflect(TypeBuilder<PausePanel>& t) {
    t.Field("animationSpeed", &PausePanel::animationSpeed)
        .Field("pauseMenu", &PausePanel::pauseMenu)
        .Field("settingsPanel", &PausePanel::settingsPanel)
        .Field("leftWall", &PausePanel::leftWall)
        .Field("rightWall", &PausePanel::rightWall)
        .Field("wallOpenSound", &PausePanel::wallOpenSound)
        .Field("wallCloseSound", &PausePanel::wallCloseSound)
        .Field("bgImage", &PausePanel::bgImage)
        .Field("bgColor", &PausePanel::bgColor)
        .Field("openSettingsPanel", &PausePanel::openSettingsPanel)
        .Field("pausePanelOpen", &PausePanel::pausePanelOpen)
        .Field("gamepause", &PausePanel::gamepause)
        .Method("PausePanelActive", &PausePanel::PausePanelActive)
        .Method("SettingsMenu", &PausePanel::SettingsMenu);
}

namespace {

// Covers the fraction f (clamped to [0, 1]) of the way from a to b.
vec2 Toward(vec2 a, vec2 b, float f) { return glm::mix(a, b, Clamp01(f)); }

}  // namespace

// Keeps the image's own colour but starts the fade from alpha 0, whatever alpha the scene gave it.
void PausePanel::Start() {
    bgColor = bgImage->color;
    bgColor.a = 0;
}

void PausePanel::Update() {
    // Real frame time: the panel moves while the game stands at time scale 0.
    float f = world().time().unscaledDeltaTime() * animationSpeed;
    if (pausePanelOpen)
        Open(f);
    else
        Close(f);

    // The page choice does not depend on pausePanelOpen, so it outlasts a close until SettingsMenu
    // changes it.
    if (openSettingsPanel) {
        pauseMenu->SetLocalPosition(Lerp(pauseMenu->localPosition(), vec3{0, -kPageOffset, 0}, f));
        settingsPanel->SetLocalPosition(Lerp(settingsPanel->localPosition(), vec3{0, 0, 0}, f));
    } else {
        pauseMenu->SetLocalPosition(Lerp(pauseMenu->localPosition(), vec3{0, 0, 0}, f));
        settingsPanel->SetLocalPosition(Lerp(settingsPanel->localPosition(), vec3{0, kPageOffset, 0}, f));
    }
}

void PausePanel::Open(float f) {
    // At 60 frames per second and speed 9, f is 0.15: the menu grows by 0.12 of the remaining way
    // per frame here and shrinks by 0.30 in Close.
    pauseMenu->SetLocalScale(Lerp(pauseMenu->localScale(), vec3{1, 1, 1}, f / 1.25f));
    leftWall->SetAnchoredPosition(Toward(leftWall->anchoredPosition(), vec2{0, 0}, f));
    rightWall->SetAnchoredPosition(Toward(rightWall->anchoredPosition(), vec2{0, 0}, f));
    SetBackgroundAlpha(Lerp(bgColor.a, 1.0f, f));
}

void PausePanel::Close(float f) {
    pauseMenu->SetLocalScale(Lerp(pauseMenu->localScale(), vec3{0, 0, 0}, f * 2));
    leftWall->SetAnchoredPosition(Toward(leftWall->anchoredPosition(), vec2{-kWallRest, 0}, f));
    rightWall->SetAnchoredPosition(Toward(rightWall->anchoredPosition(), vec2{kWallRest, 0}, f));
    SetBackgroundAlpha(Lerp(bgColor.a, 0.0f, f));

    // With f = 0.15 and a start at x 0, the left wall passes -700 on the 18th frame and -740 on
    // the 41st.
    float leftX = leftWall->anchoredPosition().x;
    // The game runs again while the walls still slide; only a pause made by GameUI is undone.
    if (leftX <= kResumeWallX && gamepause && GameUI::ui && GameUI::ui->beforePauseGame) {
        // Close runs on every frame the panel is shut, so the flag is cleared to make one pause
        // end in one GameUnPause.
        gamepause = false;
        GameUI::ui->GameUnPause();
    }
    // A wall that covers a fraction of the remaining way never quite arrives, so the last unit is
    // jumped.
    if (leftX <= kSnapWallX) {
        leftWall->SetAnchoredPosition(vec2{-kWallRest, 0});
        rightWall->SetAnchoredPosition(vec2{kWallRest, 0});
        bgImage->object().SetActive(false);
    }
}

void PausePanel::SetBackgroundAlpha(float alpha) {
    bgColor.a = alpha;
    bgImage->color = bgColor;
}

void PausePanel::PausePanelActive(bool b) {
    pausePanelOpen = b;
    if (b) {
        gamepause = true;
        wallOpenSound->Play();
        // The end of the previous close switched this object off, so it must be on again for the
        // fade to show.
        bgImage->object().SetActive(true);
    } else {
        wallCloseSound->Play();
    }
}

void PausePanel::SettingsMenu(bool b) { openSettingsPanel = b; }

}  // namespace kw
