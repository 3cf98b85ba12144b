#pragma once
// One frame of a recording: the edges of W and S, whether A and D are held, and where the recorded
// body was and how it was turned.
#include "engine/math/Math.h"

namespace kw {

struct PlayerInput {
    bool wUp = false;    // W went up this frame
    bool wDown = false;  // W went down this frame
    bool sUp = false;
    bool sDown = false;
    bool a = false;  // A is held
    bool d = false;  // D is held
    vec3 pos{0};     // world position
    quat rot{kIdentity};  // world rotation
    bool operator==(const PlayerInput&) const = default;
};

}  // namespace kw
