#pragma once
// A pole that shoots up out of the floor every three seconds of real time and sinks back, with
// the shared trap sound. The shot cycle counts real time, so it goes on while the game is paused;
// the pole moves 10 units per second of game time between local y -5 (rest) and 0, along its
// world up direction applied to its local position (its parent is expected to be unrotated).
#include "engine/core/Reflect.h"

namespace kw {

class AudioSource;

class ObstacleOpenCloseAuto : public Behaviour {
public:
    KW_COMPONENT(ObstacleOpenCloseAuto, Behaviour)

    static constexpr float kSpeed = 10;   // units per second of game time
    static constexpr float kRestY = -5;   // local y of the sunk pole
    static constexpr float kRaisedY = 0;  // local y where a rise ends

    Ref<Transform> pole;                  // the moving pole
    static constexpr float waitTime = 3;  // seconds of real time between shots; no scene sets it
    bool open = false;                    // the pole is rising
    Ref<AudioSource> audioSource;         // plays the trap sound; built at start

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<ObstacleOpenCloseAuto>& t);

private:
    // Every waitTime real seconds: rise, and one frame of game time later the sound.
    Routine Shots();

    bool ready_ = false;  // the pole and the level manager were there at start
};

}  // namespace kw
