// The block-slot door: open while its three slots each hold their block, closed when any is taken
// out; the sound replayed on each change, the particle on each opening, and the slide at animSpeed
// that stops on the marker.
#include "game/mechanisms/OpenDoor.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// The member initialisers at the bottom create the objects once the base has built world, and the
// constructor body then wires them together. No frame has run by then, so a test can still change
// a reference or fill the slots before the door's first update.
class OpenDoorWorld : public MechanismWorld {
protected:
    // Three slots, the door leaf at the closed marker (0, 0, 0) and the open one 3 m up; the
    // sound is one second long.
    OpenDoorWorld() {
        for (int i = 0; i < 3; ++i) {
            BlockTrigger& slot = world.CreateObject("Slot" + std::to_string(i + 1)).AddComponent<BlockTrigger>();
            slot.triggerNumber = i + 1;
            slots.push_back(&slot);
        }
        door.trigger1 = *slots[0];
        door.trigger2 = *slots[1];
        door.trigger3 = *slots[2];
        door.door = leaf.transform();
        closedMarker.transform().SetPosition(vec3(0, 0, 0));
        openMarker.transform().SetPosition(vec3(0, 3, 0));
        door.doorClosed = closedMarker.transform();
        door.doorOpened = openMarker.transform();
        AudioSource& sound = door.object().AddComponent<AudioSource>();
        // Neither the sound nor the effect may start by itself, or the tests could not tell that
        // the door started them.
        sound.playOnAwake = false;
        // 8000 mono samples at 8000 Hz make the one second, long enough for the sound to be still
        // playing 0.4 s after a start.
        sound.clip = Asset<AudioClip>(AudioClip::Create("door", std::vector<float>(8000, 0.1f), 1, 8000), "door");
        door.audioSource = sound;
        ParticleSystem& effect = door.object().AddComponent<ParticleSystem>();
        effect.playOnAwake = false;
        door.particle = effect;
    }

    // Writes the slots' flags directly, so no block has to be carried into a volume.
    void Fill(bool a, bool b, bool c) {
        slots[0]->trigger = a;
        slots[1]->trigger = b;
        slots[2]->trigger = c;
    }
    float Height() const { return leaf.transform().position().y; }
    AudioSource& Sound() const { return *door.audioSource; }
    ParticleSystem& Effect() const { return *door.particle; }

    Object& leaf = world.CreateObject("Leaf");
    Object& closedMarker = world.CreateObject("DoorClosed");
    Object& openMarker = world.CreateObject("DoorOpened");
    OpenDoor& door = world.CreateObject("SlotDoor").AddComponent<OpenDoor>();
    std::vector<BlockTrigger*> slots;
};

TEST_F(OpenDoorWorld, OpensOnlyWithAllThreeBlocksIn) {
    struct Case {
        bool a, b, c, opened;
    };
    // The rows run in turn on one door, so each starts from the state the last one left: the fifth
    // row closes an open door, and the sixth opens it again.
    for (const Case& k : {Case{true, true, false, false}, Case{true, false, true, false},
                          Case{false, true, true, false}, Case{true, true, true, true}, Case{false, true, true, false},
                          Case{true, true, true, true}, Case{false, false, false, false}}) {
        Fill(k.a, k.b, k.c);
        Frames(1);
        EXPECT_EQ(door.opened, k.opened) << k.a << k.b << k.c;
    }
}

// Each change of state replays the sound from its start; only opening plays the particle.
TEST_F(OpenDoorWorld, TakingABlockOutClosesAndReplaysTheSoundPuttingItBackReplaysBoth) {
    struct Step {
        const char* name;
        bool third;  // the third block in its slot
        bool opened, soundFromStart, particlePlays;
    };
    // Two blocks in leave the door closed, so the first row below is a real change of state.
    Fill(true, true, false);
    Frames(1);
    EXPECT_FALSE(Sound().isPlaying()) << "no change, no sound";
    for (const Step& s : {Step{"AllIn", true, true, true, true}, Step{"Stays", true, true, false, false},
                          Step{"OneOut", false, false, true, false}, Step{"BackIn", true, true, true, true}}) {
        // Clears what the previous row started, so emission seen after the change can only come
        // from this row.
        Effect().Stop();
        Effect().Clear();
        Frames(20);  // the sound has played on for 0.4 s
        slots[2]->trigger = s.third;
        Frames(1);
        EXPECT_EQ(door.opened, s.opened) << s.name;
        // A restarted sound is at most a frame or so in, while one left alone in the "Stays" row
        // is past 0.4 s; 0.05 separates the two.
        EXPECT_EQ(Sound().isPlaying() && Sound().time() < 0.05f, s.soundFromStart) << s.name << " " << Sound().time();
        EXPECT_EQ(Effect().isEmitting(), s.particlePlays) << s.name;
    }
}

