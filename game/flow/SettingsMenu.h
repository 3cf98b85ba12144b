#pragma once
// The two sound switches of the settings page. On its first start in a fresh install it turns both
// switches on; it then shows each switch's state and sets the mixer from it. A switch counts as off
// only when it holds -1.
#include "engine/audio/AudioMixer.h"
#include "engine/core/Reflect.h"

namespace kw {

class SettingsMenu : public Behaviour {
public:
    KW_COMPONENT(SettingsMenu, Behaviour)
    static void Reflect(TypeBuilder<SettingsMenu>& t);

    Asset<AudioMixer> audioMixer;  // the mixer of the level's sound-effects group
    Ref<Object> sOn, sOff;         // the effects switch's on and off looks
    Ref<Object> mOn, mOff;         // the music switch's on and off looks

    void Start() override;

    void OnSFX();
    void OffSFX();
    void OnMusic();
    void OffMusic();

private:
    static void ShowSwitch(Object* on, Object* off, bool isOn);
    void SetLevel(const char* parameter, float decibels) const;
};

}  // namespace kw
