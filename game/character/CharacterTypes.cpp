#include "game/GameTypes.h"

#include "engine/core/Reflect.h"
#include "game/character/CameraManager.h"
#include "game/character/CameraTarget.h"
#include "game/character/CharSound.h"
#include "game/character/EndEvent.h"
#include "game/character/GroundworkInputs.h"
#include "game/character/MainCamera.h"
#include "game/character/ThirdPersonController.h"
#include "game/character/UICanvasControllerInput.h"
#include "game/character/oyunKontrol.h"

namespace kw {

// Component types of the player character (movement, level logic, camera rig).
void RegisterCharacterTypes() {
    Registry& r = Registry::Get();
    r.Of<GroundworkInputs>();
    r.Of<UICanvasControllerInput>();
    r.Of<CharSound>();
    r.Of<ThirdPersonController>();
    r.Of<CameraTarget>();
    r.Of<CameraManager>();
    r.Of<MainCamera>();
    r.Of<oyunKontrol>();  // level logic and the finale volume
    r.Of<EndEvent>();
}

}  // namespace kw
