/*
 * Gives a component its enabled switch and its ways to run code later, as routines or as calls by
 * method name. Nothing is timed here: the work is handed to the world's routines() and invokes()
 * together with this behaviour, by which it can later be stopped or cancelled.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Log.h"
#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

void Behaviour::Reflect(TypeBuilder<Behaviour>& t) {
    t.Property("enabled", &Behaviour::enabled, &Behaviour::SetEnabled);
}

void Behaviour::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // On an inactive object only the flag changes.
    if (object().activeInHierarchy()) world().RefreshBehaviour(*this);
}

// Reports onEnabled_ rather than the enabled_ flag, so a behaviour switched on under an inactive
// object need not count as enabled.
bool Behaviour::isActiveAndEnabled() const { return onEnabled_; }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!object().activeInHierarchy() || IsDestroying()) {
        LogError("cannot start a routine on " + DisplayName() + ": its object is inactive or destroyed");
        return {};
    }
    return world().routines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { world().routines().Stop(handle); }
void Behaviour::StopAllRoutines() { world().routines().StopAll(*this); }

// Resolves the name when the call is scheduled, so an unknown method or one taking an argument is
// logged then, not when it falls due.
static const MethodInfo* FindInvokable(const Behaviour& b, std::string_view method) {
    const MethodInfo* m = b.type().FindMethod(method);
    if (!m) {
        LogError("delayed call: " + b.DisplayName() + " has no operation " + std::string(method));
        return nullptr;
    }
    if (m->arg != ArgKind::None) {
        LogError("delayed call: operation " + std::string(method) + " of " + b.DisplayName() + " takes an argument");
        return nullptr;
    }
    return m;
}

void Behaviour::Invoke(std::string_view method, float delay) { InvokeRepeating(method, delay, 0.0f); }

void Behaviour::InvokeRepeating(std::string_view method, float delay, float repeatRate) {
    if (!object().activeInHierarchy() || IsDestroying()) return;
    if (const MethodInfo* m = FindInvokable(*this, method)) {
        const Time& t = world().time();
        // A negative delay counts as none: at frame time 10, a delay of 2 is due at 12 and one of
        // -1 at 10.
        world().invokes().Add(*this, *m, t.frameTime() + std::max(0.0f, delay), repeatRate, t.frameCount());
    }
}

void Behaviour::CancelInvoke() { world().invokes().Cancel(*this); }
void Behaviour::CancelInvoke(std::string_view method) { world().invokes().Cancel(*this, method); }
bool Behaviour::IsInvoking(std::string_view method) const { return world().invokes().IsInvoking(*this, method); }

}  // namespace kw
