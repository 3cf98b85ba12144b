#pragma once
// What the screen-fitting components share: the screen's size in pixels and setting a rect's size.
#include "engine/core/Reflect.h"

namespace kw {

class RectTransform;

// The screen's width and height in whole pixels, from the world's input state; false without one.
bool ScreenPixels(const Component& asking, glm::ivec2& pixels);

// Makes the rect's size `size` whatever its anchors: the anchors' share of the parent stays and
// sizeDelta takes the rest.
void SetRectSize(RectTransform& rect, vec2 size);

}  // namespace kw
