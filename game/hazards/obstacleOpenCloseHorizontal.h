#pragma once
// A group of animated poles pulsed by a real-time timer: CloseTime seconds, then "play" set on
// every pole's animator in list order, OpenTime seconds, "play" again, and so on for the life of
// the object. The move each pulse starts is the poles' animator controllers' business.
#include <vector>

#include "engine/core/Reflect.h"

namespace kw {

class Animator;

class obstacleOpenCloseHorizontal : public Behaviour {
public:
    KW_COMPONENT(obstacleOpenCloseHorizontal, Behaviour)

    std::vector<Ref<Animator>> poles;  // every animator the timer pulses
    float OpenTime = 2;                // real seconds after the opening pulse
    float CloseTime = 2;               // real seconds after the closing pulse, and before the first

    void Start() override;

    static void Reflect(TypeBuilder<obstacleOpenCloseHorizontal>& t);

private:
    Routine Pulses();
    // "play" on every pole in order (an empty entry, reported at start, is skipped).
    void Pulse();
};

}  // namespace kw
