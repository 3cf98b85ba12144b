/*
 * Only gives the five sound references names for the reflection; the component plays nothing
 * itself, so other components start and stop the sources.
 */
#include "game/character/CharSound.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void CharSound::Reflect(TypeBuilder<CharSound>& t) {
    t.Field("adimSesi", &CharSound::adimSesi)
        .Field("levelcomp", &CharSound::levelcomp)
        .Field("keySound", &CharSound::keySound)
        .Field("dieSound", &CharSound::dieSound)
        .Field("yeaSound", &CharSound::yeaSound);
}

}  // namespace kw
