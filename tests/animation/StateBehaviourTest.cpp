// State behaviours: their entry callback on every entry into their state, with the animator, the
// state's information and the layer; their settings from the controller file; and what they may do
// to the animator from inside the callback.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/animation/StateBehaviour.h"
#include "tests/animation/AnimationTestSupport.h"

namespace kw {
namespace {

using test::AnimationWorld;
using test::ControllerFile;

struct Entry {
    std::string animator, label, state;
    float normalizedTime;
    int layer;
    int calls;  // of this instance, counting this one
};
std::vector<Entry> gEntries;

class EntryLog : public StateBehaviour {
public:
    std::string label;
    int calls = 0;
    template <class V>
    void Fields(V& v) {
        v("label", label);
    }
    void OnStateEnter(Animator& animator, const AnimatorStateInfo& state, int layerIndex) override {
        gEntries.push_back(
            {animator.object().name(), label, std::string(state.name), state.normalizedTime, layerIndex, ++calls});
    }
};

// Clears a bool parameter when its state is entered, so that each raise of it makes one move.
class ClearBool : public StateBehaviour {
public:
    std::string parameter;
    template <class V>
    void Fields(V& v) {
        v("parameter", parameter);
    }
    void OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) override {
        animator.SetBool(parameter, false);
    }
};

class Failing : public StateBehaviour {
public:
    void OnStateEnter(Animator&, const AnimatorStateInfo&, int) override { throw std::runtime_error("out of sparks"); }
};

// Ends its animator's object at once, the way unloading the animator's scene at once does.
class EndAtOnce : public StateBehaviour {
public:
    void OnStateEnter(Animator& animator, const AnimatorStateInfo&, int) override {
        World& world = animator.world();
        world.Destroy(animator.object());
        world.FlushDestroys();
    }
};

class AnimationStateBehaviours : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterStateBehaviour<EntryLog>("EntryLog");
        RegisterStateBehaviour<ClearBool>("ClearBool");
        RegisterStateBehaviour<Failing>("Failing");
        RegisterStateBehaviour<EndAtOnce>("EndAtOnce");
        gEntries.clear();
    }
    std::vector<std::string> Logged() const {
        std::vector<std::string> out;
        for (const Entry& e : gEntries) out.push_back(e.animator + ":" + e.label + "@" + e.state);
        return out;
    }
    AnimationWorld w;
};

using Names = std::vector<std::string>;

