#pragma once
// What both tornadoes do to their wind object before the first frame: put it at its parent's
// origin, start its effect (the first particle system in it or its children) and give it a looping
// wind sound source that is not yet started.
#include "engine/audio/AudioSource.h"
#include "engine/core/Reflect.h"
#include "engine/render/ParticleSystem.h"

namespace kw {

struct WindParts {
    Transform* windT = nullptr;
    ParticleSystem* windP = nullptr;  // null when the wind object has none (reported)
    AudioSource* audioSource = nullptr;
};

// `owner` is the tornado, named in the reports of what the wind object lacks.
WindParts SetUpWind(const Behaviour& owner, Object& wind);

}  // namespace kw
