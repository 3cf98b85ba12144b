// The course end: the camera swing and music fade of an "End" volume, the finale of an "End2"
// volume, and the finale volume's own flag and game-complete panel.
#include <gtest/gtest.h>

#include <vector>

#include "engine/physics/Rigidbody.h"
#include "game/character/EndEvent.h"
#include "game/common/GameCompMenu.h"
#include "tests/character/oyunKontrolTestSupport.h"

namespace kw {
namespace {

using test::LevelRig;

// Drives a character into volumes tagged End and End2 and checks how the camera, music, flag and
// menu react over the following frames. LevelRig supplies the world, the character and the logic;
// FinaleRig adds an end camera, a stand mark and a menu, and its Finale() wires them to an
// EndEvent on the volume. The volume goes in after the first two frames, and what it starts is
// then read back after counted frames or seconds. Headings are compared as signed angles, so a
// heading of 200 reads as -160.
float Yaw(const Transform& t) { return DeltaAngle(0, t.eulerAngles().y); }

TEST(oyunKontrolCourseEnd, SwingsTheOrbitYawAndPitchAndLevelsTheCameraFloor) {
    // The start yaw decides which way round the camera goes, and 90 itself belongs to the upper
    // side. -90 and 270 are the same heading but different numbers: 89 swings down through 0,
    // while 90 swings up through 180.
    struct {
        float startYaw, towardYaw;
    } cases[] = {{10, -90}, {89, -90}, {90, 270}, {150, 270}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startYaw);
        LevelRig r;
        r.Frames(2);
        // Set after the start-up frames and before the volume exists, so the swing begins from
        // exactly this yaw.
        r.controller->_gimbalTargetYaw = c.startYaw;
        r.Volume("End");
        r.Frames(1);  // entered in the physics step, swung once in the same frame's update
        EXPECT_TRUE(r.logic->cameraTargetEnd);
        EXPECT_EQ(r.logic->thirdPerson.Get(), r.controller);
        EXPECT_FLOAT_EQ(r.controller->BottomClamp, 0);
        EXPECT_FALSE(r.lookControl->activeSelf());
        EXPECT_TRUE(r.moveControl->activeSelf());  // only the look zone goes

        // The swing covers this fraction of the remaining gap in a frame. If it were 0.01, a yaw
        // of 10 heading for -90 would lose 1 degree and land on 9.
        float t = oyunKontrol::kSwingRate * LevelRig::kFrame;
        // Sampled after the first swing step, so the next frame can be checked as a single step of
        // the formula.
        float yaw = r.controller->_gimbalTargetYaw;
        float pitch = r.controller->_gimbalTargetPitch;
        r.Frames(1);
        EXPECT_NEAR(r.controller->_gimbalTargetYaw, yaw + (c.towardYaw - yaw) * t, 1e-3f);
        EXPECT_NEAR(r.controller->_gimbalTargetPitch, pitch + (25 - pitch) * t, 1e-3f);
        // The easing slows as the gap closes, so the end values are compared with half a degree of
        // slack, not for equality.
        r.Seconds(6);
        EXPECT_NEAR(r.controller->_gimbalTargetYaw, c.towardYaw, 0.5f);
        EXPECT_NEAR(r.controller->_gimbalTargetPitch, 25, 0.5f);
    }
}

TEST(oyunKontrolCourseEnd, BringsTheMusicUpTwoHundredthsPerFrameToExactlyAQuarter) {
    LevelRig r;
    r.Frames(2);
    // From 0.1, steps of 0.02 reach 0.24 after seven frames. An eighth full step would give 0.26,
    // so that one has to be cut short at 0.25.
    r.music->volume = 0.1f;
    r.Enter("End");
    std::vector<float> heard{r.music->volume};
    for (int i = 0; i < 12; ++i) {
        r.Frames(1);
        heard.push_back(r.music->volume);
    }
    // Exact equality holds only if the last step lands on the target itself; a sum of 0.02 steps
    // would miss it.
    EXPECT_EQ(heard.back(), 0.25f);
    // Counts the real steps. If the volume had jumped to 0.25 during Enter, the differences below
    // would all be zero and the loop would pass without this count.
    int rising = 0;
    for (size_t i = 1; i < heard.size(); ++i) {
        float step = heard[i] - heard[i - 1];
        if (heard[i] < 0.25f) {
            EXPECT_NEAR(step, 0.02f, 1e-5f) << "frame " << i;
            ++rising;
        } else {
            EXPECT_LE(step, 0.02f + 1e-5f);
        }
    }
    EXPECT_GE(rising, 5);
}

TEST(oyunKontrolCourseEnd, ALouderSourceDropsToTheTargetAtOnce) {
    LevelRig r;
    r.Frames(2);
    r.music->volume = 1;
    // The volume is read with no frame in between, so the routine has to run its first step inside
    // StartRoutine.
    r.logic->StartRoutine(r.logic->SetVolume(r.music, 0.25f));
    EXPECT_EQ(r.music->volume, 0.25f);
    r.Frames(3);
    EXPECT_EQ(r.music->volume, 0.25f);
}

// The end camera and the stand mark get different positions and yaws, so a mix-up between them
// shows. The constructor already runs the two start-up frames, and tests add their volume
// afterwards.
struct FinaleRig : LevelRig {
    Object* endCamera = nullptr;
    Object* endStand = nullptr;
    Object* panel = nullptr;
    GameCompMenu* menu = nullptr;
    Transform* flag = nullptr;

