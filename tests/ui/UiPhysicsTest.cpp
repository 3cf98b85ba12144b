// Pointer presses that miss the UI reach 3D colliders through a physics ray from the main camera.
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Camera.h"
#include "tests/ui/UiTestSupport.h"

namespace kw::uitest {
namespace {

// Counts presses, like a clickable object in a level.
class Pressable : public Behaviour {
public:
    KW_COMPONENT(UiTestPressable, Behaviour)
    int presses = 0;
    PointerEvent last;
    void OnPointerDown(const PointerEvent& e) override {
        ++presses;
        last = e;
    }
};

class UiPhysics : public UiWorld {
protected:
    UiPhysics() {
        loop.fixedStepHooks.push_back([this] { physics.FixedStep(); });
        Object& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        cam.transform().SetPosition(vec3(0, 0, -10));
        camera = &cam.AddComponent<Camera>();
        // The clickable behaviour sits on a parent; the collider on its child takes the ray.
        Object& lever = world.CreateObject("Lever");
        pressable = &lever.AddComponent<Pressable>();
        Object& knob = world.CreateObject("Knob", &lever.transform());
        knob.AddComponent<BoxCollider>().size = vec3(2, 2, 2);
        knob.SetLayer(3);
    }
    void Tap(vec2 p) {
        Frame(Finger(0, TouchPhase::Began, p));
        Frame(Finger(0, TouchPhase::Ended, p));
    }

    PhysicsWorld physics{world};
    Camera* camera = nullptr;
    Pressable* pressable = nullptr;
};

TEST_F(UiPhysics, APressOnAColliderReachesItsObjectThroughTheCameraRay) {
    Frame();
    vec3 onScreen = camera->WorldToScreenPoint(vec3(0, 0, 0), input.screenSize());
    EXPECT_NEAR(onScreen.x, 960, 1e-3f);
    EXPECT_NEAR(onScreen.y, 540, 1e-3f);
    EXPECT_NEAR(onScreen.z, 10, 1e-4f);

    Tap({960, 540});
    ASSERT_EQ(pressable->presses, 1);
    const PointerEvent& e = pressable->last;
    EXPECT_TRUE(e.hit3D);
    EXPECT_EQ(e.hitObject, world.FindPath("/Lever/Knob"));
    EXPECT_EQ(e.pressEventCamera, camera);
    EXPECT_NEAR(e.worldPosition.z, -1, 1e-3f);  // the box's near face
    EXPECT_NEAR(e.worldNormal.z, -1, 1e-3f);
    EXPECT_FALSE(eventSystem.IsPointerOverUi(0));

    Tap({100, 100});  // beside the box
    EXPECT_EQ(pressable->presses, 1);

    // The UI in front takes the press; the collider behind it gets nothing.
    Object& canvas = MakeCanvas();
    Picture(canvas, "Blocker", {0, 0}, {400, 400});
    Tap({960, 540});
    EXPECT_EQ(pressable->presses, 1);
    canvas.SetActive(false);
    Tap({960, 540});
    EXPECT_EQ(pressable->presses, 2);

    // Layers outside the mask, and a world without a main camera, hit nothing.
    eventSystem.physicsLayerMask = ~(1u << 3);
    Tap({960, 540});
    EXPECT_EQ(pressable->presses, 2);
    eventSystem.physicsLayerMask = kAllLayers;
    camera->object().SetTag("Untagged");
    Tap({960, 540});
    EXPECT_EQ(pressable->presses, 2);
}

}  // namespace
}  // namespace kw::uitest
