// A scene file placed into a scratch world as --check places it, every required reference checked;
// then the same bytes read as a template and one copy built, as --check builds each template.
#include "engine/core/World.h"
#include "engine/scene/Builder.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/TemplateAsset.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzScene(const uint8_t* data, size_t size) {
    QuietLog quiet;
    RegisterTypes();
    const std::string path = "scenes/fuzz-input.json";
    WriteInput(path, data, size);
    Content content(ScratchContent());
    ContentErrors errors;
    World world;
    const int handle = PlaceScene(world, content, path, 0, errors, true);
    if (handle >= 0) world.UnloadScene(handle);
    if (auto asset = content.LoadTemplate(path, errors)) {
        Builder builder(world, content, world.activeScene(), errors);
        Object& root = builder.Place(asset->document(), asset->root(), nullptr);
        builder.ReadFields();
        builder.Check();
        world.Discard(root);
    }
    return 0;
}

}  // namespace kw::fuzz
