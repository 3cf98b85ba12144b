#pragma once
// A small level for the devices: the touch-controls canvas and switchboard, a silent audio
// system, a GameManager holding the shared sliding clip and a code-made effect template, the
// player character (a bare object, so tests place it), the camera rig, and handle animators with
// the three bools of the convention. Frames are 0.02 s unless a test says otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/animation/Animator.h"
#include "engine/animation/AnimatorController.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/Template.h"
#include "game/character/CameraManager.h"
#include "game/common/GameManager.h"
#include "tests/controls/ControlsTestSupport.h"
#include "tests/core/FrameHelper.h"

namespace kw::mechanismstest {

using controlstest::Key;

inline constexpr const char* kHandleController = R"({"format": "keyway-animator/1",
  "parameters": [{"name": "playRed", "type": "bool"}, {"name": "playGreen", "type": "bool"},
                 {"name": "play", "type": "bool"}],
  "clips": {"Still": {"loop": true, "length": 1, "curves": []}},
  "defaultState": "Rest",
  "states": [{"name": "Rest", "motion": "Still"}]})";

// An effect template made in code: each copy is an empty object named "Sparks".
class SparksTemplate final : public TemplateSource {
public:
    const std::string& path() const override { return path_; }
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject("Sparks", parent);
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        return &o;
    }

private:
    std::string path_ = "templates/sparks.json";
};

class MechanismWorld : public controlstest::ControlsWorld {
protected:
    MechanismWorld() {
        interaction->SetActive(false);  // shown by a device in reach
        holder.SetActive(false);        // the manager's records only
        auto& manager = holder.AddComponent<GameManager>();
        std::vector<float> samples(8000, 0.2f);
        manager.woodSlideClip = Asset<AudioClip>(AudioClip::Create("slide", samples, 1, 8000), "sounds/slide.wav");
        manager.leverParticle = Template(std::make_shared<SparksTemplate>());
        manager.activeChar = character;
        GameManager::manager = manager;
        rig.AddComponent<CameraManager>();
        rig.transform().SetPosition(vec3(0, 3, -6));
        loop.renderHooks.push_back([this] { audio.Update(); });
    }

    // A handle animator with the convention's bools, on a new object.
    Animator& Handle(const std::string& name, Transform* parent = nullptr) {
        Object& o = world.CreateObject(name, parent);
        auto& animator = o.AddComponent<Animator>();
        std::string error;
        auto controller = AnimatorController::LoadAsset(temp.Write("animators/handle.json", kHandleController).string(), error);
        EXPECT_NE(controller, nullptr) << error;
        animator.SetController(controller);
        return animator;
    }

    void Frames(int n, float dt = 0.02f) {
        for (int i = 0; i < n; ++i) Frame(nullptr, dt);
    }
    // Frames until the condition holds, at most `limit`; the frames run.
    template <class F>
    int FramesUntil(F&& done, int limit, float dt = 0.02f) {
        int n = 0;
        while (!done() && n < limit) {
            Frame(nullptr, dt);
            ++n;
        }
        return n;
    }
    void PlaceCharacter(vec3 at) { character.transform().SetPosition(at); }
    int Count(std::string_view name) const {
        int n = 0;
        world.ForEachObject([&](Object& o) { n += o.name() == name; });
        return n;
    }

    test::LogCapture log;
    AudioSystem audio{world, AudioBackendKind::Silent};
    Object& holder = world.CreateObject("GameManager");
    Object& character = world.CreateObject("Knight");
    Object& rig = world.CreateObject("CameraRig");
};

}  // namespace kw::mechanismstest
