// keyway --check warns, without failing, about devices whose stops can never be met.
#include "game/GameTypes.h"
#include "tests/app/AppTestSupport.h"

namespace kw::apptest {
namespace {

// A lever object with its handle and ground as children.
std::string LeverObject(const std::string& id, const std::string& settings) {
    // The id also serves as the object's name in the log and as the start of its references, so it
    // must be unique in the scene. The settings are pasted between two commas' worth of fields:
    // they must be at least one JSON field, without braces.
    return R"({"id": ")" + id + R"(", "components": [{"type": "Lever", "t_Lever": "#)" + id +
           R"(/Handle", "t_Ground": "#)" + id + R"(/Ground", )" + settings +
           R"(}], "children": [{"name": "Handle"}, {"name": "Ground"}]})";
}

// The direction is fixed to Forward, so the rotation of the deck is the only thing that differs
// between two scaffolds.
std::string ScaffoldObject(const std::string& id, const std::string& groundRotation) {
    return R"({"id": ")" + id + R"(", "components": [{"type": "Scoffolding", "t_Lever1": "#)" + id +
           R"(/Handle", "t_Ground": "#)" + id +
           R"(/Deck", "direction": "Forward"}], "children": [{"name": "Handle"}, )" +
           R"({"name": "Deck", "rotation": )" + groundRotation + "}]}";
}

// Mixes devices that work with ones that do not, so the check has to tell them apart and not warn
// about every device.
TEST(DeviceCheck, StopsThatCanNeverBeMetAreWarnedAboutNamingTheObject) {
    RegisterGameTypes();
    Sandbox box;
    // In these four levers the sign decides. Bridge (2.5 and -1) and Riser (-2 and 1) have
    // opposite signs and pass, while Runaway (2.5 and 1) and Sinker (2 and 1) have equal signs and
    // must be warned about.
    box.Scene("scenes/a.json",
              LeverObject("Bridge", R"("direction": "X", "closePos": 2.5, "GroundPivot": -1)") + ", " +
                  LeverObject("Runaway", R"("direction": "X", "closePos": 2.5, "GroundPivot": 1)") + ", " +
                  LeverObject("Sinker", R"("direction": "Y", "closePos": 2, "GroundPivot": 1)") + ", " +
                  LeverObject("Riser", R"("direction": "Y", "closePos": -2, "GroundPivot": 1)"));
    // The two scaffolds differ only in the turn of their deck: -90 degrees passes, 90 degrees must
    // be warned about.
    box.Scene("scenes/b.json", ScaffoldObject("Ferry", "[0, -90, 0]") + ", " + ScaffoldObject("Drifter", "[0, 90, 0]"));
    RunResult r = box.Run({"--check"});
    // Warnings alone must leave the status at zero.
    EXPECT_EQ(r.status, 0) << r.log;
    for (const char* place :
         {"scenes/a.json: object /Runaway: key 'components[0]'", "scenes/a.json: object /Sinker: key 'components[0]'",
          "scenes/b.json: object /Drifter: key 'components[0]'"})
        EXPECT_TRUE(Contains(r.log, place)) << place << "\n" << r.log;
    // The message has to quote the values set in the scene, here those of Runaway.
    EXPECT_TRUE(Contains(r.log, "closePos 2.5 and GroundPivot 1 never meet the stops")) << r.log;
    EXPECT_TRUE(Contains(r.log, "never reaches leftPos or rightPos")) << r.log;
    for (const char* fine : {"/Bridge", "/Riser", "/Ferry"}) EXPECT_FALSE(Contains(r.log, fine)) << r.log;
    // Two levers and one scaffold. The total would show a second warning about the same object,
    // which the searches above would miss.
    EXPECT_TRUE(Contains(r.log, "no errors, 3 warnings")) << r.log;
}

// A level object with its spawn point and exit door, and these objects below it.
std::string LevelObject(const std::string& id, const std::string& children) {
    // The children are pasted after a comma, so at least one object must be given. The exit gets a
    // Door component because the level's door refers to it.
    return R"({"id": ")" + id + R"(", "components": [{"type": "Level", "spawnPoint": "#)" + id +
           R"(/Spawn", "door": "#)" + id +
           R"(/Exit"}], "children": [{"name": "Spawn"}, {"name": "Exit", "components": [{"type": "Door"}]}, )" +
           children + "]}";
}

