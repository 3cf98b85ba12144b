/*
 * Turns the character's forward push into motor force on the hinge, and the rotor's resulting yaw
 * into the door's position. Setup waits for the end of the first frame, and Update does nothing
 * until that has set `start` and the needed references exist. Each frame the yaw is unwrapped
 * once, and that one value drives both the motor and the door.
 */
#include "game/mechanisms/CapstartDoor.h"

#include <cstdio>

#include "engine/core/MissingReference.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "game/character/GroundworkInputs.h"
#include "game/common/GameManager.h"
#include "game/mechanisms/Interaction.h"
#include "game/mechanisms/PlayerCapstar.h"

namespace kw {

namespace {
// The character's input state (GameManager.manager.activeChar), or null.
GroundworkInputs* CharacterInputs() {
    const GameManager* manager = GameManager::manager.Get();
    const Object* character = manager ? manager->activeChar.Get() : nullptr;
    return character ? character->GetComponent<GroundworkInputs>() : nullptr;
}
}  // namespace

void CapstartDoor::Reflect(TypeBuilder<CapstartDoor>& t) {
    t.RequiredField("Door", &CapstartDoor::Door)
        .Field("hingeJoint", &CapstartDoor::hingeJoint)
        .Field("capstar", &CapstartDoor::capstar)
        .Field("playerForce", &CapstartDoor::playerForce)
        .Field("DoorOpenPose", &CapstartDoor::DoorOpenPose)
        .Field("jointMotor", &CapstartDoor::jointMotor)
        .Field("playerInputs", &CapstartDoor::playerInputs)
        .Field("start", &CapstartDoor::start)
        .Warnings(&CapstartDoor::CheckWarnings);
}

std::string CapstartDoor::HingeFault() const {
    const HingeJoint* hinge = GetComponent<HingeJoint>();
    if (!hinge) return "there is no HingeJoint on the rotor; the capstan does nothing";
    const vec3 axis = hinge->axis;
    // The length is tested first because a zero axis cannot be normalized. The 0.999 limit accepts
    // a tilt of about 2.5 degrees; an axis pointing down fails it.
    if (glm::length(axis) > 1e-6f && glm::normalize(axis).y >= 0.999f) return {};
    char text[200];
    std::snprintf(text, sizeof text,
                  "hingeJoint.axis is (%g, %g, %g); a capstan turns about its up axis (0, 1, 0), so that its motor "
                  "turns its yaw up",
                  axis.x, axis.y, axis.z);
    return text;
}

void CapstartDoor::CheckWarnings(std::vector<std::string>& warnings) const {
    if (std::string fault = HingeFault(); !fault.empty()) warnings.push_back(fault);
    if (!object().GetComponentInParent<PlayerCapstar>())
        warnings.push_back("there is no PlayerCapstar on the rotor or above it; the capstan does nothing");
}

float CapstartDoor::Map(float x, float in_min, float in_max, float out_min, float out_max) {
    return (x - in_min) * (out_max - out_min) / (in_max - in_min) + out_min;
}

// A yaw of 358 becomes -2, while 352 stays 352 and counts as past kEndYaw.
float CapstartDoor::Turn(float yaw) { return yaw >= kUnderRest ? yaw - 360 : yaw; }

void CapstartDoor::Start() { StartRoutine(SetUp()); }

Routine CapstartDoor::SetUp() {
    co_await EndOfFrame();
    hingeJoint = GetComponent<HingeJoint>();
    if (HingeJoint* hinge = hingeJoint.Get()) {
        jointMotor = hinge->motor;
        if (std::string fault = HingeFault(); !fault.empty()) ReportMisconfigured(*this, fault);
    }
    // May still be null here; ForwardPush looks again on each call until it finds the character's
    // inputs.
    playerInputs = CharacterInputs();
    capstar = object().GetComponentInParent<PlayerCapstar>();
    start = true;
}

// A reference missing at setup, or gone since (a broken joint, a destroyed door), is reported once.
void CapstartDoor::Update() {
    if (!start || !RequireReferences(*this, {{"Door", bool(Door)},
                                             {"hingeJoint (a HingeJoint on this object)", bool(hingeJoint)},
                                             {"capstar (a PlayerCapstar here or above)", bool(capstar)}}))
        return;
    const float turn = Turn(transform().localEulerAngles().y);
    DriveMotor(turn);
    MoveDoor(turn);
}

float CapstartDoor::ForwardPush() {
    if (!playerInputs) playerInputs = CharacterInputs();
    const GroundworkInputs* inputs = playerInputs.Get();
    if (!inputs) {
        ReportMissing(*this, "playerInputs", "the capstan is not pushed");
        return 0;
    }
    return Clamp01(inputs->move.y);  // a backward push counts as none
}

// Uses capstar and hingeJoint unchecked, relying on Update having required both earlier in the
// same frame.
void CapstartDoor::DriveMotor(float turn) {
    // With playerForce 100 and a push of 0.5 the force is 50. From kEndYaw on the force is 0,
    // however hard the push.
    if (capstar->playerconnect) return WriteMotor(kMotorSpeed, turn >= kEndYaw ? 0 : playerForce * ForwardPush());
    // Released at 352, the rotor gets no force. If it drifts to 345 nothing is written, and at 340
    // or less the wind-back below starts; its nonzero force then makes later frames return early.
    if (turn >= kEndYaw) return WriteMotor(-kMotorSpeed, 0);
    // Still driven (released while pushing) or nearly home at the end: left as it is.
    if (hingeJoint->motor.force != 0 || turn > kCoastYaw) return;
    WriteMotor(-kMotorSpeed, playerForce);
}

// Writes through the stored copy, so the motor settings not named here keep the values read at
// setup.
void CapstartDoor::WriteMotor(float targetVelocity, float force) {
    jointMotor.targetVelocity = targetVelocity;
    jointMotor.force = force;
    hingeJoint->motor = jointMotor;
}

void CapstartDoor::MoveDoor(float turn) {
    vec3 position = Door->localPosition();
    // With DoorOpenPose 1 a turn of 175 gives x = -0.5; with 2 the same turn already gives -1,
    // fully open. The clamp holds a slightly negative turn, such as -2, at closed.
    position.x = -Clamp01(Map(turn, 0, kEndYaw, 0, DoorOpenPose));
    Door->SetLocalPosition(position);
}

}  // namespace kw
