// The enabled set's two removals against a plain list doing the same: enabling order kept by
// Remove, the last item moved into the gap by RemoveUnordered, and removing a stranger changes
// nothing, over long random sequences of adds and removals.
#include "engine/core/EnabledSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace kw {
namespace {

struct Item {
    int id = 0;
};

TEST(EnabledSet, RemovalsMatchAPlainListOverRandomSequences) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 random(seed);
        std::vector<Item> pool(64);
        for (int i = 0; i < 64; ++i) pool[size_t(i)].id = i;
        EnabledSet<Item> set;
        std::vector<Item*> model;
        for (int step = 0; step < 2000; ++step) {
            Item* item = &pool[random() % pool.size()];
            const bool in = std::find(model.begin(), model.end(), item) != model.end();
            const unsigned action = random() % 3;
            if (action == 0 && !in) {
                set.Add(*item);
                model.push_back(item);
            } else if (action == 1) {
                set.Remove(*item);
                if (auto it = std::find(model.begin(), model.end(), item); it != model.end()) model.erase(it);
            } else if (action == 2) {
                set.RemoveUnordered(*item);
                if (auto it = std::find(model.begin(), model.end(), item); it != model.end()) {
                    *it = model.back();
                    model.pop_back();
                }
            }
            ASSERT_EQ(set.items(), model) << "seed " << seed << ", step " << step;
        }
    }
}

}  // namespace
}  // namespace kw
