#pragma once
// A cloud that waits for the game to run (a time scale above 0), then drifts by `dir` units per
// second of game time in world space and removes itself after 10 seconds of game time.
#include "engine/core/Reflect.h"

namespace kw {

class Cloud : public Behaviour {
public:
    KW_COMPONENT(Cloud, Behaviour)

    static constexpr float kLifetime = 10;  // seconds of game time from the first drift

    vec3 dir{-1, 0, 1};  // drift velocity in world space, units per second
    bool start = false;  // drifting

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<Cloud>& t);

private:
    Routine Live();
};

}  // namespace kw