TEST_F(OpenDoorWorld, SlidesAtAnimSpeedAndStopsExactlyOnTheMarker) {
    Frames(1);  // started, closed
    for (float animSpeed : {2.0f, 4.0f, 7.0f}) {
        door.animSpeed = animSpeed;
        const float step = 0.02f * animSpeed;
        // At speed 7 a frame moves 0.14 m, so 3 m takes 21.4 frames, rounded up to 22, and the
        // limit is 23.
        const int most = int(std::ceil(3 / step)) + 1;  // 3 m, and the frame of the change
        // Each pass ends on its marker, so the next one has the full 3 m to travel back.
        for (bool open : {true, false}) {
            Fill(open, true, true);
            Frames(1);
            // Measured after the frame of the change, so the ten frames that follow are all full
            // steps; even at speed 7 they cover 1.4 m and stay short of the marker.
            const float from = Height();
            Frames(10);
            EXPECT_NEAR(std::abs(Height() - from), 10 * step, 1e-4f) << animSpeed;
            const Transform& marker = (open ? openMarker : closedMarker).transform();
            // The 11 counts the frame of the change and the ten measured ones. The positions are
            // compared exactly, so a leaf that stopped merely close to the marker would run into
            // the 400-frame limit.
            const int frames = 11 + FramesUntil([&] { return leaf.transform().position() == marker.position(); }, 400);
            EXPECT_LE(frames, most) << animSpeed;
            EXPECT_GE(frames, most - 2) << animSpeed;
            Frames(5);
            EXPECT_EQ(leaf.transform().position(), marker.position()) << "stays " << animSpeed;
        }
    }
}

TEST_F(OpenDoorWorld, FollowsAMarkerThatMoves) {
    Fill(true, true, true);
    Frames(100);
    // The door has to read the marker's position as it goes, not keep the one it started with. The
    // default animSpeed must cover this 1 m in 0.6 s.
    openMarker.transform().SetPosition(vec3(1, 3, 0));
    Frames(30);
    EXPECT_EQ(leaf.transform().position(), openMarker.transform().position());
}

TEST(OpenDoorReferences, AMissingSlotIsReportedOnceAndTheDoorStays) {
    struct Case {
        const char* field;
        void (*spoil)(OpenDoor&);
    };
    for (const Case& c : {Case{"trigger2", [](OpenDoor& d) { d.trigger2 = nullptr; }},
                          Case{"doorOpened", [](OpenDoor& d) { d.doorOpened = nullptr; }},
                          Case{"door", [](OpenDoor& d) { d.door = nullptr; }}}) {
        test::LogCapture log;
        World world;
        OpenDoor& door = world.CreateObject("SlotDoor").AddComponent<OpenDoor>();
        std::vector<BlockTrigger*> slots;
        for (int i = 0; i < 3; ++i) {
            slots.push_back(&world.CreateObject("Slot").AddComponent<BlockTrigger>());
            // With every slot filled, only the spoiled reference can keep the door closed.
            slots.back()->trigger = true;
        }
        door.trigger1 = *slots[0];
        door.trigger2 = *slots[1];
        door.trigger3 = *slots[2];
        door.door = world.CreateObject("Leaf").transform();
        door.doorClosed = world.CreateObject("Closed").transform();
        door.doorOpened = world.CreateObject("Opened").transform();
        c.spoil(door);
        // Several frames, so a report repeated on each update would be counted more than once.
        test::RunFrames(world, 5);
        int reports = 0;
        // The text after the field name keeps "door" from also matching a report about
        // "doorOpened".
        for (const std::string& e : log.errors())
            reports += e.find(std::string(c.field) + " is not set") != std::string::npos;
        EXPECT_EQ(reports, 1) << c.field;
        EXPECT_FALSE(door.opened) << c.field;
    }
}

TEST_F(OpenDoorWorld, WithoutASoundItStillOpens) {
    // Unlike the references above, a missing sound is reported but does not stop the door from
    // working.
    door.audioSource = nullptr;
    Fill(true, true, true);
    Frames(100);
    EXPECT_TRUE(door.opened);
    EXPECT_EQ(leaf.transform().position(), openMarker.transform().position());
    EXPECT_TRUE(log.HasError({"audioSource is not set"}));
}

}  // namespace
}  // namespace kw::mechanismstest
