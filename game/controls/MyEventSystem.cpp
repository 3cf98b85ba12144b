/*
 * Registers the pressed flag and the pointer id for reflection by name.
 */
#include "game/controls/MyEventSystem.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void MyEventSystem::Reflect(TypeBuilder<MyEventSystem>& t) {
    t.Field("OnDown", &MyEventSystem::OnDown).Field("pointerID", &MyEventSystem::pointerID);
}

}  // namespace kw
