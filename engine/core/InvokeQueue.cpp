/*
 * Keeps delayed calls in one flat list and makes the due ones when Run is called. Cancelling marks
 * entries done and leaves them in place, so a call in progress may cancel or add without shifting
 * the list under the loop. Run erases the marked entries at its end.
 */
#include "engine/core/InvokeQueue.h"

#include <algorithm>

#include "engine/core/Behaviour.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/core/TypeInfo.h"

namespace kw {

void InvokeQueue::Add(Behaviour& target, const MethodInfo& method, double at, float repeatRate, int64_t frame) {
    entries_.push_back(Entry{Ref<Behaviour>(target), &method, at, repeatRate > 0 ? repeatRate : 0.0f, frame, false});
}

void InvokeQueue::Cancel(const Behaviour& target) {
    for (Entry& e : entries_)
        if (e.target.Get() == &target) e.done = true;
}

void InvokeQueue::Cancel(const Behaviour& target, std::string_view method) {
    for (Entry& e : entries_)
        if (e.target.Get() == &target && e.method->name == method) e.done = true;
}

bool InvokeQueue::IsInvoking(const Behaviour& target, std::string_view method) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.done && e.target.Get() == &target && e.method->name == method;
    });
}

void InvokeQueue::Run(const Time& time) {
    // Calls made now may add entries (and reallocate): index, and stop at the size we started with.
    size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        Entry& e = entries_[i];
        // The same microsecond of slack as timed routines: frame times add up with float rounding.
        if (e.done || e.frame >= time.frameCount() || time.frameTime() + 1e-6 < e.at) continue;
        Behaviour* b = e.target.Get();
        if (!b) {
            e.done = true;
            continue;
        }
        // Settled before the call, so that a cancel made inside it sticks. The call may also
        // reallocate entries_, after which e dangles.
        if (e.repeatRate > 0)
            e.at += e.repeatRate;
        else
            e.done = true;
        const MethodInfo* m = e.method;
        try {
            m->call(*b, Value{});
        } catch (const std::exception& ex) {
            LogError("delayed call " + m->name + " of " + b->DisplayName() + " failed: " + ex.what());
        }
    }
    std::erase_if(entries_, [](const Entry& e) { return e.done; });
}

}  // namespace kw
