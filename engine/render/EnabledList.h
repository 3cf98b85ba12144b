#pragma once
// The enabled components of one kind, so the renderer and the particle step visit them without a
// walk over every object. A component adds itself in OnEnable and removes itself in OnDisable (which
// also runs when its object is destroyed or its world ends), so the list never holds a dead one.
// One list serves every world; visitors skip components of other worlds.
#include <vector>

namespace kw {

// keepOrder: removal keeps the enabling order ("the first enabled light"); otherwise the last item
// takes the removed one's place, so removal is constant time.
template <class T, bool keepOrder>
class EnabledList {
public:
    static const std::vector<T*>& items() { return Items(); }

    static void Add(T& c) {
        if (c.enabledIndex_ >= 0) return;
        c.enabledIndex_ = int(Items().size());
        Items().push_back(&c);
    }

    static void Remove(T& c) {
        auto& list = Items();
        const int i = c.enabledIndex_;
        if (i < 0 || size_t(i) >= list.size() || list[size_t(i)] != &c) return;
        if constexpr (keepOrder) {
            list.erase(list.begin() + i);
            for (size_t k = size_t(i); k < list.size(); ++k) list[k]->enabledIndex_ = int(k);
        } else {
            list[size_t(i)] = list.back();
            list[size_t(i)]->enabledIndex_ = i;
            list.pop_back();
        }
        c.enabledIndex_ = -1;
    }

private:
    static std::vector<T*>& Items() {
        static std::vector<T*> items;
        return items;
    }
};

}  // namespace kw
