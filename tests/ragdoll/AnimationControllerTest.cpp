// Copying a bone's pose into a ragdoll joint: the target rotation that puts the driven part at the
// bone's local rotation, for joints with their own axes, under real physics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine/physics/Joints.h"
#include "game/ragdoll/AnimationController.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw {
namespace {

using test::PhysicsScene;

// Degrees between two rotations.
float AngleBetween(quat a, quat b) {
    quat q = glm::normalize(b) * glm::inverse(glm::normalize(a));
    return Degrees(2.0f * std::atan2(glm::length(vec3(q.x, q.y, q.z)), std::abs(q.w)));
}

struct PoseCase {
    const char* name;
    quat start;    // the bone's local rotation at the start, where the part rests on its parent
    quat pose;     // the bone's local rotation then
    vec3 axis, secondaryAxis;  // the joint's frame on the part
    bool invertRotation;
    friend void PrintTo(const PoseCase& c, std::ostream* o) { *o << c.name; }
};

class RagdollPoseCopy : public ::testing::TestWithParam<PoseCase> {};

TEST_P(RagdollPoseCopy, PutsTheDrivenPartAtTheBonesLocalRotation) {
    const PoseCase& c = GetParam();
    PhysicsScene s;
    s.physics.SetGravity({0, 0, 0});
    // The animated skeleton: a parent bone turned in the world, and the bone under it.
    const quat parentTurn = Euler(15, -30, 5);
    Object& skeleton = s.world.CreateObject("SkeletonParent");
    skeleton.transform().SetRotation(parentTurn);
    Object& bone = s.world.CreateObject("Bone", &skeleton.transform());
    bone.transform().SetLocalRotation(c.start);
    // The ragdoll: a kinematic parent body turned as the parent bone, and the part in the bone's start pose.
    Object& parent = s.Box("Parent", {0, 5, 0}, vec3(0.6f, 0.3f, 0.6f));
    parent.transform().SetRotation(parentTurn);
    parent.AddComponent<Rigidbody>().isKinematic = true;
    Object& part = s.Box("Part", {0, 4.2f, 0}, vec3(0.2f, 0.6f, 0.2f));
    part.transform().SetRotation(parentTurn * c.start);
    part.AddComponent<Rigidbody>().mass = 2;
    ConfigurableJoint& joint = part.AddComponent<ConfigurableJoint>();
    joint.connectedBody = parent.GetComponent<Rigidbody>();
    joint.axis = c.axis;
    joint.secondaryAxis = c.secondaryAxis;
    joint.slerpDrive = {2000, 100};
    AnimationController& copier = part.AddComponent<AnimationController>();
    copier.thisJoint = &joint;
    copier.animationTarget = &bone.transform();
    copier.invertRotation = c.invertRotation;
    s.Steps(2);
    EXPECT_LT(AngleBetween(joint.targetRotation, quat(1, 0, 0, 0)), 1e-3f) << "a bone that has not moved: identity";
    bone.transform().SetLocalRotation(c.pose);
    s.Steps(150);
    const quat relative = glm::inverse(parent.transform().rotation()) * part.transform().rotation();
    // Inverted, the part turns the other way from its start: start * (start^-1 pose)^-1.
    const quat expected = c.invertRotation ? c.start * glm::inverse(glm::inverse(c.start) * c.pose) : c.pose;
    EXPECT_LT(AngleBetween(relative, expected), 2.0f);
    EXPECT_TRUE(s.log.errors().empty());
}

const vec3 kX{1, 0, 0}, kY{0, 1, 0};

INSTANTIATE_TEST_SUITE_P(
    , RagdollPoseCopy,
    ::testing::Values(
        PoseCase{"DefaultAxes", kIdentity, Euler(40, 0, 0), kX, kY, false},
        PoseCase{"TurnedStart", Euler(0, 30, 20), Euler(-20, 60, 10), kX, kY, false},
        PoseCase{"OwnAxes", Euler(10, 0, 0), Euler(50, 20, -15), {0, 0, 1}, {1, 0, 0}, false},
        PoseCase{"SlantedAxes", Euler(0, -25, 0), Euler(30, -40, 35), glm::normalize(vec3(1, 1, 0)),
                 glm::normalize(vec3(0, 1, 1)), false},
        PoseCase{"LargeTurn", Euler(5, 5, 5), Euler(0, 120, 0), {0, 1, 0}, {0, 0, 1}, false},
        PoseCase{"Inverted", Euler(0, 0, 30), Euler(20, 0, 30), {0, 0, 1}, {0, 1, 0}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// The frame matches the joint's: X along axis, Y along the secondary axis made perpendicular.
TEST(RagdollJointFrame, PutsXAlongTheAxisAndYTowardTheSecondaryAxis) {
    const quat f = JointFrame({0, 0, 2}, {1, 0, 0.5f});
    EXPECT_LT(glm::length(f * vec3(1, 0, 0) - vec3(0, 0, 1)), 1e-5f);
    EXPECT_LT(glm::length(f * vec3(0, 1, 0) - vec3(1, 0, 0)), 1e-5f);
    EXPECT_LT(glm::length(f * vec3(0, 0, 1) - vec3(0, 1, 0)), 1e-5f);
}

}  // namespace
}  // namespace kw
