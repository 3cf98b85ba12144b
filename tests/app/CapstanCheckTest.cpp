// keyway --check warns, without failing, about capstans that cannot work: bars missing or beyond
// the reach, a rotor without its hinge (or with a hinge not about its up axis), a rotor with no
// PlayerCapstar over it.
#include <string>

#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

// A capstan root with its PlayerCapstar (the bars given, at 1.5 around the rotor), the rotor with
// its body, its hinge about `axis` and its CapstartDoor, and the door leaf.
std::string Capstan(const std::string& id, int bars, float reach, const std::string& axis = "[0, 1, 0]",
                    bool withCapstar = true) {
    std::string f, barObjects;
    const char* at[] = {"[0, 0, 1.5]", "[1.5, 0, 0]", "[0, 0, -1.5]", "[-1.5, 0, 0]"};
    for (int i = 0; i < bars; ++i) {
        const std::string name = "Bar" + std::to_string(i);
        f += std::string(i ? ", " : "") + "\"#" + id + "/Rotor/" + name + "\"";
        barObjects += R"(, {"name": ")" + name + R"(", "position": )" + at[i] + "}";
    }
    const std::string capstar =
        withCapstar ? R"({"type": "PlayerCapstar", "UserDistance": )" + std::to_string(reach) + R"(, "f": [)" + f + "]}"
                    : "";
    return R"({"id": ")" + id + R"(", "components": [)" + capstar + R"(], "children": [
        {"name": "Rotor", "position": [0, 1, 0], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"},
            {"type": "HingeJoint", "axis": )" +
           axis + R"(, "useMotor": true}, {"type": "CapstartDoor", "Door": "#)" + id +
           R"(/Leaf"}], "children": [{"name": "Hub"})" + barObjects + R"(]},
        {"name": "Leaf"}]})";
}

TEST(CapstanCheck, CapstansThatCannotWorkAreWarnedAboutNamingTheObject) {
    RegisterGameTypes();
    Sandbox box;
    box.Scene("scenes/a.json", Capstan("Good", 4, 2.5f) + ", " + Capstan("Short", 3, 2.5f) + ", " +
                                   Capstan("Far", 4, 1.2f) + ", " + Capstan("Tilted", 4, 2.5f, "[1, 0, 0]") + ", " +
                                   Capstan("Orphan", 4, 2.5f, "[0, 1, 0]", false));
    box.Scene("scenes/b.json", "");
    RunResult r = box.Run({"--check"});
    EXPECT_EQ(r.status, 0) << r.log;
    for (const char* said : {"object /Short: key 'components[0]'", "f sets 3 of the four bars",
                             "object /Far: key 'components[0]'", "f[0] is 1.80 from the capstan, beyond UserDistance",
                             "object /Tilted/Rotor: key 'components[3]'", "hingeJoint.axis is (1, 0, 0)",
                             "object /Orphan/Rotor: key 'components[3]'", "no PlayerCapstar on the rotor or above it"})
        EXPECT_TRUE(Contains(r.log, said)) << said << "\n" << r.log;
    EXPECT_FALSE(Contains(r.log, "/Good")) << r.log;
    EXPECT_TRUE(Contains(r.log, "no errors, 4 warnings")) << r.log;
}

}  // namespace
}  // namespace kw::apptest
