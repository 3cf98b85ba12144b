#pragma once
// A content folder that is the project's own, apart from its main build: boot, menu and the HUD
// test scene (scenes/hud-test.json) at index 2, so the menus' reload and main-menu buttons have a
// build to work in. Runs start in the HUD test scene unless told otherwise.
#include <string>
#include <vector>

#include "tests/content/HeadlessPlay.h"
#include "tests/content/ProjectSceneWorld.h"

namespace kw::apptest {

using test::ProjectContent;

class LevelSandbox : public Sandbox {
public:
    LevelSandbox() {
        for (const fs::directory_entry& entry : fs::directory_iterator(ProjectContent()))
            if (entry.path().filename() != "builds")
                fs::create_symlink(entry.path(), content() / entry.path().filename());
        Write("builds/main.json", R"({"scenes": ["scenes/boot.json", "scenes/menu.json", "scenes/hud-test.json"]})");
    }

    Play Run(double seconds, const Timeline& timeline, const std::vector<std::string>& traces,
             const std::string& settings = "{}", const char* adverts = "none", int sceneIndex = 2) const {
        File("settings.json", settings);
        return PlayRun(*this,
                       {"--headless", "--scene-index", std::to_string(sceneIndex), "--seconds", std::to_string(seconds),
                        "--adverts", adverts},
                       traces, &timeline);
    }
};

}  // namespace kw::apptest
