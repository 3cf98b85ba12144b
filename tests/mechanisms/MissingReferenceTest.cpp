// A device left without a reference it needs says so once, naming its object and the field, and
// then does nothing: no other log, nothing moved, no button shown.
#include <functional>

#include "game/mechanisms/Lever.h"
#include "game/mechanisms/OneLeverTwoGround.h"
#include "game/mechanisms/Scoffolding.h"
#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// Gives each device all but one of its references, plays both kinds of press at it, and checks
// that the single log line is the error and that nothing else changed. The cases share one world,
// so each has to undo what it did before the next begins.
class MissingWorld : public MechanismWorld {};

TEST_F(MissingWorld, ADeviceWithoutAReferenceLogsOnceAndDoesNothing) {
    struct Case {
        const char* field;
        std::function<void(Object&, Transform&)> make;  // on the device's object, with a spare transform
    };
    const Case cases[] = {
        {"t_Ground", [](Object& o, Transform& spare) { o.AddComponent<Lever>().t_Lever = spare; }},
        {"t_Lever", [](Object& o, Transform& spare) { o.AddComponent<Lever>().t_Ground = spare; }},
        {"ground2",
         [](Object& o, Transform& spare) {
             auto& d = o.AddComponent<OneLeverTwoGround>();
             d.lever = spare;
             d.ground1 = spare;
         }},
        {"t_Ground", [](Object& o, Transform& spare) { o.AddComponent<Scoffolding>().t_Lever1 = spare; }},
        {"GameManager.manager",
         [](Object& o, Transform& spare) {
             // Cleared before the device exists and left so for all its frames; the loop puts it
             // back afterwards.
             GameManager::manager = nullptr;
             auto& d = o.AddComponent<Scoffolding>();
             d.t_Lever1 = spare;
             d.t_Ground = spare;
         }},
    };
    for (const Case& c : cases) {
        Object& device = world.CreateObject("Device");
        // As a child it goes away with the device, and its local pose starts at zero, so any
        // movement shows.
        Object& spare = world.CreateObject("Spare", &device.transform());
        c.make(device, spare.transform());
        log.Clear();
        // Touch flag and key together reach the device whichever input it reads.
        board->InteractionButtonDown = true;
        Frame(Key("E", true));
        Frames(30);
        Frame(Key("E", false));
        // Counts lines of every level, so a stray warning fails too.
        EXPECT_EQ(log.lines().size(), 1u) << c.field;
        EXPECT_TRUE(log.HasError({"Device", c.field, "is not set"})) << c.field;
        EXPECT_FALSE(interaction->activeSelf()) << c.field;
        EXPECT_EQ(spare.transform().localPosition(), vec3(0)) << c.field;
        EXPECT_EQ(spare.transform().localRotation(), kIdentity) << c.field;
        GameManager::manager = holder.GetComponent<GameManager>();
        world.Destroy(device);
        // Lets the destroyed device go before another of the same name is made.
        Frames(1);
    }
}

}  // namespace
}  // namespace kw::mechanismstest
