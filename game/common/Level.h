#pragma once
// The level descriptor: one on each level object of a level scene, with the level's course below it.
#include "engine/core/Reflect.h"

namespace kw {

class Door;

class Level : public Behaviour {
public:
    KW_COMPONENT(Level, Behaviour)
    static void Reflect(TypeBuilder<Level>& t);

    Ref<Transform> spawnPoint;  // where the character is created and its respawn anchor starts
    Ref<Door> door;             // the exit door, opened when every key of the level is collected
    int heartCount = 0;         // stored with the level; every level starts with 3 hearts regardless
    int keyCount = 0;           // keys to collect in this level
    float endAngle = 90;        // world yaw of the goal, degrees
};

}  // namespace kw
