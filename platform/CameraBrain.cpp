/*
 * Each step moves a world's enabled rigs, picks a winner and writes its pose to the brain's own
 * transform and camera, mixed with a captured start pose while a blend runs. The step is entered
 * from the brain's LateUpdate or from a driver registered as a world service; the presence of that
 * service decides which. Drivers find brains through the world's enabled list, which OnEnable and
 * OnDisable maintain.
 */
#include "platform/CameraBrain.h"

#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/ui/Camera.h"

namespace kw {

void CameraBrain::Reflect(TypeBuilder<CameraBrain>& t) {
    t.Field("blendTime", &CameraBrain::blendTime).Field("blendStyle", &CameraBrain::blendStyle);
}

float CameraBrain::BlendWeight(CameraBlendStyle style, float t) {
    t = Clamp01(t);
    switch (style) {
        // Flat at both ends, so motion starts and stops gently: t = 0.25 gives 0.0625 * 2.5 =
        // 0.15625.
        case CameraBlendStyle::EaseInOut: return t * t * (3 - 2 * t);
        case CameraBlendStyle::Linear: return t;
        case CameraBlendStyle::Cut: return 1;
    }
    return 1;
}

void CameraBrain::UpdateCamera(float dt) {
    VirtualCamera::EnabledRigs(world(), rigs_);
    VirtualCamera* best = nullptr;
    for (VirtualCamera* rig : rigs_) {
        rig->UpdatePose(dt);
        if (!best || rig->priority >= best->priority) best = rig;  // later enabled wins ties
    }

    Transform& t = transform();
    Camera* camera = object().GetComponent<Camera>();
    if (best != active_.Get()) {
        active_ = best;
        if (best) {
            // hadRig_ is read before it is set below, which makes the first rig a cut. It is not
            // cleared when rigs run out, so a rig enabled after a gap is blended to.
            blending_ = hadRig_ && blendStyle != CameraBlendStyle::Cut && blendTime > 0;
            blendElapsed_ = 0;
            // Must be captured before the transform is written below; in mid-blend it holds the
            // mixed pose.
            blendFrom_ = {t.position(), t.rotation(), camera ? camera->fieldOfView : best->fieldOfView};
            hadRig_ = true;
        }
    } else if (blending_) {
        blendElapsed_ += dt;
    }
    if (!best) {
        blending_ = false;
        return;
    }

    CameraPose pose = best->pose();
    if (blending_) {
        if (blendElapsed_ >= blendTime) {
            blending_ = false;
        } else {
            float w = BlendWeight(blendStyle, blendElapsed_ / blendTime);
            pose.position = glm::mix(blendFrom_.position, pose.position, w);
            pose.rotation = Slerp(blendFrom_.rotation, pose.rotation, w);
            pose.fieldOfView = Lerp(blendFrom_.fieldOfView, pose.fieldOfView, w);
        }
    }
    t.SetPositionAndRotation(pose.position, pose.rotation);
    if (camera) camera->fieldOfView = pose.fieldOfView;
}

void CameraBrain::LateUpdate() {
    if (!world().service<CameraRigDriver>()) UpdateCamera(world().time().deltaTime());
}

void CameraBrain::OnEnable() { world().enabled<CameraBrain>().Add(*this); }
void CameraBrain::OnDisable() { world().enabled<CameraBrain>().Remove(*this); }

void CameraBrain::LiveBrains(const World& world, std::vector<CameraBrain*>& out) {
    out.clear();
    for (CameraBrain* b : world.enabled<CameraBrain>().items())
        if (b->isActiveAndEnabled()) out.push_back(b);
}

CameraRigDriver::CameraRigDriver(World& world) : world_(world) { world_.SetService<CameraRigDriver>(this); }

CameraRigDriver::~CameraRigDriver() {
    // Another driver may have registered since, and its registration must survive this one's end.
    if (world_.service<CameraRigDriver>() == this) world_.SetService<CameraRigDriver>(nullptr);
}

void CameraRigDriver::Update() {
    CameraBrain::LiveBrains(world_, brains_);
    float dt = world_.time().deltaTime();
    for (CameraBrain* b : brains_) b->UpdateCamera(dt);
}

}  // namespace kw
