#include "game/flow/LevelLoader.h"

#include "engine/core/Log.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "game/flow/LevelLoadScene.h"
#include "game/flow/SoundLevels.h"

namespace kw {

void LevelLoader::Reflect(TypeBuilder<LevelLoader>& t) {
    t.Field("StartLoadScreenTemplate", &LevelLoader::StartLoadScreenTemplate)
        .Field("LoadScreenTemplate", &LevelLoader::LoadScreenTemplate)
        .Field("InstanceLoadScreen", &LevelLoader::InstanceLoadScreen)
        .Field("lls", &LevelLoader::lls)
        .Field("first", &LevelLoader::first)
        .Field("ls", &LevelLoader::ls)
        .Field("progress", &LevelLoader::progress)
        .Method("LoadScene", &LevelLoader::LoadScene);
}

void LevelLoader::Awake() {
    // Loading the boot scene again makes a second loader; the one from the app start stays.
    if (loader) {
        world().Destroy(object());
        return;
    }
    world().KeepAcrossLoads(object());
    loader = this;
}

void LevelLoader::LoadScene(int index) {
    if (ls) return;  // one load at a time; a request during a load is dropped
    ls = true;
    const Template* screen = &StartLoadScreenTemplate;
    if (first)
        screen = &LoadScreenTemplate;
    else
        first = true;
    // A child of the loader, so the screen survives the scene change.
    InstanceLoadScreen = world().Instantiate(*screen, &transform());
    lls = InstanceLoadScreen ? InstanceLoadScreen->GetComponent<LevelLoadScene>() : nullptr;
    if (!InstanceLoadScreen)
        ReportMissing(*this, screen == &LoadScreenTemplate ? "LoadScreenTemplate" : "StartLoadScreenTemplate",
                      "loading without a loading screen");
    else if (!lls)
        ReportMisconfigured(*this, "the loading screen " + screen->path() + " has no LevelLoadScene");
    world().time().SetTimeScale(0);
    StartRoutine(LoadAsynchronously(index));
}

float LevelLoader::Map(float x, float in_min, float in_max, float out_min, float out_max) {
    return (x - in_min) * (out_max - out_min) / (in_max - in_min) + out_min;
}

void LevelLoader::SetBar(float value) {
    if (lls && lls->slider) lls->slider->SetValue(value);
}

Routine LevelLoader::LoadAsynchronously(int sceneIndex) {
    SceneManager* scenes = world().service<SceneManager>();
    if (scenes) {
        SceneLoad load = scenes->LoadSceneAsync(sceneIndex);
        while (!load.isDone()) co_await NextFrame();
        // The new scene is in and not yet heard: it plays at the stored switches, whatever levels
        // the old one left (a pause).
        SoundLevels::SetPlayLevels(world());
    } else {
        LogError(DisplayName() + ": no scene manager; scene " + std::to_string(sceneIndex) + " cannot be loaded");
    }
    const Time& time = world().time();
    progress = 0;
    double start = time.unscaledTime();
    double end = start + kBarSeconds;
    while (time.unscaledTime() <= end) {
        // Measured from the start, so a long run's clock keeps its precision in float.
        progress = Map(float(time.unscaledTime() - start), 0, kBarSeconds, 0, 100);
        SetBar(progress);
        co_await NextFrame();
    }
    SetBar(100);
    if (InstanceLoadScreen) world().Destroy(*InstanceLoadScreen);
    ls = false;
    world().time().SetTimeScale(1);
}

}  // namespace kw
