#pragma once
// The crane's container: it travels along its parent's local x axis between x = 0 (Forward) and
// x = -10.75 (Backward) at `speed` units per second of frame time, and is set exactly on a stop
// in the frame after it passes one. Play() reverses it; the change shows on the next frame.
#include "engine/core/Reflect.h"

namespace kw {

class CraneAnimation : public Behaviour {
public:
    KW_COMPONENT(CraneAnimation, Behaviour)

    enum class Direction { Forward = 0, Backward = 1 };

    static constexpr float kBackStop = -10.75f;  // local x of the far stop; the near one is 0

    Direction direction = Direction::Forward;  // set to Forward before the first frame
    float speed = 4;                           // world units per second

    // Reverses the container, wherever it is.
    void Play();

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<CraneAnimation>& t);
};

KW_ENUM_NAMES(CraneAnimation::Direction, "Forward", "Backward")

}  // namespace kw
