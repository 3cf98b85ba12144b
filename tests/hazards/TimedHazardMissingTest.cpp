// Timed hazards set up with a reference missing: one error naming the component, the object and
// the field, and a hazard that does nothing from then on, without a crash.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/Rigidbody.h"
#include "game/hazards/ActionWall.h"
#include "game/hazards/AnimatorWarden.h"
#include "game/hazards/ObstacleOpenCloseAuto.h"
#include "game/hazards/obstacleOpenCloseHorizontal.h"
#include "tests/hazards/TimedHazardWorld.h"

namespace kw {
namespace {

using test::TimedHazardWorld;

// One broken setup. All strings in error must occur in the same message, which ties the component,
// the object path and the missing field together.
struct MissingCase {
    const char* name;
    std::vector<std::string> error;  // parts of the one error expected
    // Builds the hazard; returns a check that it did nothing (true when it did not).
    std::function<std::function<bool()>(TimedHazardWorld&)> build;
};

class TimedHazardMissing : public ::testing::TestWithParam<MissingCase> {};

// The key is outside for 1 second, inside for 3 and outside again for 4. Those 8 seconds also go
// past the pole trap's shots at about 3 and 6 seconds, so a hazard that was still working, or that
// repeated its error, would show it.
TEST_P(TimedHazardMissing, IsReportedOnceAndTheHazardDoesNothing) {
    TimedHazardWorld w;
    // The returned check refers to objects that live in w, so it may only be called while w
    // exists.
    auto idle = GetParam().build(w);
    // Something tagged "Key" passes through the origin, where each hazard has its volume.
    Object& key = w.s.Box("Key", vec3(10, 1, 0), vec3(0.5f));
    // Kinematic, so the key stays where the test puts it instead of falling or being pushed.
    key.AddComponent<Rigidbody>().isKinematic = true;
    key.SetTag("Key");
    w.RunFor(1);
    key.transform().SetPosition(vec3(0, 1, 0));
    w.RunFor(3);
    key.transform().SetPosition(vec3(10, 1, 0));
    w.RunFor(4);
    std::string all;
    for (const std::string& e : w.s.log.errors()) all += e + "\n";
    int matching = 0;
    for (const std::string& e : w.s.log.errors()) {
        bool hit = true;
        // Once one part is missing, hit stays false for this message; parts spread over two
        // messages do not make a match.
        for (const std::string& part : GetParam().error) hit = hit && e.find(part) != std::string::npos;
        matching += hit;
    }
    EXPECT_EQ(matching, 1) << all;
    // Together with the count above this rules out both a repeated error and an additional one
    // about something else.
    EXPECT_EQ(w.s.log.errors().size(), 1u) << all;
    // Called after the errors are counted, so anything the check itself makes the hazard log is
    // not part of the count.
    EXPECT_TRUE(idle());
}

// A pole trap under "Trap"; the pole has not moved from local y 0.
std::function<bool()> PoleTrap(TimedHazardWorld& w, bool withPole) {
    // The lambda below captures trap parts through these references, which name objects held by
    // the world, so it stays valid after this function returns.
    Object& trap = w.world.CreateObject("Trap");
    Object& pole = w.world.CreateObject("Pole", &trap.transform());
    auto& a = trap.AddComponent<ObstacleOpenCloseAuto>();
    if (withPole) a.pole = pole.transform();
    return [&pole, &a] { return pole.transform().localPosition().y == 0 && !a.open; };
}

// A key wall whose door has not moved.
std::function<bool()> KeyWall(TimedHazardWorld& w, bool withDoor, bool withBurst) {
    // Centred at height 1, the height at which the key passes, so the key does enter the volume. A
    // wall that still worked would react to it.
    Object& wall = w.s.Trigger("Wall", vec3(0, 1, 0), vec3(2, 2, 2));
    Object& door = w.world.CreateObject("Door", &wall.transform());
    auto& a = wall.AddComponent<ActionWall>();
    if (withDoor) a.door = door.transform();
    if (withBurst) a.doorParticle = TimedHazardWorld::Effect(w.world.CreateObject("Burst", &wall.transform()));
    return [&door, &a] { return door.transform().localPosition() == vec3(0) && !a.isTriger && !a.particle; };
}

// With withAnimator false the trap has a warden but nothing for it to drive.
std::function<bool()> Warden(TimedHazardWorld& w, bool withAnimator) {
    Object& trap = w.world.CreateObject("Trap");
    // Kept inactive until all its components are on, so the warden's setup sees the final object,
    // with or without an animator.
    trap.SetActive(false);
    if (withAnimator) trap.AddComponent<Animator>();
    auto& warden = trap.AddComponent<AnimatorWarden>();
    trap.SetActive(true);
    return [&warden] {
        // Asks for a wait directly, as nothing else in this setup does. A warden whose setup
        // failed must ignore the request: no sound source appears and count stays 0.
        warden.WaitVoid();
        return !warden.audioSource && warden.count == 0;
    };
}

INSTANTIATE_TEST_SUITE_P(
    Hazards, TimedHazardMissing,
    ::testing::Values(MissingCase{"PoleTrapWithoutItsPole",
                                  {"ObstacleOpenCloseAuto", "/Trap", "pole is not set"},
                                  [](TimedHazardWorld& w) { return PoleTrap(w, false); }},
                      MissingCase{"PoleTrapWithoutTheLevelManager",
                                  {"ObstacleOpenCloseAuto", "/Trap", "GameManager.manager is not set"},
                                  [](TimedHazardWorld& w) {
                                      // The world is already built when this runs, so clearing the
                                      // manager here comes after its setup and before the hazard
                                      // exists.
                                      GameManager::manager = nullptr;
                                      return PoleTrap(w, true);
                                  }},
                      MissingCase{"PoleGroupWithAnEmptyEntry",
                                  {"obstacleOpenCloseHorizontal", "/Group", "poles[0] is not set"},
                                  [](TimedHazardWorld& w) {
                                      auto& group =
                                          w.world.CreateObject("Group").AddComponent<obstacleOpenCloseHorizontal>();
                                      // Gives the list one entry that refers to nothing. That is
                                      // an error naming index 0, unlike an empty list, which waits
                                      // silently.
                                      group.poles.resize(1);
                                      // There is no pole whose state could be looked at, so this
                                      // case rests on the error checks alone.
                                      return std::function<bool()>([] { return true; });
                                  }},
                      MissingCase{"KeyWallWithoutItsDoor",
                                  {"ActionWall", "/Wall", "door is not set"},
                                  [](TimedHazardWorld& w) { return KeyWall(w, false, true); }},
                      MissingCase{"KeyWallWithoutItsBurst",
                                  {"ActionWall", "/Wall", "doorParticle is not set"},
                                  [](TimedHazardWorld& w) { return KeyWall(w, true, false); }},
                      MissingCase{"KeyWallWithoutTheMarkerEffect",
                                  {"ActionWall", "/Wall", "GameManager.manager.kupParticle is not set"},
                                  [](TimedHazardWorld& w) {
                                      // Replaces only the effect with an empty reference. The
                                      // manager itself is still set, so the message has to name
                                      // its field and not the manager.
                                      w.manager->kupParticle = Template();
                                      return KeyWall(w, true, true);
                                  }},
                      MissingCase{"TrapWardenWithoutAnAnimator",
                                  {"AnimatorWarden", "/Trap", "animator"},
                                  [](TimedHazardWorld& w) { return Warden(w, false); }},
                      MissingCase{"TrapWardenWithoutTheLevelManager",
                                  {"AnimatorWarden", "/Trap", "GameManager.manager is not set"},
                                  [](TimedHazardWorld& w) {
                                      // The animator is present in this case, so the missing
                                      // manager is the only thing left to report.
                                      GameManager::manager = nullptr;
                                      return Warden(w, true);
                                  }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
