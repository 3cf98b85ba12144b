#pragma once
// Animates a display model of the main menu: now and then a random idle animation; between them the
// model eases back to its rest pose (local origin, no rotation).
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/core/Reflect.h"

namespace kw {

class MenuCharControl : public Behaviour {
public:
    KW_COMPONENT(MenuCharControl, Behaviour)
    static void Reflect(TypeBuilder<MenuCharControl>& t);

    Ref<Animator> animator;                                     // taken at start
    std::vector<std::string> trigers{"HappyIdle", "Thinking"};  // idle triggers drawn at random
    bool b = false;                                             // an idle animation is playing
    int i = 0;                                                  // the trigger drawn last

    void Start() override;
    void Update() override;

private:
    Routine Idle();
};

}  // namespace kw
