// The object reset volume: grabbable objects put back at the reset point with their velocity, pried
// out of a hand that holds them (whose object stays off until the ragdoll's next out-of-bounds
// reset), and everything else left alone.
#include <gtest/gtest.h>

#include "game/ragdoll/ObjectOutOfBound.h"
#include "game/ragdoll/PlayerOutOfBounds.h"
#include "tests/ragdoll/CompanionRig.h"

namespace kw {
namespace {

using test::CompanionRig;
using test::PhysicsScene;

const vec3 kObjResetPoint{0, 8, 0};
constexpr float kNear = 1e-4f;

struct Volume {
    PhysicsScene s;
    CompanionRig rig{s, vec3(20, 0, 0)};
    ObjectOutOfBound* volume = nullptr;

    Volume() {
        Object& reset = s.world.CreateObject("ObjResetPoint");
        reset.transform().SetPosition(kObjResetPoint);
        volume = &s.Trigger("ObjectOutOfBounds", vec3(0, -20, 0), vec3(100, 2, 100)).AddComponent<ObjectOutOfBound>();
        volume->objResetPoint = &reset.transform();
        volume->rightHandController = rig.rightHand;
        volume->leftHandController = rig.leftHand;
    }
    // A box falling at 10 per second without gravity, starting just above the volume.
    Object& Falling(const std::string& name, bool body, vec3 at = vec3(0, -17, 0)) {
        Object& o = s.Box(name, at, vec3(0.5f));
        o.SetTag(HandController::kGrabbableTag);
        if (body) o.AddComponent<Rigidbody>().useGravity = false;
        return o;
    }
    void Drop(Object& o, vec3 velocity = vec3(1, -10, 0)) {
        s.Steps(1);
        if (Rigidbody* b = o.GetComponent<Rigidbody>()) b->SetVelocity(velocity);
        s.Steps(30);
    }
};

TEST(ObjectOutOfBound, PutsAGrabbableObjectBackKeepingItsVelocity) {
    Volume v;
    Object& crate = v.Falling("Crate", true);
    v.Drop(crate);
    EXPECT_EQ(v.volume->rb.Get(), crate.GetComponent<Rigidbody>());
    // Put back at the reset point some steps ago, it went on at the same velocity.
    const vec3 p = crate.transform().position();
    EXPECT_NEAR(p.y - kObjResetPoint.y, (p.x - kObjResetPoint.x) * -10, 0.05f);
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(glm::distance(crate.GetComponent<Rigidbody>()->velocity(), vec3(1, -10, 0)), kNear);
    EXPECT_TRUE(v.s.log.errors().empty());
}

struct IgnoreCase {
    const char* name;
    const char* tag;
    int layer;
    bool body;
    friend void PrintTo(const IgnoreCase& c, std::ostream* o) { *o << c.name; }
};

class ObjectOutOfBoundIgnores : public ::testing::TestWithParam<IgnoreCase> {};

TEST_P(ObjectOutOfBoundIgnores, WhatIsNotALooseGrabbableObject) {
    const IgnoreCase& c = GetParam();
    Volume v;
    Object& o = v.Falling("Thing", c.body);
    o.SetTag(c.tag);
    o.SetLayer(c.layer);
    if (!c.body) {  // a static box cannot fall: move it into the volume instead
        v.s.Steps(1);
        o.transform().SetPosition(vec3(0, -20, 0));
        v.s.Steps(3);
    } else {
        v.Drop(o);
    }
    EXPECT_FALSE(v.volume->rb);
    EXPECT_LT(o.transform().position().y, -15.0f) << "not put back";
}

INSTANTIATE_TEST_SUITE_P(
    , ObjectOutOfBoundIgnores,
    ::testing::Values(IgnoreCase{"Untagged", "Untagged", 0, true},
                      IgnoreCase{"OnThePlayerLayer", HandController::kGrabbableTag, CompanionRig::kPlayerLayer, true},
                      IgnoreCase{"OnTheRagdollLayer", HandController::kGrabbableTag, CompanionRig::kRagdollLayer, true},
                      IgnoreCase{"WithoutABody", HandController::kGrabbableTag, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ObjectOutOfBound, PriesAHeldObjectFromItsHandWhoseObjectStaysOffUntilTheNextRagdollReset) {
    Volume v;
    // The right hand holds the crate inside the volume; the left one holds something else.
    Object& crate = v.Falling("Crate", true, vec3(0, -20, 0));
    Object& other = v.Falling("Other", true, vec3(30, 0, 0));
    Rigidbody& crateBody = *crate.GetComponent<Rigidbody>();
    CompanionRig::Hold(v.s, *v.rig.rightHand, crateBody);
    CompanionRig::Hold(v.s, *v.rig.leftHand, *other.GetComponent<Rigidbody>());
    v.s.Steps(2);

    EXPECT_EQ(v.volume->rb.Get(), &crateBody);
    EXPECT_LT(glm::distance(crate.transform().position(), kObjResetPoint), 0.5f);
    EXPECT_FALSE(v.rig.rightHand->object().activeSelf());
    EXPECT_FALSE(v.rig.rightHand->hasJoint);
    EXPECT_FALSE(v.rig.rightHand->GrabbedObject);
    EXPECT_TRUE(v.rig.leftHand->object().activeSelf()) << "the other hand holds something else";
    EXPECT_TRUE(v.rig.leftHand->hasJoint);
    v.s.Steps(10);
    EXPECT_FALSE(v.rig.rightHand->object().activeSelf()) << "nothing switches it on yet";

    Object& resetPoint = v.s.world.CreateObject("ResetPoint");
    PlayerOutOfBounds& fall = v.s.Trigger("OutOfBounds", vec3(20, -40, 0), vec3(10, 2, 10)).AddComponent<PlayerOutOfBounds>();
    fall.playerController = v.rig.controller;
    fall.ragdollPlayer = v.rig.pelvis;
    fall.ragdollRoot = v.rig.armature;
    fall.rightHandController = v.rig.rightHand;
    fall.leftHandController = v.rig.leftHand;
    fall.resetPoint = &resetPoint.transform();
    v.s.Steps(1);
    v.rig.pelvis->transform().SetPosition(vec3(20, -40, 0));
    v.s.Steps(2);
    EXPECT_FALSE(fall.ragdollParts.empty()) << "the ragdoll was reset";
    EXPECT_TRUE(v.rig.rightHand->object().activeSelf());
    EXPECT_TRUE(v.rig.leftHand->object().activeSelf());
}

}  // namespace
}  // namespace kw
