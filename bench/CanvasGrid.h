#pragma once
// The benchmarks' standard canvas: 1 canvas + 12 panels in a 4 x 3 grid covering the 1920x1080
// reference + 24 elements in each panel = 301 elements. Each panel gets an Image (panelColor);
// fill(element, panel, index) gives each element its components.
#include <string>

#include "engine/core/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"

namespace kw::bench {

inline Object& AddCanvasElement(World& world, Object& parent, vec2 position, vec2 size) {
    Object& o = world.CreateObject("Element", &parent.transform());
    auto& rt = o.AddComponent<RectTransform>();
    rt.SetSizeDelta(size);
    rt.SetAnchoredPosition(position);
    return o;
}

// Returns the number of elements made (the canvas included).
template <class Fill>
int BuildCanvasGrid(World& world, Color panelColor, Fill fill) {
    Object& canvas = world.CreateObject("Canvas");
    canvas.AddComponent<RectTransform>();
    canvas.AddComponent<Canvas>();
    int elements = 1;
    for (int p = 0; p < 12; ++p) {
        Object& panel =
            AddCanvasElement(world, canvas, vec2(-720 + (p % 4) * 480, -360 + (p / 4) * 360), vec2(460, 340));
        panel.AddComponent<Image>().color = panelColor;
        ++elements;
        for (int i = 0; i < 24; ++i) {
            fill(AddCanvasElement(world, panel, vec2(-200 + (i % 6) * 80, -135 + (i / 6) * 90), vec2(70, 80)), p, i);
            ++elements;
        }
    }
    return elements;
}

}  // namespace kw::bench
