// Riding volumes: the whole character is carried from entry to exit, the last entry wins, and the
// character is found through the level manager.
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "game/common/GameManager.h"
#include "game/hazards/ParentPlayer.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::PhysicsScene;

constexpr int kPlayerLayer = 8;

// A character whose body collider sits on a child, platforms that move along +x at their own speed
// (units per second, per physics step), and the level manager that names the character.
struct RideScene {
    PhysicsScene s;
    Object& holder = s.world.CreateObject("GameManager");
    Object& knight = s.world.CreateObject("Knight");
    Object& body = s.Box("Body", vec3(0), vec3(0.5f), &knight.transform());

    RideScene() {
        Layers::SetName(kPlayerLayer, "Player");
        holder.SetActive(false);  // its records only
        GameManager& manager = holder.AddComponent<GameManager>();
        manager.activeChar = knight;
        GameManager::manager = manager;
        knight.transform().SetPosition(vec3(0, 0, -20));
        body.AddComponent<Rigidbody>().isKinematic = true;
        body.SetLayer(kPlayerLayer);
    }
    ~RideScene() { GameManager::manager = nullptr; }

    ParentPlayer& Platform(const char* name, vec3 at, float speed) {
        Object& p = s.Trigger(name, at, vec3(4, 2, 4));
        p.AddComponent<Rigidbody>().isKinematic = true;
        test::EveryStep(s, [&p, speed] {
            p.transform().SetPosition(p.transform().position() + vec3(speed * Time::kFixedStep, 0, 0));
        });
        return p.AddComponent<ParentPlayer>();
    }
    // Puts the character's feet at a world point; the next step reports what it entered or left.
    void KnightTo(vec3 at) {
        knight.transform().SetPosition(at);
        s.Steps(1);
    }
    Transform* parent() const { return knight.transform().parent(); }
};

TEST(ParentPlayer, CarriesTheCharacterAtThePlatformsSpeedAndLeavesItWhereItWasPut) {
    RideScene r;
    ParentPlayer& ride = r.Platform("Raft", vec3(0), 1);
    r.s.Steps(1);
    r.KnightTo(ride.transform().position());
    ASSERT_EQ(r.parent(), &ride.transform());
    EXPECT_EQ(ride.player.Get(), &r.knight);  // filled from the level manager
    vec3 before = r.knight.transform().position();
    quat turn = r.knight.transform().rotation();
    r.s.Steps(100);  // two seconds
    EXPECT_NEAR(r.knight.transform().position().x - before.x, 2, 1e-3f);
    EXPECT_NEAR(r.knight.transform().position().z, before.z, 1e-4f);
    EXPECT_NEAR(std::abs(glm::dot(r.knight.transform().rotation(), turn)), 1, 1e-6f);

    vec3 off = ride.transform().position() + vec3(0, 0, 10);
    r.KnightTo(off);
    EXPECT_EQ(r.parent(), nullptr);
    vec3 left = r.knight.transform().position();
    EXPECT_NEAR(glm::distance(left, off), 0, 0.021f);  // at most the step that reported the exit
    r.s.Steps(50);
    EXPECT_NEAR(glm::distance(r.knight.transform().position(), left), 0, 1e-5f);
}

TEST(ParentPlayer, EnteringKeepsTheWorldPlacement) {
    RideScene r;
    ParentPlayer& ride = r.Platform("Raft", vec3(3, 1, 2), 0);
    ride.transform().SetEulerAngles(vec3(0, 90, 0));
    ride.transform().SetLocalScale(vec3(2, 1, 2));
    r.s.Steps(1);
    vec3 at(3.5f, 1, 2.5f);
    r.KnightTo(at);
    ASSERT_EQ(r.parent(), &ride.transform());
    EXPECT_NEAR(glm::distance(r.knight.transform().position(), at), 0, 1e-4f);
    EXPECT_NEAR(glm::length(r.knight.transform().lossyScale() - vec3(1)), 0, 1e-4f);
}

struct WhoCase {
    int layer;
    const char* tag;
    bool carried;
};

class ParentPlayerWho : public ::testing::TestWithParam<WhoCase> {};

TEST_P(ParentPlayerWho, APartOnThePlayerLayerOrACollidertaggedPlayerMovesTheWholeCharacter) {
    RideScene r;
    r.body.SetLayer(GetParam().layer);
    r.body.SetTag(GetParam().tag);
    ParentPlayer& ride = r.Platform("Raft", vec3(0), 0);
    r.s.Steps(1);
    r.KnightTo(vec3(0));
    EXPECT_EQ(r.parent() == &ride.transform(), GetParam().carried);
    EXPECT_EQ(r.body.transform().parent(), &r.knight.transform());  // the part stays in the character
    r.KnightTo(vec3(0, 0, 20));
    EXPECT_EQ(r.parent(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Checks, ParentPlayerWho,
                         ::testing::Values(WhoCase{kPlayerLayer, "Untagged", true}, WhoCase{0, "Player", true},
                                           WhoCase{kPlayerLayer, "Player", true}, WhoCase{0, "Untagged", false}));

TEST(ParentPlayer, TheLastEntryWinsAndLeavingEitherDetachesCompletely) {
    RideScene r;
    // Two overlapping volumes side by side, moving together.
    ParentPlayer& a = r.Platform("A", vec3(0), 1);
    ParentPlayer& b = r.Platform("B", vec3(3, 0, 0), 1);
    r.s.Steps(1);
    r.KnightTo(a.transform().position() + vec3(-1, 0, 0));
    ASSERT_EQ(r.parent(), &a.transform());
    r.KnightTo(a.transform().position() + vec3(1.5f, 0, 0));  // inside both
    ASSERT_EQ(r.parent(), &b.transform());
    r.KnightTo(b.transform().position() + vec3(1, 0, 0));  // out of A, still on B
    EXPECT_EQ(r.parent(), nullptr);
    vec3 left = r.knight.transform().position();
    r.s.Steps(50);
    EXPECT_NEAR(glm::distance(r.knight.transform().position(), left), 0, 1e-4f);  // not carried by B
    r.KnightTo(a.transform().position() + vec3(-1, 0, 0));  // entering again
    EXPECT_EQ(r.parent(), &a.transform());
}

TEST(ParentPlayer, WithoutTheLevelManagerOrItsCharacterSaysSoOnceAndCarriesNothing) {
    for (bool noManager : {true, false}) {
        RideScene r;
        if (noManager)
            GameManager::manager = nullptr;
        else
            GameManager::manager->activeChar = nullptr;
        ParentPlayer& ride = r.Platform("Raft", vec3(0), 0);
        r.s.Steps(1);
        for (int i = 0; i < 3; ++i) {
            r.KnightTo(vec3(0));
            r.KnightTo(vec3(0, 0, 20));
        }
        EXPECT_EQ(r.parent(), nullptr);
        EXPECT_FALSE(ride.player);
        ASSERT_EQ(r.s.log.errors().size(), 1u);
        EXPECT_NE(r.s.log.errors()[0].find(noManager ? "GameManager.manager" : "activeChar"), std::string::npos)
            << r.s.log.errors()[0];
        EXPECT_NE(r.s.log.errors()[0].find("Raft"), std::string::npos) << r.s.log.errors()[0];
    }
}

}  // namespace
}  // namespace kw
