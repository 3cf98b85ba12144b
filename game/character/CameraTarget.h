#pragma once
// The point on the character that the camera rig follows. Its world rotation is the orbit written
// by the movement controller; this component records its rest pose before the first frame,
// restores it on Setup, and runs two level-end animations: a slow yaw sway around the level's
// endAngle (scaled time) and a glide to a fixed end viewpoint (real time, so it goes on while the
// game is paused). Registers itself as CameraTarget::target before its first frame.
#include "engine/core/Reflect.h"

namespace kw {

class CameraTarget : public Behaviour {
public:
    KW_COMPONENT(CameraTarget, Behaviour)

    static inline Ref<CameraTarget> target;
    vec3 startPos{0, 0, 0};           // local position recorded before the first frame
    quat startRot{1, 0, 0, 0};        // local rotation recorded before the first frame
    bool anim = false;                // sway on
    bool endAnim = false;             // glide to endAnimTransform on
    bool fanim = false;               // the sway has taken its centre yaw
    bool dir = false;                 // sway direction: set = increasing
    Ref<Transform> endAnimTransform;  // the end viewpoint
    float startY = 0;                 // centre yaw of the sway, degrees
    float input = 0;                  // current sway offset, degrees

    static constexpr float kSwaySpeed = 2.5f;  // degrees per scaled second
    static constexpr float kSwayLimit = 5.0f;  // degrees either side of startY
    static constexpr float kGlideRate = 2.0f;  // fraction of the remaining way per real second

    // Restores the recorded local pose.
    void Setup();

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<CameraTarget>& t);
};

}  // namespace kw
