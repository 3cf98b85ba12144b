// The scaffold: swings of its spring handle (rise on the frame time, fall on the physics step),
// the reversal at the top of each, and the slide to the stop on its side.
#include "game/mechanisms/Scoffolding.h"

#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// Drives a scaffold frame by frame through button or key presses and watches its handle angle, its
// groundL and groundR flags and its deck position. A press starts a swing, the flags change over
// at the top of it, and the deck then slides toward the chosen side while the handle falls back.
// The helpers read through the device pointer, so a test that makes another scaffold must repoint
// it before using them.
class ScaffoldWorld : public MechanismWorld {
protected:
    ScaffoldWorld() { device = &Make(); }
    // A scaffold whose handle is at the origin and whose deck rides a track at (0, 0, 8).
    Scoffolding& Make() {
        Object& o = world.CreateObject("Scaffold");
        Scoffolding& scaffold = o.AddComponent<Scoffolding>();
        Animator& handle = Handle("Handle", &o.transform());
        Object& track = world.CreateObject("Track");
        track.transform().SetPosition(vec3(0, 0, 8));
        Object& ground = world.CreateObject("Deck", &track.transform());
        scaffold.t_Lever1 = handle.transform();
        scaffold.t_Ground = ground.transform();
        scaffold.lever1Anim = handle;
        return scaffold;
    }
    float HandleAngle() const { return device->t_Lever1->localEulerAngles().z; }
    float DeckX() const { return device->t_Ground->localPosition().x; }
    // The button is down for a single frame, which starts one swing; left down, it would start
    // another after each fall.
    void Tap() {
        board->InteractionButtonDown = true;
        Frames(1);
        board->InteractionButtonDown = false;
    }

    Scoffolding* device = nullptr;
};

TEST_F(ScaffoldWorld, AHeldButtonReversesTheScaffoldAtTheTopOfEachSwing) {
    Frames(1);
    board->InteractionButtonDown = true;
    std::vector<bool> sentLeft;
    std::vector<float> anglesAtFlip;
    bool left = device->groundL, right = device->groundR;
    for (int i = 0; i < 300; ++i) {
        Frames(1);
        // Comparing both flags with the previous frame's catches a change-over in the very frame
        // it happens, while the handle is still at its top angle.
        if (device->groundL != left || device->groundR != right) {
            EXPECT_NE(device->groundL, device->groundR);
            sentLeft.push_back(device->groundL);
            anglesAtFlip.push_back(HandleAngle());
        }
        left = device->groundL;
        right = device->groundR;
    }
    ASSERT_GE(sentLeft.size(), 3u);
    for (size_t i = 0; i < sentLeft.size(); ++i) {
        // The first swing sends the deck left, the next right, and so on, so even entries are
        // left. Three entries are the fewest that show it turning back both ways.
        EXPECT_EQ(sentLeft[i], i % 2 == 0) << i;
        EXPECT_NEAR(anglesAtFlip[i], 110, 1e-3f) << i;
    }
    EXPECT_TRUE(device->lever1Anim->GetBool("playGreen"));
    EXPECT_FALSE(device->lever1Anim->GetBool("playRed"));
}

TEST_F(ScaffoldWorld, TheRiseLastsAtLeastHalfASecondAtSpeedTwo) {
    for (const float dt : {1 / 60.0f, 0.02f, 0.05f, 0.1f}) {
        Frames(1, dt);
        // Taken before the press frame, so that frame's time counts toward the rise.
        const double pressed = world.time().frameTime();
        board->InteractionButtonDown = true;
        Frames(1, dt);
        board->InteractionButtonDown = false;
        // Successive swings go opposite ways, so the wait is for a change from the current side,
        // not for a fixed one.
        const bool leftBefore = device->groundL;
        FramesUntil([&] { return device->groundL != leftBefore; }, 200, dt);
        // Only a lower bound, since the top can be noticed only at the end of a whole frame, which
        // may come later with long frames.
        EXPECT_GE(world.time().frameTime() - pressed, 0.5 - 1e-4) << dt;
        // Letting the handle fall all the way back gives the next frame length a start from rest.
        FramesUntil([&] { return !device->lever1anim; }, 200, dt);
        EXPECT_FLOAT_EQ(HandleAngle(), 0) << dt;
    }
}

