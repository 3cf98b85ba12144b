#include "game/GameTypes.h"

#include "game/demo/Metronome.h"

namespace kw {

void RegisterGameTypes() { Registry::Get().Of<Metronome>(); }

}  // namespace kw