// Makes an object whose single component has one whole-number field, the shape that slots and
// blocks share.
std::string Numbered(const std::string& name, const std::string& type, const std::string& key, int number) {
    return R"({"name": ")" + name + R"(", "components": [{"type": ")" + type + R"(", ")" + key + R"(": )" +
           std::to_string(number) + "}]}";
}
std::string Slot(const std::string& name, int number) {
    return Numbered(name, "BlockTrigger", "triggerNumber", number);
}
std::string Block(const std::string& name, int number) { return Numbered(name, "blockType", "blockNumber", number); }

// Numbers are matched within one level at a time, so the scenes repeat numbers across levels on
// purpose.
TEST(DeviceCheck, SlotNumbersUsedTwiceAndBlocksWithoutASlotAreWarnedAboutWithinEachLevel) {
    RegisterGameTypes();
    Sandbox box;
    // Meadow has slots 1, 1 and 3 and blocks 1 and 2, so the second slot 1 and block 2 earn
    // warnings. Slot 3 has no block, and that is fine. Stray has number 3 as well, but Meadow's
    // slot 3 must not count for it.
    box.Scene("scenes/a.json",
              LevelObject("Meadow", Slot("Slot1", 1) + ", " + Slot("SlotAgain", 1) + ", " + Slot("Slot3", 3) + ", " +
                                        Block("Block1", 1) + ", " + Block("Block2", 2)) +
                  ", " +
                  // the same numbers again in another level: each level has its own
                  LevelObject("Pond", Slot("Slot1", 1) + ", " + Block("Block1", 1)) + ", " +
                  // a block's own template is checked where a level places it
                  LevelObject("Dell", Slot("Slot1", 1) + R"(, {"name": "Placed", "template": "templates/block4.json"})") +
                  ", " + Block("Stray", 3));  // outside every level: no slot of its own
    box.Scene("templates/block4.json", Block("Block4", 4));
    box.Scene("scenes/b.json", Slot("Elsewhere", 2));  // another scene's slot is no slot for Block2
    RunResult r = box.Run({"--check"});
    EXPECT_EQ(r.status, 0) << r.log;
    // The warning falls on the later of the two slots and names the earlier one as the other user.
    EXPECT_TRUE(Contains(r.log,
                         "scenes/a.json: object /Meadow/SlotAgain: key 'components[0]': slot number 1 is "
                         "also used by object /Meadow/Slot1"))
        << r.log;
    EXPECT_TRUE(Contains(r.log,
                         "scenes/a.json: object /Meadow/Block2: key 'components[0]': no slot (BlockTrigger) "
                         "of its level /Meadow has number 2"))
        << r.log;
    // Said of the template's object, naming the level that places it; the template alone is fine.
    EXPECT_TRUE(Contains(r.log,
                         "templates/block4.json: object /Block4: key 'components[0]': no slot (BlockTrigger) of its "
                         "level /Dell has number 4"))
        << r.log;
    // Exactly one mention: the block is reported for the level that places it, and not again for
    // the template by itself.
    EXPECT_EQ(Count(r.log, "templates/block4.json"), 1) << r.log;
    // Stray belongs to no level, so this message has no level path where the others name one.
    EXPECT_TRUE(Contains(r.log,
                         "scenes/a.json: object /Stray: key 'components[0]': no slot (BlockTrigger) of its "
                         "level has number 3"))
        << r.log;
    // Meadow's Slot1 is left out of this list because the warning about SlotAgain mentions it.
    for (const char* fine : {"/Pond", "/Meadow/Block1", "/Meadow/Slot3"}) EXPECT_FALSE(Contains(r.log, fine)) << fine;
    // The four are SlotAgain, Block2, Block4 and Stray.
    EXPECT_TRUE(Contains(r.log, "no errors, 4 warnings")) << r.log;
}

}  // namespace
}  // namespace kw::apptest
