#pragma once
// A small level for the movement controller: a floor, a main camera, and a player character built
// as the character template builds it (capsule, input state, controller, a camera-target child
// and a sound-set child with a looping footstep source), stepped through the real frame loop one
// 0.02 s frame (and one fixed step) at a time.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/ui/Camera.h"
#include "game/character/CameraTarget.h"
#include "game/character/CharSound.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/ThirdPersonController.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw::test {

inline constexpr int kPlayerLayer = 8;
inline constexpr int kGroundLayer = 0;
inline constexpr float kFrame = Time::kFixedStep;

// The animator parameters the controller writes.
inline std::string PlayerControllerFile() {
    return R"({"format": "keyway-animator/1",
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "MotionSpeed", "type": "float"},
                       {"name": "Grounded", "type": "bool"}, {"name": "Jump", "type": "bool"},
                       {"name": "FreeFall", "type": "bool"}],
        "states": [{"name": "Idle"}]})";
}

struct PlayerScene : PhysicsScene {
    Object& cameraObject;
    Object& player;
    CharacterCapsule& capsule;
    GroundworkInputs& inputs;
    Object& cameraRoot;
    AudioSource& steps;
    ThirdPersonController& controller;

    // The character stands with its feet at `feet`, facing `yaw`; the floor's top is at y = 0.
    explicit PlayerScene(vec3 feet = vec3(0), float yaw = 0, bool withFloor = true)
        : cameraObject(world.CreateObject("Main Camera")),
          player(world.CreateObject("Player")),
          capsule(player.AddComponent<CharacterCapsule>()),
          inputs(player.AddComponent<GroundworkInputs>()),
          cameraRoot(world.CreateObject("PlayerCameraRoot", &player.transform())),
          steps(world.CreateObject("Sounds", &player.transform()).AddComponent<AudioSource>()),
          controller(player.AddComponent<ThirdPersonController>()) {
        if (withFloor) Floor();
        cameraObject.SetTag("MainCamera");
        cameraObject.AddComponent<Camera>();
        player.SetLayer(kPlayerLayer);
        player.transform().SetPositionAndRotation(feet, Euler(0, yaw, 0));
        capsule.radius = 0.3f;
        capsule.height = 1.8f;
        capsule.center = vec3(0, 0.9f, 0);
        cameraRoot.transform().SetLocalPosition(vec3(0, 1.4f, 0));
        cameraRoot.AddComponent<CameraTarget>();
        std::vector<float> samples(800, 0.1f);
        steps.clip = Asset<AudioClip>(AudioClip::Create("step", samples, 1, 8000), "step");
        steps.loop = true;
        steps.playOnAwake = false;
        steps.object().AddComponent<CharSound>().adimSesi = &steps;
        controller.GroundLayers = 1u << kGroundLayer;
        controller.GimbalCameraTarget = &cameraRoot;
    }

    Animator& AddAnimator() {
        std::string error;
        auto file = content.Write("animators/player.json", PlayerControllerFile());
        auto c = AnimatorController::LoadAsset(file.string(), error);
        EXPECT_NE(c, nullptr) << error;
        Animator& a = player.AddComponent<Animator>();
        a.SetController(c);
        return a;
    }

    void Frames(int n) { Steps(n); }
    vec3 feet() const { return player.transform().position(); }
    float yaw() const { return player.transform().eulerAngles().y; }
    float horizontalSpeed() const {
        vec3 v = capsule.velocity();
        return glm::length(vec3(v.x, 0, v.z));
    }
    // Frames until the controller reports ground (at most limit); the count, or -1.
    int SettleOnGround(int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            Frames(1);
            if (controller.Grounded && capsule.isGrounded()) return i;
        }
        return -1;
    }

    TempContent content;
};

}  // namespace kw::test
