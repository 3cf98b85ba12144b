#pragma once
// Visible UI elements. A graphic fills its RectTransform's rectangle; with raycastTarget set it also
// catches pointers there (and hides what lies behind it from them). Its shown colour is `color`
// times a tint that selectables (buttons, sliders) fade between their states, so game code setting
// `color` (an image's alpha, say) and a button's state transitions never overwrite each other.
#include <string>

#include "engine/core/Reflect.h"

namespace kw {

class RectTransform;

class Graphic : public Behaviour {
public:
    KW_COMPONENT(Graphic, Behaviour)
    static void Reflect(TypeBuilder<Graphic>& t);

    Color color;
    bool raycastTarget = true;

    // The tint now, part way through a fade if one runs (fades use the real clock, so they run in
    // a paused game too).
    Color tint() const;
    // The tint a running fade ends at.
    Color tintTarget() const { return tintTo_; }
    // Starts a fade from the current tint to `target` over duration seconds (0: at once).
    void CrossFadeTint(Color target, float duration);
    // color x tint
    Color displayedColor() const;

    RectTransform* rectTransform() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    double Now() const;
    Color tintFrom_, tintTo_;
    double fadeStart_ = 0;
    float fadeLength_ = 0;
};

class Image : public Graphic {
public:
    KW_COMPONENT(Image, Graphic)
    static void Reflect(TypeBuilder<Image>& t);

    std::string sprite;  // content path of the picture; empty draws a plain rectangle of the colour
    bool preserveAspect = false;
    float fillAmount = 1;  // the fraction of the rectangle drawn, from the left
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
KW_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")

class Text : public Graphic {
public:
    KW_COMPONENT(Text, Graphic)
    static void Reflect(TypeBuilder<Text>& t);

    std::string text;
    std::string font = "builtin:sans";  // content path of a font file, or the built-in face
    int fontSize = 14;                  // canvas units
    TextAnchor alignment = TextAnchor::UpperLeft;
};

}  // namespace kw
