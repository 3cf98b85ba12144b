/*
 * Opens a sliding door and plays a sound when a ball enters the hoop.
 */
#include "game/hazards/DunkTrigger.h"

#include "engine/core/Layers.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"

namespace kw {

void DunkTrigger::Reflect(TypeBuilder<DunkTrigger>& t) {
    t.Field("slideDoor", &DunkTrigger::slideDoor).Field("audioSource", &DunkTrigger::audioSource);
}

void DunkTrigger::OnTriggerEnter(Collider& other) {
    if (other.object().layer() != Layers::NameToLayer("Ball")) return;
    // Checked after the layer, so a missing door is reported only when a ball arrives, and the
    // sound is then skipped too.
    if (!slideDoor) {
        ReportMissing(*this, "slideDoor", "the hoop opens nothing");
        return;
    }
    slideDoor->Play("slideOpen");
    if (audioSource) audioSource->Play();
}

}  // namespace kw
