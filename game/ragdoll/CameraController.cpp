/*
 * Orbits the main camera around the player by mouse. Update adds the mouse movement to the angles
 * currentX and currentY every frame, and FixedUpdate turns them into a camera position and aim in
 * each physics step. Start looks up the camera that FixedUpdate moves, and locks and hides the
 * cursor.
 */
#include "game/ragdoll/CameraController.h"

#include <algorithm>

#include "engine/app/FrameLoop.h"
#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/input/InputState.h"

namespace kw {

void CameraController::Reflect(TypeBuilder<CameraController>& t) {
    t.RequiredField("player", &CameraController::player)
        .Field("positionOffset", &CameraController::positionOffset)
        .Field("distance", &CameraController::distance)
        .Field("rotateSpeed", &CameraController::rotateSpeed)
        .Field("smoothness", &CameraController::smoothness)
        .Field("minAngle", &CameraController::minAngle)
        .Field("maxAngle", &CameraController::maxAngle)
        .Field("cam", &CameraController::cam)
        .Field("currentX", &CameraController::currentX)
        .Field("currentY", &CameraController::currentY);
}

void CameraController::Start() {
    if (InputState* input = world().service<InputState>()) {
        input->SetCursorLockState(CursorLockMode::Locked);
        input->SetCursorVisible(false);
    }
    cam = Camera::Main(world());
}

void CameraController::Update() {
    const InputState* input = world().service<InputState>();
    if (!input) return;
    if (input->GetKeyDown(kQuitKey))
        if (FrameLoop* loop = world().service<FrameLoop>()) loop->RequestQuit();
    // The horizontal angle may grow without bound, as it only feeds a rotation; the vertical one
    // is kept within minAngle and maxAngle.
    currentX += input->GetAxis("Mouse X") * rotateSpeed;
    // Not std::clamp: a scene may give the bounds the wrong way round.
    currentY = std::min(std::max(currentY + input->GetAxis("Mouse Y") * rotateSpeed, minAngle), maxAngle);
}

void CameraController::FixedUpdate() {
    if (!cam) return ReportMissing(*this, "cam", "no main camera (tagged \"MainCamera\") to move");
    if (!player) return ReportMissing(*this, "player", "the camera does not follow");
    Transform& camera = cam->transform();
    const quat orbit = Euler(-currentY, -currentX, 0);
    // With both angles at 0 and a distance of 5 the goal is the player's position plus (0, 1, -5);
    // the height of 1 turns with the orbit too.
    const vec3 target = player->position() + orbit * vec3(0, 1, -distance);
    // smoothness is the share of the remaining gap closed per physics step: at 0.1 a gap of 10
    // shrinks to 9, then to 8.1.
    camera.SetPosition(Lerp(camera.position(), target, smoothness));
    // Aimed after the move, since the direction depends on the new position; positionOffset shifts
    // the aim point but not the orbit's centre.
    camera.LookAt(player->position() + positionOffset);
}

}  // namespace kw
