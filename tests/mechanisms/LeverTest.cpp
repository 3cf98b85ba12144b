// The lever: reach, the touch and key presses, the handle stroke and the ground's travel with its
// sound and effects.
#include "game/mechanisms/Lever.h"

#include "game/controls/DesktopControls.h"
#include "tests/mechanisms/MechanismsTestSupport.h"

namespace kw::mechanismstest {
namespace {

// Runs a lever through whole frames and follows the chain from the player's distance to a press,
// the handle's stroke and then the ground's slide. MakeLever builds the parts on top of the level
// from MechanismWorld. A touch lever reads the board's InteractionButtonDown, while one with
// isMobile false reads the E key, so tests choose the mode before the first frame. That first
// frame comes before any press, because in it the lever makes its sound source and sees the
// player. At the default Speed of 2 a full stroke takes 25 frames to open and 50 to return, which
// sets the frame counts below.
class LeverWorld : public MechanismWorld {
protected:
    // A lever at the origin; its ground under a parent at (10, 0, 0), starting at its closed stop.
    Lever& MakeLever(const std::string& name, vec3 at = vec3(0)) {
        Object& o = world.CreateObject(name);
        o.transform().SetPosition(at);
        Lever& lever = o.AddComponent<Lever>();
        Animator& handle = Handle(name + "Handle", &o.transform());
        Object& track = world.CreateObject(name + "Track");
        // The parent's offset keeps local and world positions apart: a lever that mixed them up
        // would put the ground 10 off.
        track.transform().SetPosition(vec3(10, 0, 0));
        Object& ground = world.CreateObject(name + "Ground", &track.transform());
        lever.t_Lever = handle.transform();
        lever.t_Ground = ground.transform();
        lever.handleAnim = handle;
        lever.GroundPivot = -1;
        // The slide starts from wherever the ground stands, so a test that changes closePos or
        // direction has to place the ground again.
        ground.transform().SetLocalPosition(vec3(lever.closePos, 0, 0));
        return lever;
    }

