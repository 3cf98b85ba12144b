// Reach is inclusive for every device, measured from its own reference point, and every device
// shows the overlay its reach sphere.
#include <functional>

#include "game/mechanisms/Lever.h"
#include "game/mechanisms/OneLeverTwoGround.h"
#include "game/mechanisms/Scoffolding.h"
#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// Runs the same reach checks on a Lever, a OneLeverTwoGround and a Scoffolding. A table entry
// wires up its device and hands back a closure that tells whether the device sees the player; the
// loop then moves the character around the reference point, runs a frame and compares. The devices
// take turns in one world, so a case must switch its own off before the next begins.
class ReachWorld : public MechanismWorld {};

TEST_F(ReachWorld, EveryDeviceHasThePlayerInReachExactlyAtUserDistance) {
    struct Case {
        const char* device;
        // Builds the device on an object whose handle shares its place, reach 2.5; returns "in reach".
        std::function<std::function<bool()>(Object&, Animator&, Transform&)> make;
    };
    const Case cases[] = {
        {"Lever",
         [](Object& o, Animator& handle, Transform& ground) {
             auto& d = o.AddComponent<Lever>();
             d.t_Lever = handle.transform();
             d.t_Ground = ground;
             d.UserDistance = 2.5f;
             // The capture refers to the component itself, so the closure still works after this
             // factory returns, for as long as the object lives.
             return [&d] { return d.mobileButtonOpen; };
         }},
        {"OneLeverTwoGround",
         [](Object& o, Animator& handle, Transform& ground) {
             auto& d = o.AddComponent<OneLeverTwoGround>();
             d.lever = handle.transform();
             d.ground1 = d.ground2 = ground;
             d.leverAnim = handle;
             d.UserDistance = 2.5f;
             // Reach is read from the animator's flag here, not from mobileButtonOpen.
             return [&handle] { return handle.GetBool("play"); };
         }},
        {"Scoffolding",
         [](Object& o, Animator& handle, Transform& ground) {
             auto& d = o.AddComponent<Scoffolding>();
             d.t_Lever1 = handle.transform();
             d.t_Ground = ground;
             d.lever1Anim = handle;
             d.UserDistance = 2.5f;
             return [&d] { return d.mobileButtonOpen; };
         }},
    };
    const vec3 reference(4, 0, 0);
    for (const Case& c : cases) {
        Object& o = world.CreateObject(c.device);
        o.transform().SetPosition(reference);
        Animator& handle = Handle("Handle", &o.transform());
        Object& ground = world.CreateObject("Ground");
        const auto inReach = c.make(o, handle, ground.transform());
        struct Spot {
            vec3 offset;
            bool in;
        };
        // 1.5² + 2² = 6.25 = 2.5², so the first spot lies exactly on the limit, while 2.001 gives
        // about 2.5008 and falls outside. The later spots are inside again, so the reading must
        // also recover after the player has left.
        for (const Spot& s : {Spot{vec3(1.5f, 2, 0), true}, Spot{vec3(1.5f, 2.001f, 0), false},
                              Spot{vec3(0, 0, -2.5f), true}, Spot{vec3(0, -2.5f, 0), true}}) {
            PlaceCharacter(reference + s.offset);
            Frames(1);
            EXPECT_EQ(inReach(), s.in) << c.device << " " << s.offset.y << " " << s.offset.z;
        }
        const auto& listed = world.enabled<ReachDevice>().items();
        // Exactly one entry is expected because the earlier cases deactivated their devices.
        ASSERT_EQ(listed.size(), 1u) << c.device;
        vec3 centre(0);
        float radius = 0;
        ASSERT_TRUE(listed[0]->ReachSphere(centre, radius));
        EXPECT_EQ(centre, reference);
        EXPECT_EQ(radius, 2.5f);
        o.SetActive(false);
        EXPECT_TRUE(world.enabled<ReachDevice>().items().empty());
        world.Destroy(ground);
    }
}

}  // namespace
}  // namespace kw::mechanismstest
