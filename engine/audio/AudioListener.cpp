/*
 * Registers the listener with the world's audio system when enabled; disabling and destruction
 * share one exit, which does nothing while system_ is null.
 */
#include "engine/audio/AudioListener.h"

#include "engine/audio/AudioSystem.h"
#include "engine/core/World.h"

namespace kw {

AudioListener::~AudioListener() { Leave(); }

void AudioListener::OnEnable() {
    if (AudioSystem* s = world().service<AudioSystem>()) s->AddListener(*this);
}

void AudioListener::OnDisable() { Leave(); }

void AudioListener::Leave() {
    if (system_) system_->RemoveListener(*this);
}

}  // namespace kw
