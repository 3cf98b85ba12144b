#pragma once
// In the boot scene: asks the loader for the main menu before its first frame. When the boot
// scene was itself loaded through the loader, its bar is still running then; the request waits
// until the loader is idle, since the loader drops requests made during a load.
#include "engine/core/Reflect.h"

namespace kw {

class Level0 : public Behaviour {
public:
    KW_COMPONENT(Level0, Behaviour)

    void Start() override;

private:
    Routine LoadMenuWhenIdle();
};

}  // namespace kw
