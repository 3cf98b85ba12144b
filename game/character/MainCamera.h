#pragma once
// Publishes the scene's main camera: MainCamera::instance, registered when created, with the
// camera component of its object.
#include "engine/core/Reflect.h"
#include "engine/ui/Camera.h"

namespace kw {

class MainCamera : public Behaviour {
public:
    KW_COMPONENT(MainCamera, Behaviour)

    static inline Ref<MainCamera> instance;
    Ref<Camera> camera;  // the camera on the same object

    void Awake() override;

    static void Reflect(TypeBuilder<MainCamera>& t);
};

}  // namespace kw