    // A level, not a single press: the flag stays up until Hold(false), and the lever does not
    // take it down.
    void Hold(bool down) { board->InteractionButtonDown = down; }
    float GroundX(const Lever& l) const { return l.t_Ground->localPosition().x; }
    // DeltaAngle gives a signed angle, so a handle turned to 270 reads as -90.
    float HandleAngle(const Lever& l) const { return DeltaAngle(0, l.t_Lever->localEulerAngles().z); }
};

TEST_F(LeverWorld, ThePlayerExactlyAtTheReachRadiusIsInReach) {
    struct Case {
        vec3 at;
        bool inReach;
    };
    Lever& lever = MakeLever("Lever");
    lever.UserDistance = 2.5f;
    // The distance counts height too: (1.5, 2, 0) is sqrt(2.25 + 4) = 2.5 away, exactly the reach,
    // and 0.001 more height puts it outside. The cases alternate in and out, so each one is also a
    // transition for the button.
    for (const Case& c : {Case{vec3(1.5f, 2, 0), true}, Case{vec3(1.5f, 2.001f, 0), false},
                          Case{vec3(0, 0, -2.5f), true}, Case{vec3(0, 0, 2.51f), false}}) {
        PlaceCharacter(c.at);
        Frames(1);
        EXPECT_EQ(lever.mobileButtonOpen, c.inReach) << c.at.y << " " << c.at.z;
        EXPECT_EQ(interaction->activeSelf(), c.inReach);
    }
}

TEST_F(LeverWorld, AHeldButtonFlipsTheLeverAtEachEndOfEveryStroke) {
    Lever& lever = MakeLever("Lever");
    Frames(1);
    Hold(true);
    std::vector<float> flipsAt;  // the stroke position at each flip
    bool was = lever.isOpen;
    for (int i = 0; i < 200; ++i) {  // four seconds: 0.5 s up, 1 s down, twice and more
        // Read before the frame, since the frame that flips the lever may also move the handle off
        // its stop.
        const float before = lever.input;
        Frames(1);
        if (lever.isOpen != was) flipsAt.push_back(before);
        was = lever.isOpen;
    }
    // Flips fall at about 0, 0.5, 1.5, 2, 3 and 3.5 s. The even ones start from the closed end at
    // 0, the odd ones from the open end at 1.
    ASSERT_GE(flipsAt.size(), 5u);
    for (size_t i = 0; i < flipsAt.size(); ++i) EXPECT_FLOAT_EQ(flipsAt[i], i % 2 == 0 ? 0.0f : 1.0f) << i;
    Hold(false);
    const bool after = lever.isOpen;
    // Two seconds outlast the longest stroke, so a further flip would show here.
    Frames(100);
    EXPECT_EQ(lever.isOpen, after);
}

TEST_F(LeverWorld, TouchTurnsTheHandleGreenForGoodAndKeysLeaveItRed) {
    struct Case {
        bool isMobile;
        bool red, green;
    };
    for (const Case& c : {Case{true, false, true}, Case{false, true, false}}) {
        Lever& lever = MakeLever(c.isMobile ? "Touch" : "Keys");
        lever.isMobile = c.isMobile;
        Animator& handle = *lever.handleAnim;
        Frames(1);
        EXPECT_TRUE(handle.GetBool("playRed"));
        EXPECT_FALSE(handle.GetBool("playGreen"));
        for (int press = 0; press < 2; ++press) {  // open, then close again
            if (c.isMobile) {
                Hold(true);
                Frames(1);
                Hold(false);
            } else {
                Frame(Key("E", true));
                Frame(Key("E", false));
            }
            EXPECT_EQ(lever.isOpen, press == 0) << c.isMobile;
            // The second press must find the handle at rest, as a flip happens only at an end of
            // the stroke; 1.2 s covers either direction.
            Frames(60);
            EXPECT_EQ(handle.GetBool("playRed"), c.red) << c.isMobile;
            EXPECT_EQ(handle.GetBool("playGreen"), c.green) << c.isMobile;
        }
        lever.object().SetActive(false);
    }
}

TEST_F(LeverWorld, TheGroundSlidesToEachStopWithTheSoundOnlyAlongX) {
    struct Case {
        Lever::Direction direction;
        float closePos, GroundPivot;
        bool sound;
    };
    for (const Case& c : {Case{Lever::Direction::X, 2.5f, -1, true}, Case{Lever::Direction::Y, -2, 1, false},
                          Case{Lever::Direction::Z, 1.5f, -1, false}}) {
        Lever& lever = MakeLever("Lever");
        lever.isMobile = false;
        lever.direction = c.direction;
        lever.closePos = c.closePos;
        lever.GroundPivot = c.GroundPivot;
        // The enum value serves as the vector index, so X, Y and Z must stay 0, 1 and 2.
        const int axis = int(c.direction);
        vec3 start(0);
        start[axis] = c.closePos;
        lever.t_Ground->SetLocalPosition(start);
        const auto along = [&] { return lever.t_Ground->localPosition()[axis]; };
        Frames(1);
        ASSERT_TRUE(lever.audioSource);
        AudioSource& sound = *lever.audioSource;
        EXPECT_EQ(&sound.object(), &lever.t_Ground->object());
        EXPECT_EQ(sound.clip.get(), GameManager::manager->woodSlideClip.get());
        EXPECT_TRUE(sound.loop);
        EXPECT_FALSE(sound.playOnAwake);
        EXPECT_FLOAT_EQ(sound.spatialBlend, 1);

        Frame(Key("E", true));
        Frame(Key("E", false));
        // About 25 of these frames go to the handle, which leaves the ground only a few steps from
        // its closed stop.
        Frames(30);  // the handle is thrown; the ground is on its way
        EXPECT_TRUE(lever.leverOpen);
        EXPECT_GT(std::abs(along()), 0.01f);
        EXPECT_LT(std::abs(along()), std::abs(c.closePos));
        EXPECT_EQ(sound.isPlaying(), c.sound);
        Frames(100);
        // The ground moves in whole steps of 2 * 0.02 = 0.04, so it can pass a stop by up to that
        // much before it halts.
        const float step = lever.Speed * 0.02f;
        EXPECT_NEAR(along(), 0, step + 1e-4f);  // at the open stop, at most one step past it
        EXPECT_FALSE(sound.isPlaying());
        EXPECT_EQ(lever.t_Ground->localPosition()[(axis + 1) % 3], 0);  // only its own axis moves

        Frame(Key("E", true));
        Frame(Key("E", false));
        // One second for the handle to return and up to 1.25 s for the longest slide of 2.5 fit
        // into these three.
        Frames(150);
        EXPECT_FALSE(lever.leverOpen);
        EXPECT_NEAR(along(), c.closePos, step + 1e-4f);
        EXPECT_FALSE(sound.isPlaying());
        // Every lever here stands at the origin and listens to E, so an active one would answer
        // the next case's presses too.
        lever.object().SetActive(false);
    }
}

TEST_F(LeverWorld, AtSpeedTwoTheHandleOpensInHalfASecondAndReturnsInOne) {
    Lever& lever = MakeLever("Lever");
    lever.isMobile = false;
    Frames(1);
    Frame(Key("E", true));
    // The frame that delivered the key already moved the handle, hence the extra 1. E stays down
    // until the return: a key lever flips on the press, not while held.
    const int opening = 1 + FramesUntil([&] { return lever.leverOpen; }, 100);
    EXPECT_NEAR(opening * 0.02f, 0.5f, 0.021f);
    EXPECT_NEAR(HandleAngle(lever), -90, 1e-3f);
    EXPECT_EQ(Count("Sparks"), 1);
    Object* first = world.FindPath("/Sparks");
    // One effect copy appears at the end of each stroke, 1.75 along x from the ground. The
    // tolerance leaves room for a ground step of 0.04 in the same frame.
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(glm::distance(first->transform().position(), lever.t_Ground->position() + vec3(1.75f, 0, 0)), 0,
                0.05f);

    Frames(100);
    Frame(Key("E", false));
    Frame(Key("E", true));
    const int returning = 1 + FramesUntil([&] { return !lever.leverOpen; }, 100);
    EXPECT_NEAR(returning * 0.02f, 1.0f, 0.021f);
    EXPECT_NEAR(HandleAngle(lever), 0, 1e-3f);
    EXPECT_EQ(Count("Sparks"), 2);
}

TEST_F(LeverWorld, LeavingReachMidStrokeFinishesTheStrokeAndTheSlide) {
    Lever& lever = MakeLever("Lever");
    Frames(1);
    Hold(true);
    Frames(1);
    Hold(false);
    // The handle is only about a quarter of the way up when the player leaves.
    Frames(5);
    PlaceCharacter(vec3(50, 0, 0));
    Frames(1);
    EXPECT_FALSE(interaction->activeSelf());
    Frames(150);
    EXPECT_TRUE(lever.leverOpen);
    EXPECT_FLOAT_EQ(lever.input, 1);
    EXPECT_NEAR(GroundX(lever), 0, 0.05f);
}

TEST_F(LeverWorld, AFlipWhileTheGroundSlidesKeepsTheSoundUntilTheNextStop) {
    Lever& lever = MakeLever("Lever");
    lever.isMobile = false;
    Frames(1);
    Frame(Key("E", true));
    Frame(Key("E", false));
    Frames(30);
    ASSERT_TRUE(lever.audioSource->isPlaying());
    const float held = GroundX(lever);
    Frame(Key("E", true));
    Frame(Key("E", false));
    // 0.4 s is less than half of the return stroke, so the ground has not been released towards
    // its closed stop yet.
    Frames(20);  // the handle travels back; the ground holds
    EXPECT_FLOAT_EQ(GroundX(lever), held);
    EXPECT_TRUE(lever.audioSource->isPlaying());
    Frames(150);
    EXPECT_NEAR(GroundX(lever), lever.closePos, 0.05f);
    EXPECT_FALSE(lever.audioSource->isPlaying());
}

TEST_F(LeverWorld, TheButtonIsShownAndHiddenOnlyOnTransitionsAndOneDeviceHidesItForAll) {
    Lever& near = MakeLever("Near", vec3(0, 0, 0));
    Lever& far = MakeLever("Far", vec3(1.5f, 0, 0));
    PlaceCharacter(vec3(0.75f, 0, 0));  // in reach of both
    Frames(1);
    EXPECT_TRUE(interaction->activeSelf());
    board->DisableControls();  // a heart lost: the controls are switched off
    Frames(5);
    EXPECT_FALSE(interaction->activeSelf());  // not shown again while the player stays
    // Switched on by hand, so that Near hiding it can be seen.
    interaction->SetActive(true);
    // This is about 1.58 from Near but 0.5 from Far. Far has not lost the player, so it does not
    // show the button again.
    PlaceCharacter(vec3(1.5f, 0, 0.5f));  // out of Near's reach, still in Far's
    Frames(1);
    EXPECT_FALSE(near.mobileButtonOpen);
    EXPECT_TRUE(far.mobileButtonOpen);
    EXPECT_FALSE(interaction->activeSelf());
    PlaceCharacter(vec3(0.75f, 0, 0));  // back in Near's reach
    Frames(1);
    EXPECT_TRUE(interaction->activeSelf());
}

TEST_F(LeverWorld, TheKeyPromptFacesTheCameraInReachAndGoesOutOfReach) {
    Lever& lever = MakeLever("Lever");
    lever.isMobile = false;
    Object& prompt = world.CreateObject("Prompt", &lever.transform());
    prompt.transform().SetLocalPosition(vec3(0, 1, 0));
    prompt.SetActive(false);
    lever.keySprite = prompt;
    Frames(2);
    ASSERT_TRUE(prompt.activeSelf());
    // Taken after the frames, from where the camera rig stands by then.
    const vec3 toCamera = glm::normalize(rig.transform().position() - prompt.transform().position());
    EXPECT_NEAR(glm::dot(prompt.transform().forward(), toCamera), 1, 1e-4f);
    EXPECT_FALSE(interaction->activeSelf());  // keyboard mode never shows the touch button
    PlaceCharacter(vec3(5, 0, 0));
    Frames(1);
    EXPECT_FALSE(prompt.activeSelf());
}

TEST_F(LeverWorld, OnTheDesktopEPressesTheInteractionButtonOfATouchLever) {
    WireVirtualButtons();
    auto& desktop = canvas.AddComponent<DesktopControls>();
    desktop.joystick = joystick;
    desktop.lookZone = zone;
    Lever& lever = MakeLever("Lever");
    Frames(2);  // the lever shows its button
    ASSERT_TRUE(interaction->activeSelf());
    Frame(Key("E", true));
    Frames(1);
    EXPECT_TRUE(board->InteractionButtonDown);
    EXPECT_TRUE(lever.isOpen);
    EXPECT_TRUE(lever.handleAnim->GetBool("playGreen"));
    // The opening ends after 0.5 s and the held button flips the lever back; the next flip would
    // come only at about 1.5 s.
    Frames(40);  // held: the lever goes on cycling as under a finger
    EXPECT_FALSE(lever.isOpen);
    Frame(Key("E", false));
    EXPECT_FALSE(board->InteractionButtonDown);
}

TEST_F(LeverWorld, StopsThatCanNeverBeMetAreTold) {
    struct Case {
        Lever::Direction direction;
        float closePos, GroundPivot;
        bool unreachable;
    };
    using D = Lever::Direction;
    // In the reachable cases closePos and GroundPivot have opposite signs, such as 2.5 with -1.
    // Equal signs or a closePos of 0 count as unreachable.
    for (const Case& c : {Case{D::X, 2.5f, -1, false}, Case{D::X, 2.5f, 1, true}, Case{D::X, -2.5f, -1, true},
                          Case{D::Z, 1, -1, false}, Case{D::Z, 1, 1, true}, Case{D::Y, -2, 1, false},
                          Case{D::Y, -2, -1, true}, Case{D::Y, 2, 1, true}, Case{D::X, 0, -1, true}})
        EXPECT_EQ(Lever::StopsUnreachable(c.direction, c.closePos, c.GroundPivot), c.unreachable)
            << int(c.direction) << " " << c.closePos << " " << c.GroundPivot;
}

}  // namespace
}  // namespace kw::mechanismstest
