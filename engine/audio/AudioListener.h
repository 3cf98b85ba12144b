#pragma once
// The ears of the world, usually on the main camera: 3D sources are heard from its world position
// and facing. The first enabled listener counts; with none, the world origin listens facing +Z.
#include "engine/core/Reflect.h"

namespace kw {

class AudioSystem;

class AudioListener : public Behaviour {
public:
    KW_COMPONENT(AudioListener, Behaviour)

    ~AudioListener() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class AudioSystem;
    void Leave();
    AudioSystem* system_ = nullptr;
};

}  // namespace kw
