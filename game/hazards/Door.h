#pragma once
// The level's exit door. It drives the leaf component on its own object (a single leaf if there
// is one, else a double leaf) and plays the shared door sound through a source of its own.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "game/hazards/OnlyFrontOpenDoor.h"
#include "game/hazards/OnlyFrontOpenDoubleDoor.h"

namespace kw {

class Door : public Behaviour {
public:
    KW_COMPONENT(Door, Behaviour)

    Ref<OnlyFrontOpenDoubleDoor> doubleDoor;  // the double leaf on this object, when there is no single one
    Ref<OnlyFrontOpenDoor> door;              // the single leaf on this object
    Ref<Object> doorEfect;                    // switched on by whoever opens the door; may be empty
    Ref<Object> confeti;                      // the second child of doorEfect
    Ref<AudioSource> audioSource;             // plays the door sound; built at start

    void Start() override;
    // Orders the leaf open and plays the door sound; calling it again only replays the sound.
    void OpenDoor();

    static void Reflect(TypeBuilder<Door>& t);
};

}  // namespace kw
