#include "game/mechanisms/CraneAnimation.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void CraneAnimation::Reflect(TypeBuilder<CraneAnimation>& t) {
    t.Field("direction", &CraneAnimation::direction)
        .Field("speed", &CraneAnimation::speed)
        .Method("Play", &CraneAnimation::Play);
}

void CraneAnimation::Play() {
    direction = direction == Direction::Forward ? Direction::Backward : Direction::Forward;
}

void CraneAnimation::Start() { direction = Direction::Forward; }

// The stop tests read the position before this frame's step, so the container may pass a stop by
// one step; the next frame puts it back exactly on the stop (the whole local position, y and z too).
void CraneAnimation::Update() {
    Transform& t = transform();
    float x = t.localPosition().x;
    float s = world().time().deltaTime() * speed;
    if (direction == Direction::Backward) {
        if (x == kBackStop) return;
        if (x < kBackStop)
            t.SetLocalPosition(vec3(kBackStop, 0, 0));
        else
            t.SetLocalPosition(t.localPosition() - s * vec3(1, 0, 0));
    } else if (direction == Direction::Forward) {
        if (x == 0) return;
        if (x > 0)
            t.SetLocalPosition(vec3(0, 0, 0));
        else
            t.SetLocalPosition(t.localPosition() + s * vec3(1, 0, 0));
    }
}

}  // namespace kw
