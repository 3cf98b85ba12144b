#pragma once
// The enabled components of one kind in one world, so the systems that visit them (the renderer,
// the particle step, the camera rigs) need no walk over every object. The world keeps one set per
// kind, made on first use (World::enabled). A component adds itself in OnEnable and removes itself
// in OnDisable, which also runs when its object is destroyed or its world ends, so a set never
// holds a dead component:
//
//   void Lamp::OnEnable() { world().enabled<Lamp>().Add(*this); }
//   void Lamp::OnDisable() { world().enabled<Lamp>().Remove(*this); }
//   for (Lamp* lamp : world.enabled<Lamp>().items()) ...
//
// OnEnable and OnDisable alternate, so a component is in its set at most once.
#include <cstddef>
#include <unordered_map>
#include <vector>

namespace kw {

class EnabledSetBase {
public:
    virtual ~EnabledSetBase() = default;
};

template <class T>
class EnabledSet final : public EnabledSetBase {
public:
    const std::vector<T*>& items() const { return items_; }

    void Add(T& c) {
        slots_[&c] = items_.size();
        items_.push_back(&c);
    }

    // The ones after c close up, so the set stays in enabling order ("the first enabled light").
    void Remove(T& c) {
        auto found = slots_.find(&c);
        if (found == slots_.end()) return;
        const size_t slot = found->second;
        slots_.erase(found);
        items_.erase(items_.begin() + std::ptrdiff_t(slot));
        for (size_t i = slot; i < items_.size(); ++i) slots_[items_[i]] = i;
    }

    // The last one takes c's place, so nothing moves up and a scene of many is torn down in linear
    // time; from then on the order is not the enabling order.
    void RemoveUnordered(T& c) {
        auto found = slots_.find(&c);
        if (found == slots_.end()) return;
        const size_t slot = found->second;
        slots_.erase(found);
        T* last = items_.back();
        items_.pop_back();
        if (slot < items_.size()) {
            items_[slot] = last;
            slots_[last] = slot;
        }
    }

private:
    std::vector<T*> items_;
    std::unordered_map<const T*, size_t> slots_;  // each item's place in items_
};

}  // namespace kw
