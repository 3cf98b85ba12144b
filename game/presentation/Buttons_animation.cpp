/*
 * Turns pointer events on a menu button into a sprite swap, an animator state and a sound. Each
 * handler swaps the sprite first, so the picture follows the pointer even when the animation step
 * is skipped. Entering and leaving both ask Running before they start a state; that answer is read
 * from the animator at each event, so no hover flag is kept here.
 */
#include "game/presentation/Buttons_animation.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"

namespace kw {

void Buttons_animation::Reflect(TypeBuilder<Buttons_animation>& t) {
    t.FileField("normal", &Buttons_animation::normal, kPictureFile)
        .FileField("hover", &Buttons_animation::hover, kPictureFile)
        .Field("sourceImg", &Buttons_animation::sourceImg)
        .Field("thisAnimator", &Buttons_animation::thisAnimator)
        .Field("idleAnimation", &Buttons_animation::idleAnimation)
        .Field("hoverAnimation", &Buttons_animation::hoverAnimation)
        .Field("audioSource", &Buttons_animation::audioSource)
        .Field("hoverSound", &Buttons_animation::hoverSound)
        .Field("popSound", &Buttons_animation::popSound)
        .Field("animLayer", &Buttons_animation::animLayer);
}

bool Buttons_animation::isPlaying(const Animator& anim, std::string_view stateName) const {
    AnimatorStateInfo state = anim.GetCurrentStateInfo(animLayer);
    // normalizedTime counts passes of the state: 0.4 is inside the first pass and 1.2 inside the
    // second, so a looping state stops counting as playing after one pass.
    return state.IsName(stateName) && state.normalizedTime < 1;
}

void Buttons_animation::OnPointerEnter(const PointerEvent&) {
    Show(hover);
    Animator* anim = thisAnimator.Get();
    if (!anim)
        ReportMissing(*this, "thisAnimator", "no animation is played");
    else if (Running(*anim))
        return;
    else
        anim->Play(hoverAnimation, animLayer);
    Sound(hoverSound);
}

void Buttons_animation::OnPointerExit(const PointerEvent&) {
    Show(normal);
    Animator* anim = thisAnimator.Get();
    // Leaving while the hover state is at 0.5 changes only the sprite; once it has reached 1, idle
    // is started.
    if (!anim)
        ReportMissing(*this, "thisAnimator", "no animation is played");
    else if (!Running(*anim))
        anim->Play(idleAnimation, animLayer);
}

void Buttons_animation::OnPointerClick(const PointerEvent&) {
    Show(normal);
    Sound(popSound);
}

void Buttons_animation::Show(const std::string& sprite) {
    if (Image* image = sourceImg.Get())
        image->sprite = sprite;
    else
        ReportMissing(*this, "sourceImg", "the sprite is not swapped");
}

bool Buttons_animation::Running(const Animator& anim) const {
    return isPlaying(anim, hoverAnimation) || isPlaying(anim, idleAnimation);
}

void Buttons_animation::Sound(const Asset<AudioClip>& clip) {
    AudioSource* source = audioSource.Get();
    if (!source) return ReportMissing(*this, "audioSource", "no sound is played");
    // A clip asked for while the source is busy is dropped, not queued: a click during the hover
    // sound gives no pop.
    if (!source->isPlaying()) source->PlayOneShot(clip);
}

}  // namespace kw
