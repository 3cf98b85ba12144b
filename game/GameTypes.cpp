/*
 * Registers the component types that game scenes can name in one call: first the platform's camera
 * rigs and UI widgets, then each game subsystem, then Metronome.
 */
#include "game/GameTypes.h"

#include "game/demo/Metronome.h"
#include "platform/Minimap.h"
#include "platform/VirtualCamera.h"

namespace kw {

void RegisterGameTypes() {
    RegisterCameraRigTypes();  // the platform's components that game scenes use
    RegisterUiWidgetTypes();
    RegisterFlowTypes();
    RegisterCharacterTypes();
    RegisterControlTypes();
    RegisterMechanismTypes();
    RegisterHazardTypes();
    RegisterPresentationTypes();
    RegisterRagdollTypes();
    Registry::Get().Of<Metronome>();
}

}  // namespace kw
