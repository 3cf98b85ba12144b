#pragma once
// On the root of a loading-screen template: the bar that the loader drives from 0 to 100.
#include "engine/core/Reflect.h"
#include "engine/ui/Slider.h"

namespace kw {

class LevelLoadScene : public Behaviour {
public:
    KW_COMPONENT(LevelLoadScene, Behaviour)

    Ref<Slider> slider;      // the loading bar, 0 to 100
    Ref<Object> presKeyAny;  // part of the screen's artwork; no code uses it

    static void Reflect(TypeBuilder<LevelLoadScene>& t);
};

}  // namespace kw
