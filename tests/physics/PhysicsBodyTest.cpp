// Rigid bodies in the physics world: stepping, forces, settings changed at run time, the layer
// collision matrix, manual stepping, parents, and the world's life around its components.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>

#include "engine/physics/BulletAccess.h"
#include "engine/scene/SceneManager.h"
#include "tests/physics/PhysicsTestSupport.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

using test::EventLog;
using test::EveryStep;
using test::PhysicsScene;

// The box is dropped from y = 5.5 so that its centre has 5 m to fall before its lower face meets
// the floor top at y = 0. That takes about 1 s, so the first check at 0.5 s still sees free fall.
TEST(PhysicsBody, FallsUnderGravityAndRestsOnTheFloor) {
    PhysicsScene s;
    s.Floor();
    Rigidbody& box = s.DynamicBox("Box", vec3(0, 5.5f, 0));
    s.Steps(25);  // 0.5 s of free fall
    // Stepping overshoots the closed formula a little: 25 steps of 0.02 s fall 9.81 * 0.0004 * 325
    // = 1.275 m against 1.226 m. The tolerance of 0.1 leaves room for that 0.05.
    EXPECT_NEAR(box.transform().position().y, 5.5f - 0.5f * 9.81f * 0.25f, 0.1f);
    EXPECT_NEAR(box.velocity().y, -9.81f * 0.5f, 0.05f);
    // 3 s more: about half a second of falling, then some 2.5 s at rest in which the body can
    // settle and go to sleep.
    s.Steps(150);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.01f) << "written back to the transform";
    EXPECT_NEAR(box.position().y, 0.5f, 0.01f);
    EXPECT_LT(glm::length(box.velocity()), 0.01f);
    EXPECT_TRUE(box.IsSleeping());
}

// One row of the force table. Force and Impulse are divided by the mass, Force and Acceleration
// are multiplied by the step: a push of 10 on mass 2 gives 0.1, 0.2, 5 and 10 m/s for the four
// modes.
struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // after one 0.02 s step, mass 2, push 10
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of its raw bytes.
std::ostream& operator<<(std::ostream& os, const ForceCase& c) { return os << c.name; }

class PhysicsBodyForce : public ::testing::TestWithParam<ForceCase> {};

TEST_P(PhysicsBodyForce, ChangesVelocityByItsMode) {
    PhysicsScene s;
    Rigidbody& body = s.DynamicBox("Body", vec3(0), vec3(1), 2);
    body.useGravity = false;
    // A step before the push lets the body run with gravity off first, so that the next step shows
    // the effect of the push alone.
    s.Steps(1);
    body.AddForce(vec3(10, 0, 0), GetParam().mode);
    s.Steps(1);
    EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-3f);
    // A second step without a new push: had the Force case stayed applied, its speed would have
    // grown from 0.1 to 0.2.
    s.Steps(1);
    EXPECT_NEAR(body.velocity().x, GetParam().expectedSpeed, 1e-3f) << "forces last one step";
}

