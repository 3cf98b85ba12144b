#pragma once
// Opens and closes one end-of-level menu: while `open` is set the image fades in and the panel
// grows to full size on the real clock (so it animates in a paused game); once `open` is cleared
// the menu object deactivates itself, keeping the alpha and scale it reached.
#include "engine/core/Reflect.h"
#include "engine/ui/Graphic.h"

namespace kw {

class LevelCompUI : public Behaviour {
public:
    KW_COMPONENT(LevelCompUI, Behaviour)

    Ref<Image> image;  // faded in while the menu is open
    float Speed = 5;   // fade and growth rate, per second
    Ref<Transform> t;  // the panel that grows to full size
    Color color;       // the image's colour; its alpha is the current fade value
    bool open = true;  // the menu stays open while set

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<LevelCompUI>& b);
};

}  // namespace kw
