#pragma once
// Puts the main camera where the virtual cameras say. Sits on the main camera object (tagged
// "MainCamera", with a Camera): each frame it updates every enabled VirtualCamera of the world,
// picks the one with the highest priority (ties: enabled last) and gives its pose and field of
// view to its own object. When the winner changes it blends from the pose the camera had at
// that moment to the new rig's live pose over `blendTime` scaled seconds (position lerp,
// rotation slerp, field of view lerp), with the weight shaped by `blendStyle`:
//   EaseInOut: w = t * t * (3 - 2 t)   Linear: w = t   Cut: w = 1 at once
// where t = time since the switch / blendTime. The first rig the brain ever sees is cut to. A
// switch in the middle of a blend starts the next blend from wherever the camera is. When no rig
// is enabled the camera stays where it was. Blends, like damping, stand still at time scale 0.
//
// When it runs: by default in the brain's own LateUpdate. LateUpdate order between behaviours
// is the order they became live, so a target that is turned in another behaviour's LateUpdate
// (an orbit camera input) may be turned after the brain ran and be followed one frame late.
// For an exact frame, attach a CameraRigDriver to the world and call its Update() from the
// frame loop's renderHooks (before the renderer's hook); brains then leave their LateUpdate
// to it.
#include <vector>

#include "platform/VirtualCamera.h"

namespace kw {

enum class CameraBlendStyle { EaseInOut, Linear, Cut };
KW_ENUM_NAMES(CameraBlendStyle, "EaseInOut", "Linear", "Cut")

class CameraBrain : public Behaviour {
public:
    KW_COMPONENT(CameraBrain, Behaviour)
    static void Reflect(TypeBuilder<CameraBrain>& t);

    float blendTime = 2;  // seconds
    CameraBlendStyle blendStyle = CameraBlendStyle::EaseInOut;

    // The blend weight for t in [0, 1] (clamped).
    static float BlendWeight(CameraBlendStyle style, float t);

    // One step of dt scaled seconds: rigs move, the winner is chosen, the camera placed.
    void UpdateCamera(float dt);

    VirtualCamera* activeRig() const { return active_.Get(); }
    bool blending() const { return blending_; }

    void LateUpdate() override;
    void OnEnable() override;
    void OnDisable() override;

    // Live brains of a world (out is cleared first).
    static void LiveBrains(const World& world, std::vector<CameraBrain*>& out);

private:
    Ref<VirtualCamera> active_;
    bool hadRig_ = false;
    bool blending_ = false;
    float blendElapsed_ = 0;
    CameraPose blendFrom_;
    std::vector<VirtualCamera*> rigs_;  // reused each frame
};

// Runs every brain of a world once per frame when the frame loop calls Update() (wire it into
// renderHooks so it runs after LateUpdate). While it is attached, brains do not run in LateUpdate.
class CameraRigDriver {
public:
    explicit CameraRigDriver(World& world);
    ~CameraRigDriver();
    CameraRigDriver(const CameraRigDriver&) = delete;
    CameraRigDriver& operator=(const CameraRigDriver&) = delete;

    void Update();

private:
    World& world_;
    std::vector<CameraBrain*> brains_;
};

}  // namespace kw
