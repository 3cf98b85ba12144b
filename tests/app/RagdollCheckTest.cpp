// keyway --check warns, without failing, about a ragdoll controller whose parts list is too short
// for the entries it addresses.
#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

// A ragdoll object: a root body and `parts` jointed parts below it, and its controller.
std::string RagdollObject(const std::string& id, int parts) {
    std::string children, list;
    for (int i = 0; i < parts; ++i) {
        const std::string name = "Part" + std::to_string(i);
        children += std::string(i ? ", " : "") + R"({"name": ")" + name +
                    R"(", "components": [{"type": "BoxCollider"}, {"type": "Rigidbody"}, {"type": "ConfigurableJoint"}]})";
        list += std::string(i ? ", " : "") + R"("#)" + id + "/Root/" + name + R"(")";
    }
    return R"({"id": ")" + id + R"(", "components": [{"type": "PlayerController", "ragdollPlayer": "#)" + id +
           R"(/Root", "ragdollParts": [)" + list + R"(]}], "children": [{"name": "Root", "components": )" +
           R"([{"type": "BoxCollider"}, {"type": "Rigidbody"}, {"type": "ConfigurableJoint"}], "children": [)" +
           children + "]}]}";
}

TEST(RagdollCheck, APartsListShorterThanFifteenIsWarnedAboutNamingTheObject) {
    RegisterGameTypes();
    Sandbox box;
    box.Scene("scenes/a.json", RagdollObject("Stubby", 14) + ", " + RagdollObject("Whole", 15));
    box.Scene("scenes/b.json", RagdollObject("Roomy", 20));
    RunResult r = box.Run({"--check"});
    EXPECT_EQ(r.status, 0) << r.log;
    EXPECT_TRUE(Contains(r.log, "scenes/a.json: object /Stubby: key 'components[0]'")) << r.log;
    EXPECT_TRUE(Contains(r.log, "ragdollParts holds 14 joints; at least 15 are needed")) << r.log;
    for (const char* fine : {"/Whole", "/Roomy"}) EXPECT_FALSE(Contains(r.log, fine)) << r.log;
    EXPECT_TRUE(Contains(r.log, "no errors, 1 warning")) << r.log;
}

}  // namespace
}  // namespace kw::apptest
