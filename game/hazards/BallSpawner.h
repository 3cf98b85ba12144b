#pragma once
// A launcher: fires a copy of its ball template along its own forward direction 1 s after it starts
// and every waitTime seconds of game time after that, with a muzzle effect and the launch sound.
// The launcher neither counts nor limits its balls; the level bounds them (walls, a kill volume).
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"

namespace kw {

class BallSpawner : public Behaviour {
public:
    KW_COMPONENT(BallSpawner, Behaviour)

    Template ballTemplate;         // the ball to copy; it must hold a rigid body
    float waitTime = 3;            // seconds of game time between shots
    float force = 10;              // launch speed, units per second, whatever the ball's mass
    Ref<AudioSource> audioSource;  // the launch sound; built by the launch routine
    Template particle;             // muzzle effect, made as a child at each shot

    void Start() override;

    static void Reflect(TypeBuilder<BallSpawner>& t);

private:
    Routine Launch();
    // One shot; false (logged) when the template or its rigid body is missing.
    bool Fire();
};

}  // namespace kw
