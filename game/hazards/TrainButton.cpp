/*
 * Describes the button's one field to reflection.
 */
#include "game/hazards/TrainButton.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

// The quoted name won't follow a member rename.
void TrainButton::Reflect(TypeBuilder<TrainButton>& t) { t.Field("audioSource", &TrainButton::audioSource); }

}  // namespace kw
