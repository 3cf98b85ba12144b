#include "game/flow/Level0.h"

#include "engine/core/Log.h"
#include "game/flow/LevelLoader.h"

namespace kw {

void Level0::Start() {
    if (!LevelLoader::loader) {
        LogError(DisplayName() + ": there is no LevelLoader to load the main menu");
        return;
    }
    LevelLoader::loader->LoadScene(1);
}

}  // namespace kw
