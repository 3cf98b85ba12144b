/*
 * Forwards a pointer press to the scene's event, ignoring the details of the press.
 */
#include "game/hazards/ObjectButton.h"

#include "engine/core/TypeBuilder.h"

namespace kw {

void ObjectButton::Reflect(TypeBuilder<ObjectButton>& t) { t.Field("brambleEvent", &ObjectButton::brambleEvent); }

void ObjectButton::OnPointerDown(const PointerEvent&) { brambleEvent.Invoke(); }

}  // namespace kw
