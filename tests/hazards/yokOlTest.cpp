// The vanishing object: what touches it, what it leaves behind, and when it goes.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Template.h"
#include "game/hazards/yokOl.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::PhysicsScene;

// An effect template made in code: each copy is an empty object named "Burst".
class BurstTemplate final : public TemplateSource {
public:
    const std::string& path() const override { return path_; }
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject("Burst", parent);
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        return &o;
    }

private:
    std::string path_ = "templates/burst.json";
};

struct VanishScene {
    PhysicsScene s;
    Object& thing = s.Trigger("Crystal", vec3(0, 1, 0), vec3(1, 1, 1));
    Object& toucher = s.Box("Toucher", vec3(-4, 1, 0), vec3(0.5f));
    VanishScene() {
        thing.transform().SetEulerAngles(vec3(0, 45, 10));
        thing.AddComponent<yokOl>().particle = Template(std::make_shared<BurstTemplate>());
        toucher.AddComponent<Rigidbody>().isKinematic = true;
    }
    // Moves the toucher into the volume; the physics step of the next frame reports it.
    void Touch() {
        toucher.transform().SetPosition(vec3(0.2f, 1, 0));
        s.Steps(1);
    }
};

TEST(yokOl, ThePlayerLeavesABurstAtItsPlaceAndItIsGoneAtTheEndOfTheFrame) {
    VanishScene v;
    v.toucher.SetTag("Player");
    Ref<Object> thing = v.thing;
    v.s.Steps(2);
    EXPECT_EQ(v.s.world.FindPath("/Burst"), nullptr);
    v.Touch();
    EXPECT_FALSE(thing);
    Object* burst = v.s.world.FindPath("/Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(glm::distance(burst->transform().position(), vec3(0, 1, 0)), 0, 1e-5f);
    EXPECT_NEAR(std::abs(glm::dot(burst->transform().rotation(), kIdentity)), 1, 1e-6f);
    v.s.Steps(3);
    int bursts = 0;
    v.s.world.ForEachObject([&](Object& o) { bursts += o.name() == "Burst"; });
    EXPECT_EQ(bursts, 1);  // its copy stays; nothing more is made
}

TEST(yokOl, AnythingElseLeavesItInPlace) {
    VanishScene v;
    v.toucher.SetTag("Untagged");
    v.Touch();
    v.s.Steps(2);
    EXPECT_NE(v.s.world.FindPath("/Crystal"), nullptr);
    EXPECT_EQ(v.s.world.FindPath("/Burst"), nullptr);
}

TEST(yokOl, WithoutAnEffectItStillVanishes) {
    VanishScene v;
    v.toucher.SetTag("Player");
    v.thing.GetComponent<yokOl>()->particle = Template();
    v.Touch();
    EXPECT_EQ(v.s.world.FindPath("/Crystal"), nullptr);
    EXPECT_TRUE(v.s.log.errors().empty());
}

}  // namespace
}  // namespace kw
