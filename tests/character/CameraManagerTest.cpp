// The camera manager and the main camera: registration at creation, the rig's follow target and
// on/off switch, and switching the main camera between the gameplay rig and a fixed one.
#include <gtest/gtest.h>

#include "engine/ui/Camera.h"
#include "game/character/CameraManager.h"
#include "game/character/MainCamera.h"
#include "platform/CameraBrain.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

struct RigScene : test::PhysicsScene {
    Object& cameraObject = world.CreateObject("Main Camera");
    Camera& camera = cameraObject.AddComponent<Camera>();
    CameraBrain& brain = cameraObject.AddComponent<CameraBrain>();
    MainCamera& main = cameraObject.AddComponent<MainCamera>();
    CameraRigDriver driver{world};

    RigScene() {
        RegisterCameraRigTypes();
        cameraObject.SetTag("MainCamera");
        brain.blendStyle = CameraBlendStyle::Cut;
        loop.renderHooks.push_back([this] { driver.Update(); });
    }
    // The gameplay rig, built disabled as the level scene has it, with its manager.
    CameraManager& GameplayRig() {
        Object& o = world.CreateObject("CM vcam");
        VirtualCamera& rig = o.AddComponent<VirtualCamera>();
        rig.SetEnabled(false);
        rig.priority = 20;
        rig.damping = vec3(0);
        rig.cameraDistance = 8;
        return o.AddComponent<CameraManager>();
    }
    vec3 cameraPosition() const { return cameraObject.transform().position(); }
};

TEST(CameraManagerRegistry, ManagerAndMainCameraRegisterAtCreation) {
    RigScene s;
    EXPECT_EQ(MainCamera::instance.Get(), &s.main);
    EXPECT_EQ(s.main.camera.Get(), &s.camera);
    CameraManager& manager = s.GameplayRig();
    EXPECT_EQ(CameraManager::manager.Get(), &manager) << "before any frame";
    EXPECT_EQ(manager.virtualCamera.Get(), manager.GetComponent<VirtualCamera>());
    // The next scene's instance overwrites the registration.
    RigScene next;
    CameraManager& again = next.GameplayRig();
    EXPECT_EQ(CameraManager::manager.Get(), &again);
    EXPECT_EQ(MainCamera::instance.Get(), &next.main);
}

TEST(CameraManagerSwitch, EnablingTheRigHandsTheCameraToItsTargetAndDisablingHandsItBack) {
    RigScene s;
    Object& start = s.world.CreateObject("StartCam");
    start.transform().SetPositionAndRotation(vec3(0, 10, -20), kIdentity);
    start.AddComponent<VirtualCamera>().priority = 10;
    Object& player = s.world.CreateObject("PlayerCameraRoot");
    player.transform().SetPositionAndRotation(vec3(5, 1.4f, 5), Euler(0, 90, 0));
    CameraManager& manager = s.GameplayRig();
    manager.SetTarget(&player.transform());
    EXPECT_EQ(manager.virtualCamera->follow.Get(), &player.transform());
    s.Steps(2);
    EXPECT_NEAR(glm::length(s.cameraPosition() - vec3(0, 10, -20)), 0.0f, 1e-4f);

    manager.CameraEnable();
    s.Steps(1);
    EXPECT_EQ(s.brain.activeRig(), manager.virtualCamera.Get());
    // Behind the target along its yaw of 90, at the rig's distance of 8, give or take the rig's
    // shoulder and arm.
    vec3 behind = s.cameraPosition() - player.transform().position();
    EXPECT_LT(behind.x, -7.0f);
    EXPECT_NEAR(glm::length(vec2(behind.x, behind.z)), 8.0f, 1.0f);

    manager.CameraDisable();
    EXPECT_FALSE(manager.virtualCamera->enabled());
    s.Steps(1);
    EXPECT_NEAR(glm::length(s.cameraPosition() - vec3(0, 10, -20)), 0.0f, 1e-4f);
}

TEST(CameraManagerRegistry, MissingPartsAreReportedNamingTheObject) {
    test::PhysicsScene s;
    s.world.CreateObject("Lonely").AddComponent<CameraManager>();
    s.world.CreateObject("Eye").AddComponent<MainCamera>();
    EXPECT_TRUE(s.log.HasError({"/Lonely", "virtualCamera", "VirtualCamera"}));
    EXPECT_TRUE(s.log.HasError({"/Eye", "camera", "Camera"}));
}

}  // namespace
}  // namespace kw
