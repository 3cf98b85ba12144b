// An audio mixer file loaded as the audio module loads content/audio/main.mixer.json.
#include "engine/audio/AudioMixer.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/FuzzTargets.h"

namespace kw::fuzz {

int FuzzMixer(const uint8_t* data, size_t size) {
    LoadInputAs<AudioMixer>("audio/fuzz-input.mixer.json", data, size);
    return 0;
}

}  // namespace kw::fuzz
