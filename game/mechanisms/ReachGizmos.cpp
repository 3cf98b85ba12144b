/*
 * Rebuilds the overlay from nothing on each call, skipping devices whose ReachSphere returns
 * false, such as a Scoffolding without its handle.
 */
#include "game/mechanisms/ReachGizmos.h"

#include "engine/core/World.h"
#include "engine/render/DebugLines.h"
#include "game/mechanisms/Interaction.h"

namespace kw {

void DrawReachSpheres(const World& world, DebugLines& lines) {
    lines.Clear();
    for (const ReachDevice* device : world.enabled<ReachDevice>().items()) {
        vec3 centre;
        float radius = 0;
        if (device->ReachSphere(centre, radius)) lines.WireSphere(centre, radius, kReachColor);
    }
}

}  // namespace kw
