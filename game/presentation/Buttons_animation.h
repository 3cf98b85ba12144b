#pragma once
// Feedback of a menu button: on hover it shows the hover sprite, plays the hover state and its
// sound; on leave the normal sprite and the idle state; on click the normal sprite and the pop
// sound. A hover or idle state still in its first pass is left to finish, and then the hover is
// silent. Without an animator the sprite and the sound still follow the pointer. Sounds are played only on a silent source, so they never cut each other off.
#include <string>
#include <string_view>

#include "engine/animation/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace kw {

class Buttons_animation : public Behaviour {
public:
    KW_COMPONENT(Buttons_animation, Behaviour)

    std::string normal;  // sprite shown normally and after a click
    std::string hover;   // sprite shown while the pointer is over the button
    Ref<Image> sourceImg;
    Ref<Animator> thisAnimator;
    std::string idleAnimation;
    std::string hoverAnimation;
    Ref<AudioSource> audioSource;
    Asset<AudioClip> hoverSound;
    Asset<AudioClip> popSound;
    int animLayer = 0;

    // The current state of layer animLayer of anim is stateName and has not finished its first pass.
    bool isPlaying(const Animator& anim, std::string_view stateName) const;

    void OnPointerEnter(const PointerEvent& event) override;
    void OnPointerExit(const PointerEvent& event) override;
    void OnPointerClick(const PointerEvent& event) override;

    static void Reflect(TypeBuilder<Buttons_animation>& t);

private:
    void Show(const std::string& sprite);
    // The hover or the idle state is in its first pass.
    bool Running(const Animator& anim) const;
    void Sound(const Asset<AudioClip>& clip);
};

}  // namespace kw
