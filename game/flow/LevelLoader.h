#pragma once
// The one loader of the run: created in the boot scene, kept across every load, it performs every
// ordinary scene change. It shows a loading screen, holds the time scale at 0 while the scene loads
// in the background, fills the screen's bar over two seconds of real time, then removes the screen
// and sets the time scale back to 1.
#include "engine/core/Reflect.h"

namespace kw {

class LevelLoadScene;

class LevelLoader : public Behaviour {
public:
    KW_COMPONENT(LevelLoader, Behaviour)
    static void Reflect(TypeBuilder<LevelLoader>& t);

    static constexpr float kBarSeconds = 2;  // real seconds the bar takes from 0 to 100

    static inline Ref<LevelLoader> loader;  // the registered loader

    Template StartLoadScreenTemplate;  // loading screen of the run's first load
    Template LoadScreenTemplate;       // loading screen of every later load
    Ref<Object> InstanceLoadScreen;    // the loading screen shown now
    Ref<LevelLoadScene> lls;           // its bar holder
    bool first = false;                // the first load has been made
    bool ls = false;                   // a load is in progress
    float progress = 0;                // the bar value last shown, 0 to 100

    void Awake() override;

    // Loads the scene with this build index behind a loading screen; ignored while a load runs.
    void LoadScene(int index);
    // (x - in_min) x (out_max - out_min) / (in_max - in_min) + out_min
    static float Map(float x, float in_min, float in_max, float out_min, float out_max);
    // The routine that performs the load and runs the bar.
    Routine LoadAsynchronously(int sceneIndex);

private:
    void SetBar(float value);
};

}  // namespace kw
