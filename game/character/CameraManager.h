#pragma once
// The scene's switch for the gameplay virtual camera: sets its follow target and turns it on and
// off. Registers itself as CameraManager::manager when created.
#include "engine/core/Reflect.h"
#include "platform/VirtualCamera.h"

namespace kw {

class CameraManager : public Behaviour {
public:
    KW_COMPONENT(CameraManager, Behaviour)

    static inline Ref<CameraManager> manager;
    Ref<VirtualCamera> virtualCamera;  // the rig on the same object

    void SetTarget(Transform* target);
    void CameraEnable();
    void CameraDisable();

    void Awake() override;

    static void Reflect(TypeBuilder<CameraManager>& t);
};

}  // namespace kw
