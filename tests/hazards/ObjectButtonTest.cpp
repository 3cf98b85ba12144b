// The clickable object: a press through the pointer's physics ray runs its scene-bound actions in
// their order; the placeholder button only holds its sound.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TypeBuilder.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Camera.h"
#include "game/GameTypes.h"
#include "game/hazards/ObjectButton.h"
#include "game/hazards/TrainButton.h"
#include "tests/ui/UiTestSupport.h"

namespace kw {
namespace {

// The far end of an action: notes each call's fixed argument.
class ActionLog : public Behaviour {
public:
    // Act looks the type up in the Registry and binds its method by name, so the log is reached
    // the way any other component with a registered method is.
    KW_COMPONENT(HazardActionLog, Behaviour)
    static inline std::vector<std::string> calls;
    // Appends to a static list, so the order of entries is the order in which the calls ran,
    // whichever instance received them.
    void Note(std::string what) { calls.push_back(what); }
    static void Reflect(TypeBuilder<ActionLog>& t) { t.Method("Note", &ActionLog::Note); }
};

class ObjectButtonPress : public uitest::UiWorld {
protected:
    ObjectButtonPress() {
        // The list is static and outlives each fixture, so entries from an earlier test would
        // otherwise count in this one.
        ActionLog::calls.clear();
        loop.fixedStepHooks.push_back([this] { physics.FixedStep(); });
        Object& cam = world.CreateObject("Main Camera");
        cam.SetTag("MainCamera");
        // Ten units back on z from the bell at the origin. The clapper's box is 2 units wide, so
        // it reaches from -1 to 1 around the point the camera faces.
        cam.transform().SetPosition(vec3(0, 0, -10));
        cam.AddComponent<Camera>();
        // The bell's collider is on a child; the button on the bell itself.
        Object& bell = world.CreateObject("Bell");
        button = &bell.AddComponent<ObjectButton>();
        world.CreateObject("Clapper", &bell.transform()).AddComponent<BoxCollider>().size = vec3(2, 2, 2);
        gate = &world.CreateObject("Gate").AddComponent<ActionLog>();
    }
    // Builds one bound call by hand and appends it, so the order of Act calls is the order the
    // test expects. A failed ASSERT here leaves only this helper, not the test that called it.
    void Act(const std::string& what) {
        WiredCall call;
        call.target = gate->object();
        call.component = &Registry::Get().Of<ActionLog>();
        call.method = call.component->FindMethod("Note");
        ASSERT_NE(call.method, nullptr);
        call.hasArg = true;
        call.arg = Value(what);
        button->brambleEvent.wiredCalls().push_back(call);
    }
    // A press takes two frames, the finger going down in one and up at the same point in the next.
    void Press(vec2 p) {
        Frame(uitest::Finger(0, TouchPhase::Began, p));
        Frame(uitest::Finger(0, TouchPhase::Ended, p));
    }

    PhysicsWorld physics{world};
    ObjectButton* button = nullptr;
    ActionLog* gate = nullptr;
};

TEST_F(ObjectButtonPress, APressOnItsColliderRunsTheActionsInOrder) {
    for (const char* what : {"unbar", "open", "ring"}) Act(what);
    Frame();
    Press({960, 540});
    EXPECT_EQ(ActionLog::calls, (std::vector<std::string>{"unbar", "open", "ring"}));
    Press({100, 100});  // beside the bell
    EXPECT_EQ(ActionLog::calls.size(), 3u);
    Press({960, 540});
    // The second press adds the same three calls again, 3 + 3 = 6, so running the actions does not
    // use them up.
    EXPECT_EQ(ActionLog::calls.size(), 6u);
}

TEST_F(ObjectButtonPress, WithNoActionsAPressDoesNothing) {
    Frame();
    Press({960, 540});
    EXPECT_TRUE(ActionLog::calls.empty());
}

TEST(TrainButton, HoldsItsSoundSourceAndRegistersNothingToCall) {
    RegisterHazardTypes();
    const TypeInfo& type = Registry::Get().Of<TrainButton>();
    EXPECT_NE(type.FindField("audioSource"), nullptr);
    EXPECT_EQ(type.hooks, 0u);
}

}  // namespace
}  // namespace kw
