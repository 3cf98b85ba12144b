#pragma once
// The enabled set of one component kind, checked the same way for every kind that keeps one: two
// worlds alive at once each visit only their own components, in enabling order; ending a world
// leaves the other's set as it was; disabling, deactivating and destroying take a component out.
// A test file includes this and instantiates the suite with its layer's kinds:
//
//   INSTANTIATE_TEST_SUITE_P(Engine, EnabledSets, ::testing::Values(KindOf<MeshRenderer>("MeshRenderer")), KindName);
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/World.h"

namespace kw::test {

using Seen = std::vector<const Behaviour*>;

template <class T>
Seen SeenOf(const std::vector<T*>& items) {
    return Seen(items.begin(), items.end());
}

inline const Behaviour* First(const Seen& s) { return s.empty() ? nullptr : s.front(); }
inline const Behaviour* Last(const Seen& s) { return s.empty() ? nullptr : s.back(); }

// A world's set of T, as the systems that visit T read it.
template <class T>
Seen EnabledOf(const World& world) {
    return SeenOf(world.enabled<T>().items());
}

struct EnabledKind {
    const char* name;
    std::function<Behaviour&(Object&)> add;     // adds one component of the kind
    std::function<Seen(const World&)> enabled;  // the world's set of the kind
    // Checks the kind's own queries of a world ("the main camera") against the set expected; may be empty.
    std::function<void(const World&, const Seen&)> queries;
};

// A kind whose component is added as it is.
template <class T>
EnabledKind KindOf(const char* name, std::function<void(const World&, const Seen&)> queries = {}) {
    return {name, [](Object& o) -> Behaviour& { return o.AddComponent<T>(); }, EnabledOf<T>, std::move(queries)};
}

inline std::string KindName(const ::testing::TestParamInfo<EnabledKind>& info) { return info.param.name; }
inline void PrintTo(const EnabledKind& kind, std::ostream* os) { *os << kind.name; }

class EnabledSets : public ::testing::TestWithParam<EnabledKind> {
protected:
    Behaviour& Add(World& world, const char* name) { return GetParam().add(world.CreateObject(name)); }
    void ExpectSeen(const World& world, const Seen& expected, const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(GetParam().enabled(world), expected);
        if (GetParam().queries) GetParam().queries(world, expected);
    }
};

TEST_P(EnabledSets, EachOfTwoWorldsSeesOnlyItsOwnInEnablingOrder) {
    World a, b;
    Behaviour& a1 = Add(a, "A1");
    Behaviour& b1 = Add(b, "B1");
    Behaviour& a2 = Add(a, "A2");
    ExpectSeen(a, {&a1, &a2}, "world A");
    ExpectSeen(b, {&b1}, "world B");
}

TEST_P(EnabledSets, EndingAWorldLeavesTheOthersSetIntact) {
    World a;
    Behaviour& a1 = Add(a, "A1");
    auto b = std::make_unique<World>();
    Add(*b, "B1");
    Behaviour& a2 = Add(a, "A2");
    Add(*b, "B2");
    b.reset();
    ExpectSeen(a, {&a1, &a2}, "after world B ended");

    World c;
    Behaviour& c1 = Add(c, "C1");
    ExpectSeen(c, {&c1}, "a world made after B ended");
    a1.SetEnabled(false);
    ExpectSeen(a, {&a2}, "world A goes on changing");
    ExpectSeen(c, {&c1}, "world C untouched");
}

TEST_P(EnabledSets, DisablingDeactivatingAndDestroyingTakeAComponentOut) {
    World a, b;
    Behaviour& a1 = Add(a, "A1");
    Behaviour& a2 = Add(a, "A2");
    Behaviour& b1 = Add(b, "B1");

    a1.SetEnabled(false);
    ExpectSeen(a, {&a2}, "A1 disabled");
    a1.SetEnabled(true);
    ExpectSeen(a, {&a2, &a1}, "A1 enabled again, now the last enabled");
    a2.object().SetActive(false);
    ExpectSeen(a, {&a1}, "A2's object inactive");
    a.Destroy(a1.object());
    a.FlushDestroys();
    ExpectSeen(a, {}, "A1's object destroyed");
    a2.object().SetActive(true);
    ExpectSeen(a, {&a2}, "A2's object active again");
    a.Destroy(a2);
    a.FlushDestroys();
    ExpectSeen(a, {}, "A2 destroyed on its own");
    ExpectSeen(b, {&b1}, "world B untouched throughout");

    Object& off = a.CreateObject("Inactive");
    off.SetActive(false);
    GetParam().add(off);
    ExpectSeen(a, {}, "a component of an inactive object is not enabled");
}

}  // namespace kw::test
