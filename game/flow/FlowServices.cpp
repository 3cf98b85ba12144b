#include "game/flow/FlowServices.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/flow/LevelLoader.h"
#include "game/flow/SoundLevels.h"
#include "platform/Adverts.h"
#include "platform/SettingsStore.h"

namespace kw {

void RequestScene(World& world, int buildIndex) {
    if (LevelLoader* loader = LevelLoader::loader.Get()) {
        loader->LoadScene(buildIndex);
        return;
    }
    if (SceneManager* scenes = world.service<SceneManager>()) {
        // What the loader does for a scene it loads: the scene starts with time running (also when
        // asked for from the pause) and the mixer at the stored switches, not at the pause's levels.
        // The clocks of this frame have already advanced, so the old scene gains no game time.
        world.time().SetTimeScale(1);
        SoundLevels::SetPlayLevels(world);
        scenes->LoadSceneAsync(buildIndex);
        return;
    }
    LogError("scene " + std::to_string(buildIndex) + " cannot be loaded: the run has no loader and no scene manager");
}

int ActiveBuildIndex(const World& world) {
    const SceneManager* scenes = world.service<SceneManager>();
    return scenes ? scenes->activeBuildIndex() : -1;
}

SettingsStore& Settings(const Component& asking) {
    SettingsStore* store = asking.world().service<SettingsStore>();
    if (!store) throw std::runtime_error(asking.DisplayName() + ": the run has no settings store");
    return *store;
}

void ShowInterstitialIfReady(const World& world) {
    Adverts* adverts = Adverts::Of(world);
    if (adverts && adverts->IsInterstitialReady()) adverts->ShowInterstitial();
}

}  // namespace kw
