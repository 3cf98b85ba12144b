#pragma once
// The services the menus of the game flow share: scene changes, the settings store and the
// interstitial advert between levels.
namespace kw {

class Component;
class SettingsStore;
class World;

// Asks the run's loader for a scene; in a run without one (a menu or level scene started on its own,
// without the boot scene) the scene manager loads it directly in the background, with the time
// scale and the mixer levels set as the loader leaves them.
void RequestScene(World& world, int buildIndex);
// The build index of the active scene; -1 when the world has no scene manager.
int ActiveBuildIndex(const World& world);
// The world's settings store; throws, naming the asking component, when the world has none.
SettingsStore& Settings(const Component& asking);
// Shows an interstitial advert when one is ready; the game does not wait for it.
void ShowInterstitialIfReady(const World& world);

}  // namespace kw