// The last argument builds the test names from the case names, which must therefore be unique and
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Physics, PhysicsBodyForce,
                         ::testing::Values(ForceCase{"Force", ForceMode::Force, 10.0f / 2 * 0.02f},
                                           ForceCase{"Acceleration", ForceMode::Acceleration, 10 * 0.02f},
                                           ForceCase{"Impulse", ForceMode::Impulse, 10.0f / 2},
                                           ForceCase{"VelocityChange", ForceMode::VelocityChange, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PhysicsBody, TorqueAndForceAtAPointSpinIt) {
    PhysicsScene s;
    Rigidbody& body = s.DynamicBox("Body", vec3(0), vec3(1), 1);
    body.useGravity = false;
    body.angularDrag = 0;
    s.Steps(1);
    // As VelocityChange the torque skips the inertia, so the 3 is directly the angular speed in
    // radians per second.
    body.AddTorque(vec3(0, 3, 0), ForceMode::VelocityChange);
    s.Steps(1);
    EXPECT_NEAR(body.angularVelocity().y, 3, 1e-3f);
    // Pushing the +X face sideways spins it about Y and moves it.
    body.SetAngularVelocity(vec3(0));
    // The cube has already turned 3 * 0.02 = 0.06 rad about Y. A cube's inertia is the same about
    // every axis through its centre, so this does not change the expected spin.
    body.AddForceAtPosition(vec3(0, 0, 1), vec3(0.5f, 0, 0), ForceMode::Impulse);
    s.Steps(1);
    EXPECT_NEAR(body.velocity().z, 1, 1e-3f);
    EXPECT_NEAR(body.angularVelocity().y, -0.5f * 6, 1e-2f)
        << "torque (0.5, 0, 0) x (0, 0, 1) over the cube's inertia 1/6";
}

// One body goes through all the changes in turn, so each stage starts from the pose and speed the
// one before it left. Keep the order when adding a stage.
TEST(PhysicsBody, SettingsChangedAtRunTimeTakeEffectByTheNextStep) {
    PhysicsScene s;
    s.Floor();
    Rigidbody& body = s.DynamicBox("Body", vec3(0, 3, 0));
    s.Steps(10);
    // Kinematic: it stops and stays.
    body.isKinematic = true;
    s.Steps(1);
    // Read only after one step, because the switch to kinematic is promised by the next step and
    // not at the assignment.
    float held = body.transform().position().y;
    s.Steps(20);
    EXPECT_EQ(body.transform().position().y, held);
    EXPECT_EQ(body.velocity(), vec3(0));
    // Dynamic again without gravity: it floats.
    body.isKinematic = false;
    body.useGravity = false;
    // The body fell for 10 steps and had reached about 2 m/s before it became kinematic. If that
    // speed came back now, it would sink some 0.8 m in these 20 steps.
    s.Steps(20);
    EXPECT_NEAR(body.transform().position().y, held, 1e-4f);
    // Gravity back: it falls and lands.
    body.useGravity = true;
    s.Steps(100);
    EXPECT_NEAR(body.transform().position().y, 0.5f, 0.01f);
    // A bigger box rests higher.
    body.object().GetComponent<BoxCollider>()->size = vec3(2);
    // The box is at rest and may be asleep; waking it lets the contact with the floor push the
    // larger box up from 0.5 to 1.0.
    body.WakeUp();
    s.Steps(60);
    EXPECT_NEAR(body.transform().position().y, 1.0f, 0.02f);
    // Frozen position: pushes move it no more.
    body.constraints = kFreezePosition;
    // The constraint has to be in effect before the push. Unfrozen, 5 m/s over the five steps
    // below would carry the body 0.5 m along X.
    s.Steps(1);
    body.AddForce(vec3(5, 5, 5), ForceMode::VelocityChange);
    s.Steps(5);
    EXPECT_NEAR(body.transform().position().x, 0, 1e-4f);
    EXPECT_NEAR(body.transform().position().y, 1.0f, 0.02f);
}

TEST(PhysicsBody, MassChangesTheResponseToImpulses) {
    PhysicsScene s;
    Rigidbody& body = s.DynamicBox("Body", vec3(0), vec3(1), 1);
    body.useGravity = false;
    s.Steps(1);
    // The body has already been stepped with mass 1, so this checks that a later change reaches
    // the simulation: the impulse of 8 gives 8 / 4 = 2 m/s, where the old mass would give 8.
    body.mass = 4;
    s.Steps(1);
    body.AddForce(vec3(8, 0, 0), ForceMode::Impulse);
    s.Steps(1);
    EXPECT_NEAR(body.velocity().x, 2, 1e-3f);
}

TEST(PhysicsBody, DragSlowsItDown) {
    PhysicsScene s;
    Rigidbody& body = s.DynamicBox("Body", vec3(0), vec3(1), 1);
    body.useGravity = false;
    body.drag = 1;
    s.Steps(1);
    body.SetVelocity(vec3(10, 0, 0));
    s.Steps(50);  // 1 s: each step keeps 1 / (1 + 0.02) of the speed
    // That is 10 * 0.3715 = 3.71 m/s. The tolerance is tight enough to tell this from a factor of
    // 1 - 0.02 per step, which would leave 3.64.
    EXPECT_NEAR(body.velocity().x, 10 * std::pow(1 / 1.02f, 50.0f), 0.05f);
}

TEST(PhysicsBody, ComponentsAddedAtRunTimeJoinTheWorld) {
    PhysicsScene s;
    s.Floor();
    // The object starts with a collider and no Rigidbody, so it hangs at y = 4 until the body is
    // added below.
    Object& crate = s.Box("Crate", vec3(0, 4, 0), vec3(1));
    s.Steps(10);
    EXPECT_EQ(crate.transform().position().y, 4) << "static without a body";
    EXPECT_EQ(crate.GetComponent<Collider>()->attachedRigidbody(), nullptr);
    Rigidbody& body = crate.AddComponent<Rigidbody>();
    body.mass = 50;
    // No step lies between adding the body and this check: the collider must find its body at
    // once.
    EXPECT_EQ(crate.GetComponent<Collider>()->attachedRigidbody(), &body);
    s.Steps(100);
    EXPECT_NEAR(crate.transform().position().y, 0.5f, 0.01f);
    // A collider added to the body's child becomes part of its shape.
    Object& lid = s.world.CreateObject("Lid", &crate.transform());
    // The crate's top is at local 0.5 and the lid is 0.5 thick, so centred at 0.75 it sits exactly
    // on the crate.
    lid.transform().SetLocalPosition(vec3(0, 0.75f, 0));
    lid.AddComponent<BoxCollider>().size = vec3(1, 0.5f, 1);
    EXPECT_EQ(lid.GetComponent<Collider>()->attachedRigidbody(), &body);
    RaycastHit hit;
    // The ray comes from above and meets the lid before the crate. It reports the child's own
    // collider, yet the body of the parent, and it must do so without a step after the lid was
    // added.
    ASSERT_TRUE(s.physics.Raycast(vec3(0, 5, 0), vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, lid.GetComponent<Collider>());
    EXPECT_EQ(hit.rigidbody(), &body);
    // Removing the body leaves its colliders static where they are.
    s.world.Destroy(body);
    s.Steps(1);
    EXPECT_EQ(lid.GetComponent<Collider>()->attachedRigidbody(), nullptr);
    vec3 at = crate.transform().position();
    s.Steps(20);
    EXPECT_EQ(crate.transform().position(), at);
    // The ray is cast again to show that the lid is still in the world after its body went, now as
    // a static collider.
    ASSERT_TRUE(s.physics.Raycast(vec3(0, 5, 0), vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, lid.GetComponent<Collider>());
}

TEST(PhysicsBody, KinematicBodyFollowsItsTransformAndPushes) {
    PhysicsScene s;
    s.Floor();
    Rigidbody& crate = s.DynamicBox("Crate", vec3(2, 0.5f, 0));
    Rigidbody& pusher = s.DynamicBox("Pusher", vec3(0, 0.5f, 0));
    pusher.isKinematic = true;
    s.Steps(5);
    // 0.02 m in each step is 1 m/s, so 100 steps take the pusher from x = 0 to x = 2.
    EveryStep(s, [&] { pusher.transform().SetPosition(pusher.transform().position() + vec3(0.02f, 0, 0)); });
    s.Steps(100);  // 2 m
    EXPECT_NEAR(pusher.transform().position().x, 2, 1e-3f);
    // Both boxes are 1 m wide, so with the pusher at x = 2 the crate's centre must be near 3; the
    // bound leaves 0.1 for contact slack.
    EXPECT_GT(crate.transform().position().x, 2.9f) << "pushed ahead of the pusher";
    // MovePosition reaches the pose by the next step, written back to the transform.
    Rigidbody& platform = s.DynamicBox("Platform", vec3(-5, 2, 0));
    platform.isKinematic = true;
    s.Steps(1);
    // The 1 m is covered within one step of 0.02 s, hence the 50 m/s expected below.
    platform.MovePosition(vec3(-5, 3, 0));
    s.Steps(1);
    EXPECT_NEAR(platform.transform().position().y, 3, 1e-5f);
    EXPECT_NEAR(platform.velocity().y, 1 / 0.02f, 1e-2f) << "it moved there during the step";
}

TEST(PhysicsBody, ABodyUnderAMovingParentIsCarriedAlongAndSimulatesInWorldSpace) {
    PhysicsScene s;
    s.Floor();
    Object& cart = s.world.CreateObject("Cart");
    Rigidbody& box = s.DynamicBox("Box", vec3(0, 3, 0));
    box.transform().SetParent(&cart.transform());
    s.Steps(1);
    // The cart moves at 1 m/s by its transform alone. The box has to take over each of these moves
    // while its own fall goes on undisturbed.
    EveryStep(s, [&] { cart.transform().SetPosition(cart.transform().position() + vec3(0.02f, 0, 0)); });
    s.Steps(100);  // the cart moved 2 m
    vec3 p = box.transform().position();
    EXPECT_NEAR(p.x, 2, 0.05f) << "moving the parent moves the body";
    EXPECT_NEAR(p.y, 0.5f, 0.02f) << "it fell and landed meanwhile";
    EXPECT_NEAR(box.transform().localPosition().x, 0, 0.05f) << "its transform stays local to the parent";
    // If the moves of the parent were counted as motion of the body, about 1 m/s would show here.
    EXPECT_LT(std::abs(box.velocity().x), 0.05f) << "being carried gives it no velocity of its own";
}

TEST(PhysicsBody, ABodyOnAnIgnoredLayerFallsThroughTheFloor) {
    PhysicsScene s;
    s.Floor();
    Rigidbody& ghost = s.DynamicBox("Ghost", vec3(0, 1, 0));
    ghost.object().SetLayer(8);
    Rigidbody& solid = s.DynamicBox("Solid", vec3(3, 1, 0));
    // The pair is set as (8, 0) and read back as (0, 8), since the matrix has to be symmetric. The
    // other box stays on the floor's layer as a control.
    s.physics.IgnoreLayerCollision(8, 0);
    EXPECT_TRUE(s.physics.GetIgnoreLayerCollision(0, 8));
    s.Steps(100);
    // Two seconds of free fall take it to nearly -19, so -5 is a wide margin.
    EXPECT_LT(ghost.transform().position().y, -5);
    EXPECT_NEAR(solid.transform().position().y, 0.5f, 0.01f);
    // The matrix changes at run time too: a new body on layer 8 lands once the layers collide again.
    s.physics.IgnoreLayerCollision(8, 0, false);
    Rigidbody& late = s.DynamicBox("Late", vec3(-3, 1, 0));
    late.object().SetLayer(8);
    s.Steps(100);
    EXPECT_NEAR(late.transform().position().y, 0.5f, 0.01f);
}

TEST(PhysicsBody, MovingAnObjectToAnotherLayerTakesEffectAtTheNextStep) {
    PhysicsScene s;
    s.Floor();
    s.physics.IgnoreLayerCollision(9, 0);
    Rigidbody& box = s.DynamicBox("Box", vec3(0, 0.5f, 0));
    // The pair 9 and 0 is already ignored, but the box is not on layer 9 yet, so it must first
    // rest normally.
    s.Steps(50);
    EXPECT_NEAR(box.transform().position().y, 0.5f, 0.01f);
    box.object().SetLayer(9);
    // A sleeping body would stay where it is even with its support gone, so it is woken after the
    // change of layer.
    box.WakeUp();
    s.Steps(50);
    EXPECT_LT(box.transform().position().y, -1);
}

TEST(PhysicsBody, ManualSteppingMovesNothingUntilSimulate) {
    PhysicsScene s;
    s.physics.autoSimulation = false;
    Object& volume = s.Trigger("Volume", vec3(0, -1, 0), vec3(2, 0.5f, 2));
    auto& log = volume.AddComponent<EventLog>();
    Rigidbody& box = s.DynamicBox("Box", vec3(0, 0, 0));
    // With autoSimulation off these steps must leave the body alone, although gravity is on.
    s.Steps(50);
    EXPECT_EQ(box.transform().position(), vec3(0));
    for (int i = 0; i < 10; ++i) s.physics.Simulate(0.05f);  // 0.5 s in ten steps
    // Ten steps of 0.05 s: the velocity grows by g x 0.05 before each step's move.
    EXPECT_NEAR(box.transform().position().y, -9.81f * 0.05f * 0.05f * (10 * 11 / 2), 1e-3f);
    // The box ends near y = -1.35 and still overlaps the volume around y = -1, so there is one
    // enter and no exit.
    EXPECT_EQ(log.events, std::vector<std::string>{"enter Box"}) << "events come from Simulate too";
}

// The world is put together by hand because PhysicsScene brings its own physics, and here the
// components have to exist first.
TEST(PhysicsBody, ThePhysicsWorldTakesInComponentsEnabledBeforeIt) {
    // Declared first, so it is listening before the world exists and outlives it.
    test::LogCapture log;
    World world;
    Object& floor = world.CreateObject("Floor");
    floor.transform().SetPosition(vec3(0, -0.5f, 0));
    floor.AddComponent<BoxCollider>().size = vec3(20, 1, 20);
    Object& box = world.CreateObject("Box");
    box.transform().SetPosition(vec3(0, 2, 0));
    box.AddComponent<BoxCollider>();
    box.AddComponent<Rigidbody>();
    {
        // The inner scope ends the physics world while the floor, the box and their components
        // live on.
        PhysicsWorld physics(world);
        EXPECT_EQ(PhysicsWorld::Of(world), &physics);
        for (int i = 0; i < 100; ++i) physics.Simulate(0.02f);
        EXPECT_NEAR(box.transform().position().y, 0.5f, 0.01f);
    }
    EXPECT_EQ(PhysicsWorld::Of(world), nullptr);
    // Without physics the components keep working as plain components.
    box.GetComponent<Rigidbody>()->SetEnabled(false);
    world.Destroy(box);
    test::RunFrame(world);
    EXPECT_TRUE(log.errors().empty());
}

TEST(PhysicsBody, LoadsFromASceneFile) {
    test::TempContent content;
    // The heights checked below follow from these shapes. The crate's box is 2 high with its
    // centre 1 above the pivot, so its underside is at the pivot; the turn of 45 degrees about Y
    // does not alter that. The pill lies along Z, so it rests at its radius of 0.3 and not at half
    // its height, 1.
    content.Write("scenes/drop.json", R"({
        "format": "keyway-scene/1",
        "objects": [
            {"id": "ground", "position": [0, 0, 0], "scale": [20, 1, 20],
             "components": [{"type": "MeshCollider", "mesh": "builtin:plane"}]},
            {"id": "ball", "position": [0, 3, 0],
             "components": [{"type": "SphereCollider", "radius": 0.25},
                            {"type": "Rigidbody", "mass": 2, "drag": 0.1}]},
            {"id": "crate", "position": [3, 3, 0], "rotation": [0, 45, 0],
             "components": [{"type": "BoxCollider", "size": [1, 2, 1], "center": [0, 1, 0]},
                            {"type": "Rigidbody"}]},
            {"id": "pill", "position": [-3, 3, 0],
             "components": [{"type": "CapsuleCollider", "radius": 0.3, "height": 2, "direction": "Z"},
                            {"type": "Rigidbody"}]}
        ]})");
    PhysicsScene s;
    Content files(content.root());
    SceneManager scenes(s.world, files);
    ContentErrors errors;
    // An assertion that stops the test, since the lookups below need the loaded objects; the
    // loader's errors are printed with the failure.
    ASSERT_TRUE(scenes.LoadScenePath("scenes/drop.json", -1, &errors)) << Describe(errors);
    s.Steps(150);
    Object* ball = s.world.FindPath("/ball");
    ASSERT_TRUE(ball);
    EXPECT_EQ(ball->GetComponent<Rigidbody>()->mass, 2);
    EXPECT_NEAR(ball->transform().position().y, 0.25f, 0.02f) << "it rests on the plane mesh";
    EXPECT_NEAR(s.world.FindPath("/crate")->transform().position().y, 0, 0.02f) << "its box starts at its pivot";
    EXPECT_NEAR(s.world.FindPath("/pill")->transform().position().y, 0.3f, 0.02f) << "lying along Z";
}

// A joint host's view of the world: every step is bracketed, and bodies are announced before they go.
class HostProbe : public JointHost {
public:
    std::vector<std::string> calls;
    void BeforeStep(float) override { calls.push_back("before"); }
    void AfterStep(float) override { calls.push_back("after"); }
    // The pointer is kept only to be compared later. It must not be dereferenced, as the body is
    // on its way out.
    void BodyRemoved(const btRigidBody* body) override {
        calls.push_back("removed");
        removed.push_back(body);
    }
    std::vector<const btRigidBody*> removed;
};

TEST(PhysicsBody, JointHostsHearStepsAndBodiesLeaving) {
    PhysicsScene s;
    HostProbe host;
    AddJointHost(s.physics, host);
    Rigidbody& body = s.DynamicBox("Body", vec3(0));
    // The Bullet body is available before the first step, which lets a joint be set up right after
    // its bodies.
    btRigidBody* rb = BulletBody(body);
    ASSERT_NE(rb, nullptr);
    s.Steps(2);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"before", "after", "before", "after"}));
    // A new shape keeps the same Bullet body.
    body.object().GetComponent<BoxCollider>()->size = vec3(2);
    s.Steps(1);
    EXPECT_EQ(BulletBody(body), rb);
    host.calls.clear();
    // No step follows before the checks: the host has to hear of the removal within this call, and
    // exactly once.
    body.SetEnabled(false);
    EXPECT_EQ(host.calls, std::vector<std::string>{"removed"});
    EXPECT_EQ(host.removed, std::vector<const btRigidBody*>{rb});
    EXPECT_EQ(BulletBody(body), nullptr) << "a disabled body has none";
    // The host is declared after the scene and is destroyed before it, so it has to be taken off
    // the list first or the scene would keep a dangling reference.
    RemoveJointHost(s.physics, host);
    s.Steps(1);
    EXPECT_EQ(host.calls, std::vector<std::string>{"removed"});
}

