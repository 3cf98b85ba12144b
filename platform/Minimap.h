#pragma once
// A minimap widget: shows a top-down view around a target in a UI image, with a marker turned to
// the target's heading.
//
// The component owns a camera on a child object ("Minimap Camera"): orthographic, looking straight
// down with north (+Z) at the top of the picture, `height` metres above the target and showing
// `viewSize` metres from the centre to the top edge. The camera draws into the render texture
// `textureName` (textureSize x textureSize pixels), and `image` shows that texture. Each
// LateUpdate the camera moves over the target and `marker` turns in the canvas plane to the
// target's heading (its yaw, clockwise from north as the map shows it).
//
// The widget's root object is shown and hidden by game code: while it is inactive its camera is
// too, so nothing is drawn into the texture.
#include "engine/core/Ref.h"
#include "engine/core/Reflect.h"

namespace kw {

class Camera;
class Image;
class RectTransform;

class Minimap : public Behaviour {
public:
    KW_COMPONENT(Minimap, Behaviour)
    static void Reflect(TypeBuilder<Minimap>& t);

    static constexpr const char* kCameraName = "Minimap Camera";

    Ref<Transform> target;
    float height = 30;    // metres above the target
    float viewSize = 15;  // metres from the picture's centre to its top edge
    Ref<Image> image;
    Ref<RectTransform> marker;
    std::string textureName = "minimap";
    int textureSize = 256;
    Color backgroundColor{0.12f, 0.14f, 0.18f, 1};  // where nothing is drawn
    int cullingMask = -1;                           // layers the map shows

    void SetTarget(Transform* newTarget);
    Camera* camera() const { return camera_.Get(); }
    // The marker's angle in the canvas plane for a target rotation: minus the heading, in degrees.
    static float MarkerAngle(const quat& targetRotation);

    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void Apply();

    Ref<Camera> camera_;
};

// Registers the platform's UI widgets: the minimap and the shine effect.
void RegisterUiWidgetTypes();

}  // namespace kw
