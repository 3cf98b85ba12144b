#pragma once
// A world whose animators advance through the real frame loop, a content folder for controller
// files, and the log of the run.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "engine/animation/AnimationSystem.h"
#include "engine/animation/Animator.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw::test {

// "{"format": "keyway-animator/1", <body>}"
inline std::string ControllerFile(const std::string& body) {
    return R"({"format": "keyway-animator/1", )" + body + "}";
}

// A clip that holds one property of one path at a value.
inline std::string HoldClip(const std::string& path, const std::string& property, const std::string& value,
                            bool loop = false, float length = 1) {
    return R"({"loop": )" + std::string(loop ? "true" : "false") + R"(, "length": )" + std::to_string(length) +
           R"(, "curves": [{"path": ")" + path + R"(", "property": ")" + property + R"(", "keys": [[0, )" + value +
           "]]}]}";
}

// A clip that moves a path's position from one value to another over length seconds.
inline std::string MoveClip(const std::string& path, const std::string& from, const std::string& to, float length,
                            bool loop = false) {
    return R"({"loop": )" + std::string(loop ? "true" : "false") + R"(, "curves": [{"path": ")" + path +
           R"(", "property": "position", "keys": [[0, )" + from + "], [" + std::to_string(length) + ", " + to + "]]}]}";
}

class AnimationWorld {
public:
    AnimationWorld() {
        loop.animatorHooks.push_back([this] { animation.Advance(); });
    }

    // Writes a file into the content folder and loads it as a controller; fails the test when it
    // does not load.
    std::shared_ptr<const AnimatorController> Load(const std::string& contentPath, const std::string& text) {
        auto file = files.Write(contentPath, text);
        std::string error;
        auto c = AnimatorController::LoadAsset(file.string(), error);
        EXPECT_NE(c, nullptr) << error;
        return c;
    }

    // An object named name with the given descendants ("Arm", "Arm/Hand") and an animator.
    Animator& Make(const std::string& name, std::shared_ptr<const AnimatorController> c,
                   std::initializer_list<const char*> descendants = {"Arm"}) {
        Object& o = world.CreateObject(name);
        for (const char* path : descendants) {
            std::string p = path;
            size_t slash = p.rfind('/');
            Transform* parent = slash == std::string::npos ? &o.transform() : o.transform().Find(p.substr(0, slash));
            world.CreateObject(slash == std::string::npos ? p : p.substr(slash + 1), parent);
        }
        Animator& a = o.AddComponent<Animator>();
        a.SetController(std::move(c));
        return a;
    }

    void Frames(int count, float dt) {
        for (int i = 0; i < count; ++i) loop.RunFrame(dt);
    }

    static vec3 LocalPosition(Animator& a, const std::string& path) {
        Transform* t = path.empty() ? &a.transform() : a.transform().Find(path);
        EXPECT_NE(t, nullptr) << path;
        return t ? t->localPosition() : vec3(NAN);
    }

    LogCapture log;  // before the world, so that its end is captured too
    TempContent files;
    World world;
    AnimationSystem animation{world};
    InputState input;
    FrameLoop loop{world, input, nullptr};
};

}  // namespace kw::test
