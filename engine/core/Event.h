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

// Listeners added and removed at run time, called in the order they were added. A listener may add
// or remove listeners (itself included) while being called: removed ones are skipped at once and
// erased when the outermost call ends; added ones join then, so a call in progress never moves or
// destroys the listener that is running, and calling one copies nothing.
template <class... Args>
class Listeners {
public:
    using Listener = std::function<void(Args...)>;

    // Returns an id for RemoveListener.
    int AddListener(Listener listener) {
        (depth_ > 0 ? added_ : listeners_).push_back({++lastId_, std::move(listener), false});
        return lastId_;
    }
    void RemoveListener(int id) {
        for (auto* list : {&listeners_, &added_})
            for (Entry& l : *list)
                if (l.id == id) l.removed = true;
        Tidy();
    }
    // Every listener added at run time; an Event's scene-wired calls stay.
    void RemoveAllListeners() {
        for (auto* list : {&listeners_, &added_})
            for (Entry& l : *list) l.removed = true;
        Tidy();
    }
    int listenerCount() const {
        int n = 0;
        for (auto* list : {&listeners_, &added_})
            for (const Entry& l : *list) n += !l.removed;
        return n;
    }

    void Invoke(Args... args) {
        struct Depth {  // tidies up once the outermost call ends, also by an exception
            Listeners& e;
            explicit Depth(Listeners& ev) : e(ev) { ++e.depth_; }
            ~Depth() {
                --e.depth_;
                e.Tidy();
            }
        } depth(*this);
        for (size_t i = 0; i < listeners_.size(); ++i)
            if (!listeners_[i].removed) listeners_[i].call(args...);
    }

private:
    struct Entry {
        int id;
        Listener call;
        bool removed;
    };
    // Outside any call: erases removed listeners and lets the ones added during calls join.
    void Tidy() {
        if (depth_ > 0) return;
        std::erase_if(listeners_, [](const Entry& l) { return l.removed; });
        for (Entry& l : added_)
            if (!l.removed) listeners_.push_back(std::move(l));
        added_.clear();
    }

    std::vector<Entry> listeners_, added_;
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
