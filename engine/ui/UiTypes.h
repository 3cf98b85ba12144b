#pragma once
// Registers the UI components for scene files: RectTransform, Canvas, Camera, Graphic, Image, Text,
// Selectable, Button and Slider. Vectors (anchors, pivots, sizes) are [x, y], colours [r, g, b, a].
namespace kw {

void RegisterUiTypes();

}  // namespace kw
