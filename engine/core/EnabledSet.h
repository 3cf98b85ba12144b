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
#include <algorithm>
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

    void Add(T& c) { items_.push_back(&c); }

    // The ones after c close up, so the set stays in enabling order ("the first enabled light").
    void Remove(T& c) {
        if (auto it = std::find(items_.begin(), items_.end(), &c); it != items_.end()) items_.erase(it);
    }

    // The last one takes c's place, so nothing moves up; from then on the order is not the
    // enabling order.
    void RemoveUnordered(T& c) {
        if (auto it = std::find(items_.begin(), items_.end(), &c); it != items_.end()) {
            *it = items_.back();
            items_.pop_back();
        }
    }

private:
    std::vector<T*> items_;
};

}  // namespace kw
