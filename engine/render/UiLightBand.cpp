/*
 * Marks the UI structure changed whenever a band awakes or is destroyed.
 */
#include "engine/render/UiLightBand.h"

#include "engine/ui/RectTransform.h"

namespace kw {

void UiLightBand::Awake() { MarkUiStructureChanged(); }
void UiLightBand::OnDestroy() { MarkUiStructureChanged(); }

}  // namespace kw
