#pragma once
// A launched ball: striking a collider tagged "Wall" or "Player" destroys it and leaves its burst
// where it was; anything else it bounces off.
#include "engine/core/Reflect.h"

namespace kw {

class Ball : public Behaviour {
public:
    KW_COMPONENT(Ball, Behaviour)

    Template particle;  // the burst left where the ball ends

    void OnCollisionEnter(const Collision& collision) override;

    static void Reflect(TypeBuilder<Ball>& t);
};

}  // namespace kw
