#pragma once
// A row of flame jets firing on a real-time cycle, one after another in list order (Order) or all
// together: every jet off for 1 s, then the flame and its sound for 1.5 s of warming up, then its
// harmful volume (Trigger) on as well for openedTime, and on to the next jet. Disabling the
// component stops the cycle where it is; each enabling after the first starts it afresh with every
// jet off. At creation the object leaves its parent, keeping its world placement.
#include <vector>

#include "engine/core/Reflect.h"

namespace kw {

class AudioSource;
class ParticleSystem;

// One jet, as the scene fills it in.
struct Flare {
    Ref<ParticleSystem> particle;  // the flame effect
    Ref<Object> Trigger;  // the harmful volume; when empty, the first box collider's object on or below the flame
    Ref<AudioSource> audioSource;  // the flame sound; when empty, one is made on the flame's object
    template <class V>
    void Fields(V& v) {
        v("particle", particle);
        v("Trigger", Trigger);
        v("audioSource", audioSource);
    }
};

class AutoFlareControl : public Behaviour {
public:
    KW_COMPONENT(AutoFlareControl, Behaviour)

    static constexpr float kOffTime = 1;        // real seconds with every jet off
    static constexpr float kWarmUpTime = 1.5f;  // real seconds of flame before the volume turns on

    std::vector<Flare> flares;  // the jets, in firing order
    float openedTime = 3;       // real seconds a harmful volume stays on
    bool Order = true;          // one jet per cycle in list order (true), or all at once
    int j = 0;                  // the jet that fires next when Order is set
    bool start = false;         // set up
    int i = 0;                  // times the component has been enabled
    bool anim = true;           // the cycle goes on while set

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    static void Reflect(TypeBuilder<AutoFlareControl>& t);

private:
    Routine Fire();
    // Fills in each jet's missing volume and sound; false (reported) when the row cannot work.
    bool SetUp();
    void Light(Flare& jet);
    static void AllOff(std::vector<Flare>& jets);

    RoutineHandle cycle_;
    bool ready_ = false;  // SetUp succeeded
};

}  // namespace kw
