#pragma once
// The root of a UI tree. A screen-space canvas covers the screen: it places its own transform so
// that one canvas unit below it is `scale()` screen pixels, with the canvas centred on the screen,
// and its RectTransform (if it has one) gets the canvas size. World positions of elements below a
// screen-space canvas are therefore screen pixels. A world-space canvas is placed by its transform
// like any object, and its RectTransform's size delta is its size in world units.
//
// Scaling of a screen-space canvas:
// - ConstantPixelSize: scale = scaleFactor.
// - ScaleWithScreenSize (the default): the screen is compared with referenceResolution (1920x1080)
//   and scale = 2 ^ lerp(log2(width ratio), log2(height ratio), matchWidthOrHeight). Match 0 fits
//   the reference width, 1 the reference height, and 0.5 (the default) blends them geometrically,
//   so a screen twice as wide and half as tall keeps scale 1. A screen of the reference's aspect
//   ratio gets the same scale for every match: 1280x720 gives 2/3, so a layout made for 1920x1080
//   shows the same at any 16:9 size.
// The screen size is the input state's (InputState::screenSize); without one, 1920x1080.
// A screen-space canvas belongs at a scene root: it writes its transform's local values.
// Set renderMode before the canvas is first enabled (a scene file does): enabling a screen-space
// canvas fits its transform and RectTransform to the screen at once.
//
// Canvases are drawn and hit in sortingOrder (higher in front; equal orders in scene order), all
// world-space canvases behind all screen-space ones. A canvas below another canvas is part of the
// outer one and has no order of its own.
#include "engine/core/Reflect.h"
#include "engine/ui/RectTransform.h"

namespace kw {

enum class CanvasRenderMode { ScreenSpaceOverlay, WorldSpace };
KW_ENUM_NAMES(CanvasRenderMode, "ScreenSpaceOverlay", "WorldSpace")

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };
KW_ENUM_NAMES(CanvasScaleMode, "ConstantPixelSize", "ScaleWithScreenSize")

class Canvas : public Behaviour {
public:
    KW_COMPONENT(Canvas, Behaviour)
    static void Reflect(TypeBuilder<Canvas>& t);

    static constexpr vec2 kReferenceResolution{1920, 1080};

    CanvasRenderMode renderMode = CanvasRenderMode::ScreenSpaceOverlay;
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    vec2 referenceResolution = kReferenceResolution;
    float matchWidthOrHeight = 0.5f;
    float scaleFactor = 1;  // ConstantPixelSize only

    bool isScreenSpace() const { return renderMode == CanvasRenderMode::ScreenSpaceOverlay; }
    // Screen pixels per canvas unit (screen-space), from the current screen size.
    float scale() const;
    // The canvas size in canvas units: the screen over the scale, or a world-space canvas's own size.
    vec2 size() const;
    // The canvas's rectangle in its local units, centred on its origin.
    Rect rect() const;
    // The screen size this canvas fits (pixels).
    vec2 screenSize() const;
    // No canvas above this one.
    bool isRootCanvas() const;

    // Places a screen-space canvas's transform and RectTransform for the current screen; writes
    // only what changed, so a still screen leaves the transforms untouched.
    void Drive();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
};

}  // namespace kw
