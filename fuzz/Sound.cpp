// A sound file (WAV or Ogg Vorbis, told apart by its first bytes) loaded as an AudioSource's clip is.
#include "engine/audio/AudioClip.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzSound(const uint8_t* data, size_t size) {
    LoadInputAs<AudioClip>("sounds/fuzz-input.wav", data, size);
    return 0;
}

}  // namespace kw::fuzz