TEST_F(ScaffoldWorld, APressDuringASwingIsIgnoredAndAPressWhileSlidingReversesAtTheTop) {
    device->isMobile = false;
    Frames(1);
    Frame(Key("E", true));
    Frame(Key("E", false));
    Frames(5);
    Frame(Key("E", true));  // still rising
    Frame(Key("E", false));
    FramesUntil([&] { return !device->lever1anim; }, 200);
    EXPECT_TRUE(device->groundL);
    // moveDir already holds the side for the next swing, while groundL shows the current slide.
    // Had the second press counted, the two would not stand this way after one swing.
    EXPECT_EQ(device->moveDir, Scoffolding::Move::Right);
    const float x = DeckX();
    // Guards the rest of the test: at the stop, the next press would no longer be a reversal in
    // mid-slide.
    ASSERT_GT(x, device->leftPos);  // still on its way left
    Frame(Key("E", true));
    Frame(Key("E", false));
    FramesUntil([&] { return device->groundR; }, 200);
    const float turnedAt = DeckX();
    Frames(10);
    EXPECT_GT(DeckX(), turnedAt);  // going right at once
    // Keyboard mode leaves the colours alone.
    EXPECT_TRUE(device->lever1Anim->GetBool("playRed"));
    EXPECT_FALSE(device->lever1Anim->GetBool("playGreen"));
}

TEST_F(ScaffoldWorld, AlongItsParentTheSlideSoundsAtHalfPitchOnlyWhileItMoves) {
    struct Case {
        Scoffolding::Direction direction;
        bool sound;
    };
    for (const Case& c : {Case{Scoffolding::Direction::Right, true}, Case{Scoffolding::Direction::Forward, false}}) {
        // Direction and pose are set before this scaffold has run a frame, so its setup already
        // sees them.
        device->direction = c.direction;
        device->t_Ground->SetLocalPosition(vec3(0));
        // Forward: the deck's forward axis along its parent's -x.
        device->t_Ground->SetLocalEulerAngles(vec3(0, c.direction == Scoffolding::Direction::Forward ? -90.0f : 0, 0));
        Frames(1);
        ASSERT_TRUE(device->audioSource);
        AudioSource& sound = *device->audioSource;
        EXPECT_FLOAT_EQ(sound.pitch, 0.5f);
        EXPECT_TRUE(sound.loop);
        EXPECT_FLOAT_EQ(sound.spatialBlend, 1);
        EXPECT_EQ(sound.clip.get(), GameManager::manager->woodSlideClip.get());
        Frames(20);
        EXPECT_FALSE(sound.isPlaying());  // idle until the handle is first worked
        EXPECT_EQ(DeckX(), 0);
        Tap();
        FramesUntil([&] { return device->groundL; }, 200);
        Frames(10);
        EXPECT_LT(DeckX(), 0);
        EXPECT_EQ(sound.isPlaying(), c.sound);
        Frames(200);
        EXPECT_LE(DeckX(), device->leftPos);
        // The deck may pass its stop by no more than one step of 0.02 s at Speed, plus rounding.
        EXPECT_GT(DeckX(), device->leftPos - device->Speed * 0.02f - 1e-3f);
        // No sideways drift: in the turned case, sliding along the wrong axis would show up in z.
        EXPECT_NEAR(device->t_Ground->localPosition().z, 0, 1e-3f);
        EXPECT_FALSE(sound.isPlaying());
        // Then right again, to its right stop.
        Tap();
        // Covers both the swing and the whole slide back from the left stop.
        Frames(250);
        EXPECT_GE(DeckX(), device->rightPos);
        EXPECT_FALSE(sound.isPlaying());
        // The old scaffold stays in the world, so it is switched off to keep it from answering the
        // next case's taps.
        device->object().SetActive(false);
        device = &Make();  // a fresh one for the next case
    }
}

}  // namespace
}  // namespace kw::mechanismstest
