#pragma once
// The reach overlay of windowed runs (keyway --gizmos): each frame, the reach sphere of every
// enabled device the player works, as debug lines.
#include "engine/math/Math.h"

namespace kw {

class World;
class DebugLines;

inline constexpr Color kReachColor{1.0f, 0.85f, 0.1f, 1.0f};

// Clears the lines and adds the reach sphere of every enabled ReachDevice.
void DrawReachSpheres(const World& world, DebugLines& lines);

}  // namespace kw
