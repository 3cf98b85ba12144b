/*
 * Resolves a scene-wired call to a live component and runs it, logging a failure so that the
 * event's later calls still run.
 */
#include "engine/core/Event.h"

#include "engine/core/Log.h"
#include "engine/core/Object.h"

namespace kw {

void RunWiredCall(const WiredCall& call, const Value& eventValue) {
    Object* target = call.target.Get();
    if (!target || !call.method) return;
    Component* c = call.component ? target->GetComponent(*call.component) : nullptr;
    if (!c) return;
    std::string error;
    try {
        // A fixed argument wins over the event's value; a false return leaves the reason in error.
        if (!CallMethod(*c, *call.method, call.hasArg ? call.arg : eventValue, &error))
            LogError("event call to " + c->DisplayName() + ": " + error);
    } catch (const std::exception& e) {
        LogError("event call " + call.method->name + " of " + c->DisplayName() + " failed: " + e.what());
    }
}

}  // namespace kw
