#include "game/flow/FlowServices.h"

#include <stdexcept>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/flow/LevelLoader.h"
#include "platform/Adverts.h"
#include "platform/SettingsStore.h"

namespace kw {

void RequestScene(World& world, int buildIndex) {
    if (LevelLoader* loader = LevelLoader::loader.Get()) {
        loader->LoadScene(buildIndex);
        return;
    }
    if (SceneManager* scenes = world.service<SceneManager>()) {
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