// A host that another one removes while the hosts hear the step (a joint ending another) is not
// called again, neither in that pass nor after it; the hosts added before it still are.
TEST(PhysicsBody, JointHostRemovedDuringTheStepIsNotCalledAgain) {
    // Records its own call first, then removes the victim. Clearing the pointer limits this to the
    // first step, so the second one runs with the list already shortened.
    struct Remover : HostProbe {
        PhysicsWorld* world = nullptr;
        JointHost* victim = nullptr;
        void BeforeStep(float step) override {
            HostProbe::BeforeStep(step);
            if (victim) RemoveJointHost(*world, *victim);
            victim = nullptr;
        }
    };
    PhysicsScene s;
    HostProbe first, last;
    Remover remover;
    remover.world = &s.physics;
    remover.victim = &last;
    // The order of adding matters: the remover sits between the two, so the victim's turn in the
    // pass is still to come when it is removed.
    AddJointHost(s.physics, first);
    AddJointHost(s.physics, remover);
    AddJointHost(s.physics, last);
    s.Steps(2);
    const std::vector<std::string> twice{"before", "after", "before", "after"};
    EXPECT_EQ(first.calls, twice);
    EXPECT_EQ(remover.calls, twice);
    EXPECT_TRUE(last.calls.empty());
    // The last host was already removed during the first step, so only these two are left to take
    // off before they go out of scope.
    RemoveJointHost(s.physics, first);
    RemoveJointHost(s.physics, remover);
}

