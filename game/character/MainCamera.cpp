/*
 * Awake makes this object the shared instance and looks up its Camera; if several exist, the last
 * to awake holds the instance.
 */
#include "game/character/MainCamera.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"

namespace kw {

void MainCamera::Reflect(TypeBuilder<MainCamera>& t) { t.Field("camera", &MainCamera::camera); }

void MainCamera::Awake() {
    instance = this;
    camera = GetComponent<Camera>();
    if (!camera) ReportMissing(*this, "camera", "no Camera on the same object");
}

}  // namespace kw
