#pragma once
// A world for game-flow component tests: a settings store in a temp file, an input state and a
// scene manager as world services, one frame loop driving it all, and templates built in code.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/app/EngineTypes.h"
#include "engine/app/FrameLoop.h"
#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"
#include "engine/scene/Content.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "platform/SettingsStore.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw::flowtest {

// A template whose copies are built by a function: an object named `name` at the given place.
class CodeTemplate final : public TemplateSource {
public:
    CodeTemplate(std::string name, std::function<void(Object&)> build)
        : name_(std::move(name)), build_(std::move(build)) {}
    const std::string& path() const override { return name_; }
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override {
        Object& o = world.CreateObject(name_, parent);
        if (position) o.transform().SetPosition(*position);
        if (rotation) o.transform().SetRotation(*rotation);
        if (build_) build_(o);
        return &o;
    }

private:
    std::string name_;
    std::function<void(Object&)> build_;
};

inline Template MakeTemplate(std::string name, std::function<void(Object&)> build = {}) {
    return Template(std::make_shared<CodeTemplate>(std::move(name), std::move(build)));
}

class FlowWorld : public ::testing::Test {
protected:
    static constexpr float kDt = 0.02f;

    FlowWorld() {
        RegisterEngineTypes();
        RegisterGameTypes();
        world.SetService<SettingsStore>(&store);
        world.SetService<InputState>(&input);
    }

    void Frame(float dt = kDt) { loop.RunFrame(dt); }
    void Frames(int n, float dt = kDt) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    // Runs frames until the condition holds (checked after each frame) or `limit` frames passed;
    // returns whether it held.
    bool FramesUntil(const std::function<bool()>& condition, int limit) {
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (condition()) return true;
        }
        return false;
    }
    double ScaledNow() const { return world.time().time(); }
    double RealNow() const { return world.time().unscaledTime(); }

    // An object made inactive first, so that its components wake only when `Wake` activates it,
    // after the test has set their fields.
    Object& Dormant(std::string name, Transform* parent = nullptr) {
        Object& o = world.CreateObject(std::move(name), parent);
        o.SetActive(false);
        return o;
    }

    // Everything the world's objects may reach while it ends is declared before it.
    test::LogCapture log;
    test::TempContent files;
    SettingsStore store{files.root() / "settings.json", [](const std::string&) {}};
    InputState input;
    Content content{files.root()};
    World world;
    SceneManager scenes{world, content};
    FrameLoop loop{world, input, &scenes};
};

}  // namespace kw::flowtest