// A collider switched off and on again (a wind between its sweeps) keeps its shape when nothing
// about it changed, and takes a new one when its size changed while it was off.
TEST(PhysicsBody, ColliderSwitchedBackOnKeepsItsShapeUnlessItChanged) {
    PhysicsScene s;
    BoxCollider& c = *s.Box("Wind", vec3(0), vec3(1)).GetComponent<BoxCollider>();
    s.Steps(1);
    // A reference to Bullet's live array, not a copy, so the later checks see the current
    // contents.
    auto& objects = BulletWorld(s.physics).getCollisionObjectArray();
    ASSERT_EQ(objects.size(), 1);
    const btCollisionShape* shape = objects[0]->getCollisionShape();
    c.SetEnabled(false);
    s.Steps(1);
    EXPECT_FALSE(s.physics.Raycast(vec3(0, 5, 0), vec3(0, -1, 0)));
    c.SetEnabled(true);
    s.Steps(1);
    ASSERT_EQ(objects.size(), 1);
    // The same address shows that the shape was reused and not built again.
    EXPECT_EQ(objects[0]->getCollisionShape(), shape);
    // The box reaches 0.5 to each side, so a ray at x = 0.4 hits and one at 1.4 misses. After the
    // change to size 3 it reaches 1.5, and the ray at 1.4 hits.
    EXPECT_TRUE(s.physics.Raycast(vec3(0.4f, 5, 0), vec3(0, -1, 0)));
    EXPECT_FALSE(s.physics.Raycast(vec3(1.4f, 5, 0), vec3(0, -1, 0)));
    c.SetEnabled(false);
    // Changed while the collider is off, so the difference has to be noticed when it is switched
    // on again.
    c.size = vec3(3);
    c.SetEnabled(true);
    s.Steps(1);
    EXPECT_TRUE(s.physics.Raycast(vec3(1.4f, 5, 0), vec3(0, -1, 0)));
    EXPECT_TRUE(s.log.errors().empty());
}

TEST(PhysicsBody, BulletBodyMayBeAskedForBeforeItsComponentIsEnabled) {
    PhysicsScene s;
    // The object is left unbuilt, so its component exists without having been enabled.
    Object& o = s.world.CreateUnbuilt("Late", nullptr, s.world.activeScene());
    Rigidbody& body = o.AddComponent<Rigidbody>();
    EXPECT_EQ(BulletBody(body), nullptr) << "its object is not active yet";
    s.world.Build(o);
    // Asked for straight after Build, with no step between: the body must exist and already be in
    // the Bullet world.
    btRigidBody* rb = BulletBody(body);
    ASSERT_NE(rb, nullptr);
    // findLinearSearch returns the array's size when it finds nothing, so an index below the
    // object count means the body is in the world.
    EXPECT_TRUE(BulletWorld(s.physics).getCollisionObjectArray().findLinearSearch(rb) <
                BulletWorld(s.physics).getNumCollisionObjects());
}

}  // namespace
}  // namespace kw
