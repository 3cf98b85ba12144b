#pragma once
// Marks the root object of the minimap. It registers itself and hides its object at creation;
// the level flow shows and hides it.
#include "engine/core/Reflect.h"

namespace kw {

class MiniMapObj : public Behaviour {
public:
    KW_COMPONENT(MiniMapObj, Behaviour)

    static inline Ref<MiniMapObj> miniMap;  // the registered instance of the loaded scene

    void Awake() override;
};

}  // namespace kw
