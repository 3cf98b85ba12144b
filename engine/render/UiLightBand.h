#pragma once
// A band of light that the canvas renderer draws over the Image on the same object: a diagonal
// strip, brightest along its centre line and fading to nothing at its edges, clipped to the
// picture the image draws (it lights only where the sprite is opaque; a plain image is lit all
// over). Its strength is multiplied by the image's shown alpha. Components that animate
// such a band derive from this and report the band of the moment; the renderer asks when it builds
// the frame's canvas vertices.
//
// The band runs from the lower-left corner of the image's drawn rectangle toward the upper-right one:
// a point at fractions (u, v) of the rectangle lies at sweep position (u + v) / 2, so 0 is the
// lower-left corner, 1 the upper-right corner, and lines of equal position run at 45 degrees in a
// square rectangle.
#include "engine/core/Reflect.h"

namespace kw {

struct LightBand {
    float center = 0;  // sweep position of the brightest line
    float width = 0;   // full width in sweep units (the band covers center +- width / 2)
    Color color;       // colour at the centre line; alpha is its strength
};

class UiLightBand : public Behaviour {
public:
    KW_COMPONENT(UiLightBand, Behaviour)

    // The band to draw now; false when none shows.
    virtual bool CurrentBand(LightBand& band) const = 0;

    // The renderer keeps what it knows of the graphics between frames; adding or removing a band
    // tells it to look again.
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace kw
