#pragma once
// Delayed calls of registered no-argument operations by name, on the scaled clock.
#include <string_view>
#include <vector>

#include "engine/core/Ref.h"

namespace kw {

class Behaviour;
class Time;
struct MethodInfo;

class InvokeQueue {
public:
    void Add(Behaviour& target, const MethodInfo& method, double at, float repeatRate, int64_t frame);
    void Cancel(const Behaviour& target);
    void Cancel(const Behaviour& target, std::string_view method);
    bool IsInvoking(const Behaviour& target, std::string_view method) const;
    // Calls what is due: once per frame at most for each entry; repeating ones are rescheduled.
    void Run(const Time& time);
    size_t count() const { return entries_.size(); }

private:
    struct Entry {
        Ref<Behaviour> target;
        const MethodInfo* method;
        double at;
        float repeatRate;  // 0: once
        int64_t frame;     // frame it was asked for; runs in a later one
        bool done;
    };
    std::vector<Entry> entries_;
};

}  // namespace kw
