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

// How an image fills its rectangle:
// - Simple: the whole picture stretched over the rectangle (or, with preserveAspect, the largest
//   rectangle of the picture's aspect ratio inside it, placed by the pivot).
// - Sliced: nine-slice. `border` (left, bottom, right, top, in picture pixels, one canvas unit per
//   pixel) marks the corners, which keep their size; the edges stretch along one axis and the
//   centre along both. Borders wider than the rectangle shrink in proportion.
// - Filled: like Simple, but only fillAmount of it, from the left.
// The kinds of content file that images and texts name (FieldInfo::fileKind): the renderer reads
// them when first drawn, and `keyway --check` reads each one a scene names.
inline constexpr const char* kPictureFile = "picture";
inline constexpr const char* kFontFile = "font";

enum class ImageType { Simple, Sliced, Filled };
KW_ENUM_NAMES(ImageType, "Simple", "Sliced", "Filled")

class Image : public Graphic {
public:
    KW_COMPONENT(Image, Graphic)
    static void Reflect(TypeBuilder<Image>& t);

    // Content path of a PNG picture, or "rendertexture:NAME" for the render texture a camera draws
    // into (see Camera::targetTexture); empty draws a plain rectangle of the colour.
    std::string sprite;
    ImageType imageType = ImageType::Simple;
    bool preserveAspect = false;  // Simple and Filled
    float fillAmount = 1;         // Filled: the fraction of the rectangle drawn, from the left
    vec4 border{0, 0, 0, 0};      // Sliced: left, bottom, right, top
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
KW_ENUM_NAMES(TextAnchor, "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
              "LowerLeft", "LowerCenter", "LowerRight")

class Text : public Graphic {
public:
    KW_COMPONENT(Text, Graphic)
    static void Reflect(TypeBuilder<Text>& t);

    std::string text;
    std::string font = "builtin:sans";  // content path of a font file, or the built-in face
    int fontSize = 14;                  // canvas units: the height of the face's em square
    TextAnchor alignment = TextAnchor::UpperLeft;
    // Lines longer than the rectangle's width break at spaces ("\n" always breaks); a word wider
    // than the rectangle stays whole and overflows.
    bool wordWrap = true;
};

}  // namespace kw