TEST_F(AnimationStateBehaviours, EntryCallbackOnEveryEntryIntoTheState) {
    auto c = w.Load("animators/door.json", ControllerFile(R"(
        "parameters": [{"name": "open", "type": "trigger"}, {"name": "again", "type": "trigger"}],
        "layers": [
            {"name": "Base", "states": [
                {"name": "Shut", "behaviours": [{"type": "EntryLog", "label": "shut"}],
                 "transitions": [{"to": "Open", "duration": 0.5, "offset": 0.25,
                                  "conditions": [{"parameter": "open", "mode": "If"}]}]},
                {"name": "Open", "behaviours": [{"type": "EntryLog", "label": "first"}, {"type": "EntryLog", "label": "second"}],
                 "transitions": [{"to": "Open", "conditions": [{"parameter": "again", "mode": "If"}]}]}]},
            {"name": "Glow", "states": [{"name": "Dim", "behaviours": [{"type": "EntryLog", "label": "dim"}]}]}
        ])"));
    Animator& a = w.Make("Door", c);
    Animator& b = w.Make("Other", c);
    w.Frames(2, 0.1f);  // both enter their default states once
    EXPECT_EQ(Logged(), (Names{"Door:shut@Shut", "Door:dim@Dim", "Other:shut@Shut", "Other:dim@Dim"}));
    EXPECT_EQ(gEntries[1].layer, 1);

    gEntries.clear();
    a.SetTrigger("open");
    w.Frames(1, 0.1f);  // a transition announces its destination when it starts
    EXPECT_EQ(Logged(), (Names{"Door:first@Open", "Door:second@Open"}));
    EXPECT_TRUE(a.IsInTransition(0));
    EXPECT_FLOAT_EQ(gEntries[0].normalizedTime, 0.25f);
    EXPECT_EQ(gEntries[0].layer, 0);
    w.Frames(10, 0.1f);  // the fade ends without another entry
    EXPECT_EQ(gEntries.size(), 2u);

    gEntries.clear();
    a.SetTrigger("again");  // from the state to itself
    w.Frames(1, 0.1f);
    a.Play("Open");                  // into the state that is playing
    EXPECT_EQ(gEntries.size(), 2u);  // Play's entry is announced at the next step
    w.Frames(1, 0.1f);
    a.Play("Shut", 0, 0.5f);
    w.Frames(1, 0.1f);
    a.Play("Dim");
    w.Frames(1, 0.1f);
    EXPECT_EQ(Logged(), (Names{"Door:first@Open", "Door:second@Open", "Door:first@Open", "Door:second@Open",
                               "Door:shut@Shut", "Door:dim@Dim"}));
    EXPECT_FLOAT_EQ(gEntries[4].normalizedTime, 0.5f);
    EXPECT_EQ(gEntries[5].layer, 1);
    // Each animator has its own instances: the door's "first" has now run three times and its "shut"
    // twice, not counting the other animator's entries.
    EXPECT_EQ(gEntries[2].calls, 3);
    EXPECT_EQ(gEntries[4].calls, 2);
    gEntries.clear();
    b.SetTrigger("open");
    w.Frames(1, 0.1f);
    EXPECT_EQ(Logged(), (Names{"Other:first@Open", "Other:second@Open"}));
    EXPECT_EQ(gEntries[0].calls, 1);
}

TEST_F(AnimationStateBehaviours, ABehaviourMayChangeTheAnimatorsParametersOnEntry) {
    // The self-repeating trap: each raise of "play" moves the pole once, because entering either
    // state lowers it again.
    Animator& a = w.Make("Pole", w.Load("animators/pole.json", ControllerFile(R"(
        "parameters": [{"name": "play", "type": "bool"}],
        "states": [
            {"name": "Down", "behaviours": [{"type": "ClearBool", "parameter": "play"}],
             "transitions": [{"to": "Up", "conditions": [{"parameter": "play", "mode": "If"}]}]},
            {"name": "Up", "behaviours": [{"type": "ClearBool", "parameter": "play"}],
             "transitions": [{"to": "Down", "conditions": [{"parameter": "play", "mode": "If"}]}]}
        ])")));
    a.SetBool("play", true);
    w.Frames(1, 0.1f);  // entering the default state lowers it before any transition is tried
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Down"));
    EXPECT_FALSE(a.GetBool("play"));
    const char* expected[] = {"Up", "Down", "Up"};
    for (const char* state : expected) {
        a.SetBool("play", true);
        w.Frames(3, 0.1f);
        EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName(state)) << state;
        EXPECT_FALSE(a.GetBool("play"));
    }
}

TEST_F(AnimationStateBehaviours, AFailingBehaviourIsReportedAndTheAnimatorGoesOn) {
    Animator& a = w.Make("Torch", w.Load("animators/torch.json", ControllerFile(R"(
        "parameters": [{"name": "go", "type": "trigger"}],
        "states": [{"name": "Lit", "behaviours": [{"type": "Failing"}, {"type": "EntryLog", "label": "after"}],
                    "transitions": [{"to": "Out", "conditions": [{"parameter": "go", "mode": "If"}]}]},
                   {"name": "Out"}])")));
    w.Frames(1, 0.1f);
    EXPECT_TRUE(w.log.HasError({"Animator on /Torch", "state 'Lit'", "out of sparks"}));
    EXPECT_EQ(Logged(), (Names{"Torch:after@Lit"}));  // the other behaviours of the state still hear of it
    a.SetTrigger("go");
    w.Frames(1, 0.1f);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Out"));
}

TEST_F(AnimationStateBehaviours, ABehaviourThatEndsItsAnimatorStopsTheStepThere) {
    auto c = w.Load("animators/fuse.json", ControllerFile(R"(
        "parameters": [{"name": "go", "type": "trigger"}],
        "states": [{"name": "Wait", "transitions": [{"to": "Blow", "conditions": [{"parameter": "go", "mode": "If"}]}]},
                   {"name": "Blow", "behaviours": [{"type": "EndAtOnce"}, {"type": "EntryLog", "label": "late"}]}])"));
    Animator& fuse = w.Make("Fuse", c);
    Animator& next = w.Make("Next", c);
    w.Frames(1, 0.1f);
    fuse.SetTrigger("go");
    w.Frames(1, 0.1f);
    EXPECT_EQ(w.world.FindPath("/Fuse"), nullptr);
    EXPECT_TRUE(Logged().empty());  // the rest of the ended animator's step never ran
    EXPECT_NEAR(next.GetCurrentStateInfo(0).normalizedTime, 0.2f, 1e-5f);  // the others still step
    EXPECT_EQ(w.animation.animatorCount(), 1u);
}

}  // namespace
}  // namespace kw
