/*
 * Turns a component's faulty setup into one sentence and hands it to the world as a content error,
 * unless that component has already reported the same text.
 */
#include "engine/core/MissingReference.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace kw {

void ReportMissing(const Component& owner, std::string_view name, std::string_view consequence) {
    std::string what = std::string(name) + " is not set";
    if (!consequence.empty()) what += "; " + std::string(consequence);
    ReportMisconfigured(owner, what);
}

void ReportMisconfigured(const Component& owner, std::string_view what) {
    World& world = owner.world();
    // Checked before the file and path are added, so a repeat returns without building them.
    if (!world.FirstReport(owner, what)) return;
    const SceneRecord* scene = world.scene(owner.object().scene());
    const std::string file = scene && !scene->path.empty() ? scene->path + ": " : "";
    world.ReportContentError(file + owner.DisplayName() + ": " + std::string(what));
}

}  // namespace kw
