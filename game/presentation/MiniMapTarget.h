#pragma once
// Points the minimap widget on its object at the active character's camera target, as soon as the
// character exists (the level manager may create it after the minimap starts).
#include "engine/core/Reflect.h"
#include "platform/Minimap.h"

namespace kw {

class MiniMapTarget : public Behaviour {
public:
    KW_COMPONENT(MiniMapTarget, Behaviour)

    Ref<Minimap> miniMap;  // the widget on the same object, taken before the first frame

    void Start() override;
    // Checks once per frame until the active character exists, then sets the widget's target.
    Routine setTarget();

    static void Reflect(TypeBuilder<MiniMapTarget>& t);

private:
    // Sets the target from the active character; false while there is none.
    bool TryTarget();
};

}  // namespace kw
