/*
 * Sizes the canvas once, in Awake: the screen's pixel size goes through AspectRatio, and the
 * reduced pair becomes the rect's size. Without a screen it reports that and leaves the canvas
 * alone.
 */
#include "game/presentation/WorldCanvasScaler.h"

#include <cstdint>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "game/presentation/ScreenFitting.h"

namespace kw {

void WorldCanvasScaler::Reflect(TypeBuilder<WorldCanvasScaler>& t) {
    t.Field("rectTransform", &WorldCanvasScaler::rectTransform).Field("size", &WorldCanvasScaler::size);
}

void WorldCanvasScaler::Awake() {
    rectTransform = object().GetComponent<RectTransform>();
    glm::ivec2 screen;
    if (!ScreenPixels(*this, screen)) return ReportMisconfigured(*this, "there is no screen to fit");
    LogInfo(std::to_string(screen.x) + ":" + std::to_string(screen.y));
    size = AspectRatio(screen.x, screen.y);
    if (RectTransform* rect = rectTransform.Get())
        SetRectSize(*rect, size);
    else
        ReportMissing(*this, "rectTransform", "the canvas keeps its size");
}

vec2 WorldCanvasScaler::AspectRatio(int a, int b) {
    // In 64 bits, so that no pair of ints overflows on the way (the lowest int by -1).
    int64_t g = a, r = b;
    // Euclid's algorithm: 1920 and 1080 give the remainders 840, 240, 120 and 0, which leaves g =
    // 120 and so 16 by 9.
    while (r != 0) {
        const int64_t next = g % r;
        g = r;
        r = next;
    }
    // g is 0 only when both inputs are 0, which ScreenPixels can deliver for a broken size;
    // returning here avoids a division by zero.
    if (g == 0) {
        ReportMisconfigured(*this, "the aspect ratio of 0:0 has no divisor; the size is 0 by 0");
        return {0, 0};
    }
    const int64_t w = a / g, h = b / g;
    LogInfo(std::to_string(w) + ":" + std::to_string(h));
    return {float(w), float(h)};
}

}  // namespace kw
