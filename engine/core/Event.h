#pragma once
// Scene-wired events: calls written in a scene (target object, component, operation, fixed
// argument) plus listeners added at run time. Args is empty, or one bool, vec2 or vec3.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/core/TypeInfo.h"

namespace kw {

struct WiredCall {
    Ref<Object> target;
    const TypeInfo* component = nullptr;
    const MethodInfo* method = nullptr;
    bool hasArg = false;  // a fixed argument from the file; otherwise the event's own value is passed
    Value arg;
};

// Runs one wired call; a destroyed target or a missing component is skipped.
void RunWiredCall(const WiredCall& call, const Value& eventValue);

// Listeners added and removed at run time, called in the order they were added. A listener may
// remove itself or others while being called; removed ones are cleared at once and erased when
// the outermost call ends.
template <class... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        listeners_.emplace_back(++lastId_, std::move(listener));
        return lastId_;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_)
            if (l.first == id) l.second = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.second = nullptr;
    }
    int listenerCount() const {
        int n = 0;
        for (auto& l : listeners_) n += l.second != nullptr;
        return n;
    }

    void Invoke(Args... args) {
        struct Depth {  // erases removed listeners once the outermost call ends, also by an exception
            Listeners& e;
            explicit Depth(Listeners& ev) : e(ev) { ++e.depth_; }
            ~Depth() {
                if (--e.depth_ == 0) std::erase_if(e.listeners_, [](const auto& l) { return !l.second; });
            }
        } depth(*this);
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (listeners_[i].second) {
                auto l = listeners_[i].second;  // a copy: the listener may remove itself
                l(args...);
            }
    }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int lastId_ = 0;
    int depth_ = 0;
};

template <class... Args>
class Event : public Listeners<Args...> {
    static_assert(sizeof...(Args) <= 1, "an event carries nothing or one value");

public:
    // Runs the wired calls, then the listeners.
    void Invoke(Args... args) {
        Value v = ToValue(args...);
        for (const WiredCall& c : calls_) RunWiredCall(c, v);
        Listeners<Args...>::Invoke(args...);
    }

    std::vector<WiredCall>& wiredCalls() { return calls_; }
    const std::vector<WiredCall>& wiredCalls() const { return calls_; }

private:
    static Value ToValue() { return {}; }
    template <class A>
    static Value ToValue(const A& a) {
        return Value(a);
    }
    std::vector<WiredCall> calls_;
};

}  // namespace kw
