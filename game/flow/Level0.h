#pragma once
// In the boot scene: asks the loader for the main menu before its first frame.
#include "engine/core/Reflect.h"

namespace kw {

class Level0 : public Behaviour {
public:
    KW_COMPONENT(Level0, Behaviour)

    void Start() override;
};

}  // namespace kw
