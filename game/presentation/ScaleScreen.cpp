/*
 * Reads the element's present size, replaces the width with the screen's height and writes it back
 * through SetRectSize.
 */
#include "game/presentation/ScaleScreen.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "game/presentation/ScreenFitting.h"

namespace kw {

void ScaleScreen::Reflect(TypeBuilder<ScaleScreen>& t) {
    t.Field("size", &ScaleScreen::size).Field("rectTransform", &ScaleScreen::rectTransform);
}

void ScaleScreen::Awake() { rectTransform = object().GetComponent<RectTransform>(); }

void ScaleScreen::Update() {
    RectTransform* rect = rectTransform.Get();
    if (!rect) return ReportMissing(*this, "rectTransform", "the width does not follow the screen");
    glm::ivec2 screen;
    if (!ScreenPixels(*this, screen)) return;
    // Read afresh each frame, so a height changed elsewhere is kept: on a 1920 by 1080 screen, 300
    // by 200 becomes 1080 by 200.
    size = rect->rect().size();
    size.x = float(screen.y);
    SetRectSize(*rect, size);
}

}  // namespace kw