    FinaleRig() {
        endCamera = &world.CreateObject("EndCamera");
        endCamera->transform().SetPositionAndRotation(vec3(5, 3, 5), Euler(0, 60, 0));
        endStand = &world.CreateObject("EndStand");
        endStand->transform().SetPositionAndRotation(vec3(9, 0, 9), Euler(0, 200, 0));
        panel = &world.CreateObject("GameComplete", &canvas->transform());
        // Hidden and closed at the start, so an active panel or an open menu in a test is the work
        // of the finale.
        panel->SetActive(false);
        menu = &panel->AddComponent<GameCompMenu>();
        menu->open = false;
        Frames(2);
    }
    // An "End2" volume where the character stands, with its finale component.
    EndEvent& Finale(bool withFlag, vec3 flagStart = vec3(0)) {
        Object& v = Volume("End2", vec3(2));
        EndEvent& e = v.AddComponent<EndEvent>();
        e.endCameraTArget = endCamera->transform();
        e.endCharPos = endStand->transform();
        e.gameCompMenu = *menu;
        // Without a flag both the component's handle and the rig's own pointer stay null, so
        // r.flag may be used only after Finale(true).
        if (withFlag) {
            // The flag hangs below a pole inside the volume, which makes its local height
            // independent of where the volume stands.
            Object& pole = world.CreateObject("Pole", &v.transform());
            flag = &world.CreateObject("Flag", &pole.transform()).transform();
            flag->SetLocalPosition(flagStart);
            e.flag = *flag;
        }
        return e;
    }
};

TEST(oyunKontrolFinale, StandsTheCharacterAtItsMarkAndSendsTheCameraTargetToTheEndView) {
    FinaleRig r;
    // CameraTarget::target is static and so shared by rigs in the same process. It has to point at
    // this rig's object before the finale is judged by that object's fields.
    ASSERT_EQ(CameraTarget::target.Get(), r.cameraTarget);
    r.Finale(true);
    r.Frames(1);
    EXPECT_FALSE(r.moveControl->activeSelf());
    EXPECT_FALSE(r.lookControl->activeSelf());
    EXPECT_FALSE(r.hudWidget->activeSelf());
    EXPECT_FALSE(r.miniMap->activeSelf());
    // Detached, the camera target no longer moves along when the character is put at its mark.
    EXPECT_EQ(r.cameraTarget->transform().parent(), nullptr);
    EXPECT_EQ(r.cameraTarget->endAnimTransform.Get(), &r.endCamera->transform());
    EXPECT_TRUE(r.cameraTarget->endAnim);
    // The capsule rests its skin width above the floor, hence the small height in the expected
    // position.
    EXPECT_NEAR(glm::distance(r.character->transform().position(), vec3(9, r.capsule->skinWidth, 9)), 0, 0.05f);
    EXPECT_NEAR(Yaw(r.character->transform()), -160, 1e-2f);
    EXPECT_FLOAT_EQ(r.rig->cameraDistance, 5);
    EXPECT_TRUE(LevelRig::Playing(r.sounds->yeaSound));
    // The animator needs one more frame before the Victory state is current.
    r.Frames(1);
    EXPECT_TRUE(r.InState("Victory"));
}

TEST(oyunKontrolFinale, TheFlagClimbsAndThePanelOpensNearTheTop) {
    FinaleRig r;
    EndEvent& e = r.Finale(true);
    r.Frames(1);
    EXPECT_TRUE(e.anim);
    EXPECT_TRUE(r.panel->activeSelf());
    EXPECT_FLOAT_EQ(r.logic->_gimbalTargetPitch, 0);
    EXPECT_FALSE(r.menu->open);

    // The gap to the top shrinks by a factor of (1 - 0.75 dt) each frame: 1.8 reaches 0.25 after
    // about 2.6 s.
    float y = r.flag->localPosition().y;
    // One easing step is checked from the height already reached in the frame of entry, not from
    // zero.
    r.Frames(1);
    EXPECT_NEAR(r.flag->localPosition().y, y + (1.8f - y) * 0.75f * LevelRig::kFrame, 1e-5f);
    // After about 2.3 s the gap is still near 0.32, so the menu stays closed. Half a second later
    // it is near 0.22, below the 0.25 limit.
    r.Seconds(2.3f);
    EXPECT_FALSE(r.menu->open);
    r.Seconds(0.5f);
    EXPECT_TRUE(r.menu->open);
    r.Seconds(10);
    EXPECT_LT(r.flag->localPosition().y, 1.8f);  // eases on, never quite there
    EXPECT_GT(r.flag->localPosition().y, 1.79f);
}

TEST(oyunKontrolFinale, AFlagNearTheTopOpensThePanelInTheFrameOfEntry) {
    FinaleRig r;
    // From 1.6 the gap to 1.8 is 0.2, already inside the 0.25 limit, so no climb is needed first.
    r.Finale(true, vec3(0, 1.6f, 0));
    r.Frames(1);
    EXPECT_TRUE(r.menu->open);
}

TEST(oyunKontrolFinale, WithoutAFlagTheVolumeIgnoresThePlayerButTheCharacterFinaleRuns) {
    FinaleRig r;
    EndEvent& e = r.Finale(false);
    r.Frames(2);
    EXPECT_FALSE(e.anim);
    EXPECT_FALSE(r.panel->activeSelf());
    // The pitch stays at 25 here but is 0 when a flag is set, so the change to 0 belongs to the
    // flag's side of the finale.
    EXPECT_FLOAT_EQ(r.logic->_gimbalTargetPitch, 25);
    EXPECT_TRUE(r.cameraTarget->endAnim);
    EXPECT_NEAR(glm::distance(r.character->transform().position(), vec3(9, r.capsule->skinWidth, 9)), 0, 0.05f);
}

TEST(oyunKontrolFinale, OnlyThePlayerStartsTheFlag) {
    FinaleRig r;
    r.PutCharacter(vec3(-15, 0, -15));
    Object& crate = r.world.CreateObject("Crate");
    crate.AddComponent<BoxCollider>().size = vec3(0.5f);
    // The crate carries a Rigidbody so that its overlap with the trigger can raise an event at
    // all; the character is kept far away at -15, -15.
    crate.AddComponent<Rigidbody>().isKinematic = true;
    crate.transform().SetPosition(vec3(40, 1, 40));
    Object& v = r.world.CreateObject("FinaleVolume");
    v.SetTag("End2");
    v.transform().SetPosition(vec3(40, 1, 40));
    auto& box = v.AddComponent<BoxCollider>();
    box.isTrigger = true;
    box.size = vec3(2);
    EndEvent& e = v.AddComponent<EndEvent>();
    Object& flagObject = r.world.CreateObject("Flag", &v.transform());
    // Flag and menu are both wired, so a wrong start could not be hidden by a missing reference.
    e.flag = flagObject.transform();
    e.gameCompMenu = *r.menu;
    r.Frames(3);
    EXPECT_FALSE(e.anim);
    EXPECT_FALSE(r.panel->activeSelf());
}

TEST(oyunKontrolFinale, AnEnd2VolumeWithoutItsFinaleComponentIsReported) {
    FinaleRig r;
    r.Enter("End2");
    EXPECT_TRUE(r.log.HasError({"End2Volume", "has no EndEvent"}));
    EXPECT_TRUE(r.cameraTarget->endAnim);
    // The finale still starts the camera target's end animation, but with no EndEvent there is no
    // view to send it to.
    EXPECT_FALSE(r.cameraTarget->endAnimTransform);
}

}  // namespace
}  // namespace kw
