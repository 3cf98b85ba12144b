#pragma once
// The motor of a capstan's rotor and the door that slides with it. Sits on the rotor, which has
// the hinge joint; the bars are taken by the PlayerCapstar on this object or its nearest ancestor
// with one. Each frame once set up (at the end of the first frame): while a bar is held the motor
// turns the rotor forward with the character's forward push, stopping its force from 350 degrees
// on; while none is held it winds the rotor back unless it is still being driven or is past 340
// degrees; the door slides along its parent's negative x with the rotor's turn, fully open at
// 350 / DoorOpenPose degrees. The turn is the rotor's yaw on its parent, so a capstan placed at
// any heading starts with its door closed.
//
// The hinge axis must be the rotor's up (0, 1, 0): the motor's forward velocity then turns the
// rotor's yaw up. Its limits (0 to 350) keep the yaw in range.
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/physics/Joints.h"

namespace kw {

class GroundworkInputs;
class PlayerCapstar;

class CapstartDoor : public Behaviour {
public:
    KW_COMPONENT(CapstartDoor, Behaviour)

    static constexpr float kMotorSpeed = 100;  // degrees per second, forward (held) or back
    static constexpr float kEndYaw = 350;      // the rotor's full turn; no forward force from here
    static constexpr float kCoastYaw = 340;    // released beyond this with no force, it coasts
    static constexpr float kUnderRest = 355;   // yaws from here on are a rotor just short of its rest

    Ref<Transform> Door;                 // the sliding door
    Ref<HingeJoint> hingeJoint;          // the rotor's hinge joint (this object)
    Ref<PlayerCapstar> capstar;          // on this object or its nearest ancestor with one
    float playerForce = 100;             // motor force at full forward push, and the wind-back force
    float DoorOpenPose = 1;              // the door is fully open at 350 / DoorOpenPose degrees of turn
    JointMotor jointMotor;               // the motor written to the joint; free spin copied at setup
    Ref<GroundworkInputs> playerInputs;  // the character's input state
    bool start = false;                  // setup finished

    // (x - in_min) * (out_max - out_min) / (in_max - in_min) + out_min.
    static float Map(float x, float in_min, float in_max, float out_min, float out_max);
    // The rotor's turn from its rest for a local yaw in [0, 360): yaws from kUnderRest on are read
    // as a rotor that swung a little past its rest (its limit gives a degree or so), not as a full
    // turn, so it neither counts as open nor stops its motor there.
    static float Turn(float yaw);
    // For keyway --check: no HingeJoint on the rotor, a hinge axis other than the rotor's up, no
    // PlayerCapstar on the rotor or above it.
    void CheckWarnings(std::vector<std::string>& warnings) const;

    void Start() override;
    void Update() override;

    static void Reflect(TypeBuilder<CapstartDoor>& t);

private:
    Routine SetUp();
    // What is wrong with the rotor's hinge (one sentence), or nothing.
    std::string HingeFault() const;
    // The character's forward push in [0, 1].
    float ForwardPush();
    void DriveMotor(float turn);
    void WriteMotor(float targetVelocity, float force);
    void MoveDoor(float turn);
};

}  // namespace kw
