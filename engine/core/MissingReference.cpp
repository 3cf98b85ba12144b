#include "engine/core/MissingReference.h"

#include <string>

#include "engine/core/Component.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace kw {

void ReportMissing(const Component& owner, std::string_view name, std::string_view consequence) {
    std::string what = std::string(name) + " is not set";
    if (!consequence.empty()) what += "; " + std::string(consequence);
    if (owner.world().FirstReport(owner, what)) LogError(owner.DisplayName() + ": " + what);
}

}  // namespace kw
