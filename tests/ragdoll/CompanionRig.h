#pragma once
// A small ragdoll for the companions' tests: a pelvis (the root body, ragdollPlayer) holding an
// armature (ragdollRoot) with a chest and two hands, each a rigid body on the "Player" layer and
// without gravity, so that a velocity given to them stays as it is. The hands carry
// HandControllers of a controller that never starts (only its useControls is read), and a main
// camera stands behind the body. The scene's input is the world's.
#include <string>
#include <vector>

#include "engine/core/Layers.h"
#include "engine/ui/Camera.h"
#include "game/ragdoll/HandController.h"
#include "game/ragdoll/PlayerController.h"
#include "tests/physics/PhysicsTestSupport.h"

namespace kw::test {

struct CompanionRig {
    static constexpr int kPlayerLayer = 8, kRagdollLayer = 10;

    Object* pelvis = nullptr;
    Object* armature = nullptr;
    std::vector<Rigidbody*> bodies;  // in hierarchy order: pelvis, chest, right hand, left hand
    HandController* rightHand = nullptr;
    HandController* leftHand = nullptr;
    PlayerController* controller = nullptr;
    Camera* camera = nullptr;

    CompanionRig(PhysicsScene& s, vec3 at) {
        Layers::SetName(kPlayerLayer, "Player");
        Layers::SetName(kRagdollLayer, "Ragdoll");
        s.world.SetService<InputState>(&s.input);
        controller = &s.world.CreateObject("Player").AddComponent<PlayerController>();
        controller->SetEnabled(false);
        pelvis = &Part(s, "Pelvis", at, nullptr);
        armature = &s.world.CreateObject("Armature", &pelvis->transform());
        Part(s, "Chest", at + vec3(0, 0.6f, 0), &armature->transform());
        rightHand = &Part(s, "HandR", at + vec3(0.6f, 0.6f, 0), &armature->transform()).AddComponent<HandController>();
        leftHand = &Part(s, "HandL", at + vec3(-0.6f, 0.6f, 0), &armature->transform()).AddComponent<HandController>();
        leftHand->isLeft = true;
        for (HandController* hand : {rightHand, leftHand}) hand->Player_Controller = controller;
        Object& view = s.world.CreateObject("MainCamera");
        view.SetTag("MainCamera");
        view.transform().SetPosition(at + vec3(0, 1, -10));
        camera = &view.AddComponent<Camera>();
    }

    Object& Part(PhysicsScene& s, const std::string& name, vec3 position, Transform* parent) {
        Object& part = s.Box(name, position, vec3(0.3f), parent);
        part.SetLayer(kPlayerLayer);
        Rigidbody& body = part.AddComponent<Rigidbody>();
        body.useGravity = false;
        bodies.push_back(&body);
        return part;
    }
    void SetVelocity(vec3 v) {
        for (Rigidbody* b : bodies) b->SetVelocity(v);
    }
    // The hand holds body through a fixed joint of its own, as a grab leaves it, and its reach
    // input is held (letting go of it releases the hand).
    static void Hold(PhysicsScene& s, HandController& hand, Rigidbody& body) {
        s.input.SetAxis(hand.isLeft ? "Fire1" : "Fire2", 1);
        FixedJoint& joint = hand.object().AddComponent<FixedJoint>();
        joint.connectedBody = &body;
        hand.hasJoint = true;
        hand.GrabbedObject = &body;
    }
};

}  // namespace kw::test
