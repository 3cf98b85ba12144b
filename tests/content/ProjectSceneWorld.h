#pragma once
// A world with the engine's modules that loads scenes of the project's main build, for tests that
// look at what a scene holds and how it starts without running the keyway command.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "app/EngineModules.h"
#include "engine/app/FrameLoop.h"
#include "engine/scene/SceneManager.h"
#include "game/GameTypes.h"
#include "game/flow/LevelLoader.h"
#include "platform/SettingsStore.h"
#include "tests/core/FrameHelper.h"
#include "tests/support/TempContent.h"

namespace kw::test {

inline std::filesystem::path ProjectContent() { return std::filesystem::path(KEYWAY_SOURCE_DIR) / "content"; }

struct ProjectSceneWorld {
    ProjectSceneWorld() {
        RegisterEngineTypes();
        RegisterGameTypes();
        LevelLoader::loader = nullptr;  // a registration left by another test's world
        world.SetService<SettingsStore>(&store);
        world.SetService<InputState>(&input);
        modules.emplace(world, loop, content, true);
        ContentErrors errors;
        EXPECT_TRUE(scenes.UseBuild("main", errors)) << Describe(errors);
    }
    ~ProjectSceneWorld() { LevelLoader::loader = nullptr; }

    LogCapture log;
    TempContent dir;
    SettingsStore store{dir.root() / "settings.json", [](const std::string&) {}};
    InputState input;
    Content content{ProjectContent()};
    World world;
    SceneManager scenes{world, content};
    FrameLoop loop{world, input, &scenes};
    std::optional<EngineModules> modules;
};

}  // namespace kw::test
