/*
 * Drives the VirtualCamera that shares its object. Awake publishes the component and looks the
 * camera up; the forwarding methods use that reference untested, so they rely on Awake having
 * found one.
 */
#include "game/character/CameraManager.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"

namespace kw {

void CameraManager::Reflect(TypeBuilder<CameraManager>& t) {
    t.Field("virtualCamera", &CameraManager::virtualCamera)
        .Method("CameraEnable", &CameraManager::CameraEnable)
        .Method("CameraDisable", &CameraManager::CameraDisable);
}

void CameraManager::Awake() {
    manager = this;
    // Replaces whatever the reflected field held, so only a camera on the same object counts.
    virtualCamera = GetComponent<VirtualCamera>();
    if (!virtualCamera) ReportMissing(*this, "virtualCamera", "no VirtualCamera on the same object");
}

void CameraManager::SetTarget(Transform* target) { virtualCamera->follow = target; }
void CameraManager::CameraEnable() { virtualCamera->SetEnabled(true); }
void CameraManager::CameraDisable() { virtualCamera->SetEnabled(false); }

}  // namespace kw
