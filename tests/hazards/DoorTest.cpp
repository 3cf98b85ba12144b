// The exit door: which leaf it drives, the sound source it builds, and what calling it twice does.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "game/common/GameManager.h"
#include "game/hazards/Door.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;

// Plays the exit door through its public calls: it builds a gate with a chosen set of leaves, lets
// one frame pass so that Door finds its parts, then calls OpenDoor and looks at the leaf flags and
// the sound. DoorWorld owns the world, a silent audio system and the GameManager whose clip the
// door shares. World and audio advance together in Frames, since both playback time and leaf
// progress are compared.
constexpr float kFrame = 0.02f;

// Which leaf components the gate gets; Both is there to show which one Door picks.
enum class Leaf { Single, Double, Both, None };

struct DoorWorld {
    LogCapture log;
    World world;
    AudioSystem audio{world, AudioBackendKind::Silent};
    Object& holder = world.CreateObject("GameManager");
    Object& gate = world.CreateObject("Gate");
    Object& effect = world.CreateObject("Effect");
    Door* door = nullptr;
    OnlyFrontOpenDoor* single = nullptr;
    OnlyFrontOpenDoubleDoor* pair = nullptr;

    explicit DoorWorld(Leaf leaf) {
        holder.SetActive(false);  // its records only
        auto& manager = holder.AddComponent<GameManager>();
        // 16000 samples in one channel at 8000 per second last two seconds, so the sound is still
        // running when OpenDoor is called again after half a second.
        std::vector<float> samples(16000, 0.2f);
        manager.doorClip = Asset<AudioClip>(AudioClip::Create("door", samples, 1, 8000), "door");
        GameManager::manager = manager;
        Object& leafObject = world.CreateObject("Leaf", &gate.transform());
        if (leaf == Leaf::Single || leaf == Leaf::Both) {
            single = &gate.AddComponent<OnlyFrontOpenDoor>();
            single->door = leafObject.transform();
        }
        if (leaf == Leaf::Double || leaf == Leaf::Both) {
            pair = &gate.AddComponent<OnlyFrontOpenDoubleDoor>();
            pair->doorLeft = leafObject.transform();
            pair->doorRight = world.CreateObject("Right", &gate.transform()).transform();
        }
        world.CreateObject("Sparks", &effect.transform());
        // Second child on purpose of the lookup check: confeti must be this one and not Sparks.
        world.CreateObject("Confetti", &effect.transform());
        // Added after the leaves and the effect's children, so they are all in place when the door
        // looks for them; doorEfect is set before the first frame runs.
        door = &gate.AddComponent<Door>();
        door->doorEfect = effect;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            // The frame comes first and the audio update second, once each, which keeps playback
            // in step with the 0.02 s frames.
            RunFrame(world, kFrame);
            audio.Update();
        }
    }
};

TEST(Door, BuildsItsSoundSourceFromTheSharedClipAndFindsTheConfetti) {
    DoorWorld w(Leaf::Single);
    w.Frames(1);
    ASSERT_TRUE(w.door->audioSource);
    AudioSource& s = *w.door->audioSource;
    EXPECT_EQ(&s.object(), &w.gate);
    EXPECT_FALSE(s.playOnAwake);
    EXPECT_FALSE(s.loop);
    EXPECT_FLOAT_EQ(s.volume, 1);
    EXPECT_FLOAT_EQ(s.spatialBlend, 0.5f);
    EXPECT_EQ(s.clip.get(), GameManager::manager->doorClip.get());
    EXPECT_FALSE(s.isPlaying());
    ASSERT_TRUE(w.door->confeti);
    EXPECT_EQ(w.door->confeti->name(), "Confetti");
}

TEST(Door, PrefersTheSingleLeafAndOpensOnlyIt) {
    DoorWorld w(Leaf::Both);
    w.Frames(1);
    EXPECT_EQ(w.door->door.Get(), w.single);
    EXPECT_FALSE(w.door->doubleDoor);
    w.door->OpenDoor();
    EXPECT_TRUE(w.single->open);
    EXPECT_FALSE(w.pair->isOpen);
    EXPECT_TRUE(w.door->audioSource->isPlaying());
}

TEST(Door, DrivesADoubleLeafWhenThereIsNoSingleOne) {
    DoorWorld w(Leaf::Double);
    w.Frames(1);
    EXPECT_EQ(w.door->doubleDoor.Get(), w.pair);
    w.door->OpenDoor();
    EXPECT_TRUE(w.pair->isOpen);
    w.Frames(55);  // a little over one second of physics steps
    EXPECT_FLOAT_EQ(w.pair->input, 1);
}

TEST(Door, WithoutALeafStillPlaysItsSound) {
    DoorWorld w(Leaf::None);
    w.Frames(1);
    w.door->OpenDoor();
    EXPECT_TRUE(w.door->audioSource->isPlaying());
}

TEST(Door, CalledTwiceReplaysTheSoundAndLeavesTheLeafOpening) {
    DoorWorld w(Leaf::Single);
    w.Frames(1);
    w.door->OpenDoor();
    w.Frames(25);
    float heard = w.door->audioSource->time();
    float progress = w.single->input;
    // 25 frames are 0.5 s of sound; the lower bound leaves room for coarser playback steps.
    EXPECT_GT(heard, 0.3f);
    w.door->OpenDoor();
    EXPECT_LT(w.door->audioSource->time(), 0.01f);  // from the start again
    EXPECT_TRUE(w.door->audioSource->isPlaying());
    EXPECT_TRUE(w.single->open);
    w.Frames(1);
    // One more frame adds just its own 0.02, so the second call neither restarts the leaf nor
    // speeds it up.
    EXPECT_NEAR(w.single->input, progress + kFrame, 1e-5f);
}

TEST(Door, WithoutALevelManagerTheSoundHasNoClipAndTheGapIsReported) {
    LogCapture log;
    World world;
    // The manager is static and shared by the tests in this program, so it is cleared here instead
    // of relying on the order in which they run.
    GameManager::manager = nullptr;
    Object& gate = world.CreateObject("Gate");
    Door& door = gate.AddComponent<Door>();
    RunFrame(world, kFrame);
    EXPECT_TRUE(log.HasError({"Door", "/Gate", "GameManager.manager is not set"}));
    ASSERT_TRUE(door.audioSource);
    EXPECT_FALSE(door.audioSource->clip);
    door.OpenDoor();  // no leaf, no clip: nothing to do, nothing breaks
}

}  // namespace
}  // namespace kw
