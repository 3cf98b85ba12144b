/*
 * Keeps a rest pose for the camera's follow point and plays the two level-end animations on it.
 * Start records the local pose that Setup puts back. Update runs the sway first and the glide
 * second, so with both flags on the glide starts from the swayed rotation.
 */
#include "game/character/CameraTarget.h"

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/common/GameManager.h"

namespace kw {
void CameraTarget::Reflect(TypeBuilder<CameraTarget>& t) {
    t.Field("startPos", &CameraTarget::startPos)
        .Field("anim", &CameraTarget::anim)
        .Field("endAnim", &CameraTarget::endAnim)
        .Field("fanim", &CameraTarget::fanim)
        .Field("dir", &CameraTarget::dir)
        .Field("endAnimTransform", &CameraTarget::endAnimTransform)
        .Field("startY", &CameraTarget::startY)
        .Field("input", &CameraTarget::input)
        .Method("Setup", &CameraTarget::Setup);
}

void CameraTarget::Start() {
    target = this;
    startPos = transform().localPosition();
    startRot = transform().localRotation();
}

void CameraTarget::Setup() {
    transform().SetLocalPosition(startPos);
    transform().SetLocalRotation(startRot);
}

void CameraTarget::Update() {
    if (anim) {
        // fanim is set before the level is looked up, so a missing level is reported once and not
        // every frame; startY then keeps the value it had.
        if (!fanim) {
            fanim = true;
            GameManager* gm = GameManager::manager.Get();
            if (Level* level = gm ? gm->activeLevel.Get() : nullptr)
                startY = level->endAngle;
            else
                ReportMissing(*this, "GameManager.manager.activeLevel", "startY has no endAngle to take");
        }
        input += world().time().deltaTime() * (dir ? kSwaySpeed : -kSwaySpeed);
        input = std::clamp(input, -kSwayLimit, kSwayLimit);
        // The exact comparison works because the clamp returns the limit itself. From 0 with dir
        // unset, input falls to -5 in 2 scaled seconds, then dir flips and it climbs to 5 in 4
        // more.
        if (input == -kSwayLimit || input == kSwayLimit) dir = !dir;
        transform().SetLocalRotation(Euler(0.0f, startY + input, 0.0f));
    }
    if (endAnim) {
        Transform* end = endAnimTransform.Get();
        if (!end)
            return ReportMissing(*this, "endAnimTransform", "endAnim is on but the camera has nothing to glide to");
        // Takes a share of the way still left, so the glide slows as it nears the end: a 0.1 s
        // frame covers 0.2 of it, and a frame of 0.5 s or longer lands on the end pose.
        const float t = Clamp01(kGlideRate * world().time().unscaledDeltaTime());
        Transform& self = transform();
        self.SetPositionAndRotation(Lerp(self.position(), end->position(), t),
                                    Nlerp(self.rotation(), end->rotation(), t));
    }
}

}  // namespace kw
