/*
 * Asks the loader for the main menu, at once or when its running load ends.
 */
#include "game/flow/Level0.h"

#include "engine/core/MissingReference.h"
#include "game/flow/LevelLoader.h"

namespace kw {

namespace {
constexpr int kMainMenu = 1;
}

void Level0::Start() {
    LevelLoader* loader = LevelLoader::loader.Get();
    if (!loader) return ReportMissing(*this, "LevelLoader.loader", "the main menu is not loaded");
    if (!loader->ls)
        loader->LoadScene(kMainMenu);  // the app start: at once
    else
        StartRoutine(LoadMenuWhenIdle());
}

Routine Level0::LoadMenuWhenIdle() {
    // A loader that disappears also ends the wait; the check below then makes no request.
    co_await Until([] { return !LevelLoader::loader || !LevelLoader::loader->ls; });
    if (LevelLoader* loader = LevelLoader::loader.Get()) loader->LoadScene(kMainMenu);
}

}  // namespace kw
