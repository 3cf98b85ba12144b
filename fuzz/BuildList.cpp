// A build list read as a run reads it, each scene path it lists resolved inside the content folder.
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzBuildList(const uint8_t* data, size_t size) {
    QuietLog quiet;
    WriteInput("builds/fuzz-input.json", data, size);
    Content content(ScratchContent());
    World world;
    SceneManager scenes(world, content);
    ContentErrors errors;
    if (scenes.UseBuild("fuzz-input", errors))
        for (const std::string& scene : scenes.scenePaths()) content.Resolve(scene);
    return 0;
}

}  // namespace kw::fuzz
