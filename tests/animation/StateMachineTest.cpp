// Animator state machines: transitions on triggers, bools, numbers and exit time, what the current
// state reports frame by frame, parameters by name and by id, and what a bad call to the animator
// says in the log.
#include <gtest/gtest.h>

#include "tests/animation/AnimationTestSupport.h"

namespace kw {
namespace {

using test::AnimationWorld;
using test::ControllerFile;
using test::HoldClip;

// One row per frame. normalizedTime counts passes of the state: 0.5 is half way through the first
// pass, and a looping state carries on past 1, so 1.25 is a quarter into the second. Leaving out
// inTransition still checks something: that no fade is running.
struct Expected {
    const char* state;
    float normalizedTime;
    bool inTransition = false;
};

// Steps first and checks afterwards, so the first row describes the animator one frame after the
// call, not as it stands. The animator stays where the last row left it, which lets a test set a
// parameter and call this again to carry on. Only layer 0 is looked at.
void ExpectFrames(AnimationWorld& w, Animator& a, float dt, std::initializer_list<Expected> frames) {
    int frame = 0;
    for (const Expected& e : frames) {
        w.Frames(1, dt);
        ++frame;
        AnimatorStateInfo info = a.GetCurrentStateInfo(0);
        EXPECT_TRUE(info.IsName(e.state)) << "frame " << frame << ": playing " << info.name << ", expected " << e.state;
        // The tolerance allows for rounding that builds up as the time is summed step by step.
        EXPECT_NEAR(info.normalizedTime, e.normalizedTime, 1e-4f) << "frame " << frame << " in " << e.state;
        EXPECT_EQ(a.IsInTransition(0), e.inTransition) << "frame " << frame;
    }
}

// Idle (loops, 1 s) --Jump trigger--> Jump (2 s) --exit time 1--> Land (1 s at speed 2) --exit time 1--> Idle.
std::string JumpController() {
    // Each raw string breaks off right after a clip's key, and the next one begins with the comma
    // or brace that follows its value, so a clip added here needs both halves to keep the JSON
    // valid. The three clips hold the arm at different heights (0, 1 and 0.5), so the pose tells
    // which state was applied.
    return ControllerFile(R"(
        "parameters": [{"name": "Jump", "type": "trigger"}],
        "clips": {"Idle": )" +
                          HoldClip("Arm", "position", "[0, 0, 0]", true, 1) + R"(,
                  "Jump": )" +
                          HoldClip("Arm", "position", "[0, 1, 0]", false, 2) + R"(,
                  "Land": )" +
                          HoldClip("Arm", "position", "[0, 0.5, 0]", false, 1) + R"(},
        "states": [
            {"name": "Idle", "motion": "Idle",
             "transitions": [{"to": "Jump", "conditions": [{"parameter": "Jump", "mode": "If"}]}]},
            {"name": "Jump", "motion": "Jump", "transitions": [{"to": "Land", "exitTime": 1}]},
            {"name": "Land", "motion": "Land", "speed": 2, "transitions": [{"to": "Idle", "exitTime": 1}]}
        ])");
}

TEST(AnimationStateMachine, TriggerStartsAChainOfExitTimeTransitions) {
    AnimationWorld w;
    Animator& a = w.Make("Hero", w.Load("animators/jump.json", JumpController()));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Idle"));  // the default state, before any frame

    ExpectFrames(w, a, 0.25f, {{"Idle", 0.25f}, {"Idle", 0.5f}});
    // Set between two steps, so Idle is still current here. In the rows below, Jump gains 0.25 / 2
    // = 0.125 a frame; the step that would bring it to 1.0 takes the exit instead, so that frame
    // reports Land at 0 and Jump is not seen at 1.0.
    a.SetTrigger("Jump");
    // The trigger fires at the next step; the new state starts at its offset (0) and plays on from
    // the following frame. Jump lasts 2 s; Land plays at speed 2, so its 1 s pass takes 0.5 s.
    ExpectFrames(w, a, 0.25f,
                 {{"Jump", 0.0f},
                  {"Jump", 0.125f},
                  {"Jump", 0.25f},
                  {"Jump", 0.375f},
                  {"Jump", 0.5f},
                  {"Jump", 0.625f},
                  {"Jump", 0.75f},
                  {"Jump", 0.875f},
                  {"Land", 0.0f},
                  {"Land", 0.5f},
                  {"Idle", 0.0f},
                  {"Idle", 0.25f}});
    // The length is that of the current state's clip, in seconds: Idle's 1, not Jump's 2.
    EXPECT_EQ(a.GetCurrentStateInfo(0).length, 1.0f);
    // Jump held the arm at 1 and Land at 0.5, so 0 shows that Idle's clip is writing the pose
    // again.
    EXPECT_NEAR(w.LocalPosition(a, "Arm").y, 0.0f, 1e-6f);

    // The trigger was used up by the transition that tested it: Idle stays.
    ExpectFrames(w, a, 0.25f, {{"Idle", 0.5f}, {"Idle", 0.75f}, {"Idle", 1.0f}, {"Idle", 1.25f}});
}

// A set trigger is kept through states that have no transition testing it, and ResetTrigger is
// what takes it back unused.
TEST(AnimationStateMachine, TriggerNotTestedYetWaitsUntilAStateTestsIt) {
    AnimationWorld w;
    Animator& a = w.Make("Hero", w.Load("animators/jump.json", JumpController()));
    w.Frames(1, 0.25f);
    a.SetTrigger("Jump");
    w.Frames(1, 0.25f);
    // The frame counts below start from Jump at time 0, so the test stops here if that does not
    // hold.
    ASSERT_TRUE(a.GetCurrentStateInfo(0).IsName("Jump"));
    a.SetTrigger("Jump");  // nothing in Jump or Land tests it
    // Seven frames bring Jump to 0.875, the eighth enters Land, the tenth enters Idle and the
    // eleventh fires the waiting trigger. With ten frames the hero would still be in Idle.
    w.Frames(11, 0.25f);   // Jump, Land, back in Idle, which fires it at once
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Jump"));
    a.SetTrigger("Jump");
    a.ResetTrigger("Jump");
    // The same eleven frames from Jump at 0, but with the trigger taken back the last one just
    // plays Idle on to 0.25.
    w.Frames(11, 0.25f);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Idle"));
}

TEST(AnimationStateMachine, ExitTimeOnALoopingStateFiresOncePerPassAtThatPoint) {
    AnimationWorld w;
    Animator& a = w.Make("Hero", w.Load("animators/wave.json", ControllerFile(R"(
        "parameters": [{"name": "go", "type": "bool"}],
        "clips": {"Loop": )" + HoldClip("Arm", "position", "[0, 0, 0]", true, 1) +
                                                                              R"(},
        "states": [
            {"name": "Wave", "motion": "Loop",
             "transitions": [{"to": "Rest", "exitTime": 0.5, "conditions": [{"parameter": "go", "mode": "If"}]}]},
            {"name": "Rest", "motion": "Loop"}
        ])")));
    w.Frames(3, 0.25f);  // 0.75: past this pass's exit point
    // The bool stays raised, so from here the condition holds in each frame and only the exit time
    // keeps Wave from leaving. A test that merely asked for a time past 0.5 would leave on the
    // next step, at 1.0.
    a.SetBool("go", true);
    // Not before the next pass reaches 0.5 (normalised 1.5).
    ExpectFrames(w, a, 0.25f, {{"Wave", 1.0f}, {"Wave", 1.25f}, {"Rest", 0.0f}});
}

// Runs each row through a two-state controller whose single transition carries the row's
// condition, and checks whether one step after the change has moved it.
TEST(AnimationStateMachine, ConditionModesOnEachParameterKind) {
    struct Row {
        const char* parameter;  // the parameter's declaration; its default makes the condition false
        const char* condition;
        std::function<void(Animator&)> set;
        bool fires;
    };
    // The comparisons are strict, so the limit itself is tried as well: Greater 0.5 fires at 0.6
    // but not at 0.5. The IfNot rows need a default of true, since a bool starting false would
    // leave From before the row's change is made.
    const Row rows[] = {
        {R"("type": "float", "default": 0.5)", R"("mode": "Greater", "value": 0.5)",
         [](Animator& a) { a.SetFloat("p", 0.6f); }, true},
        {R"("type": "float", "default": 0.5)", R"("mode": "Greater", "value": 0.5)",
         [](Animator& a) { a.SetFloat("p", 0.5f); }, false},
        {R"("type": "float", "default": 0.5)", R"("mode": "Less", "value": 0.5)",
         [](Animator& a) { a.SetFloat("p", 0.4f); }, true},
        {R"("type": "float", "default": 0.5)", R"("mode": "Less", "value": 0.5)",
         [](Animator& a) { a.SetFloat("p", 0.5f); }, false},
        {R"("type": "int", "default": 2)", R"("mode": "Greater", "value": 2)",
         [](Animator& a) { a.SetInteger("p", 3); }, true},
        {R"("type": "int", "default": 2)", R"("mode": "Greater", "value": 2)",
         [](Animator& a) { a.SetInteger("p", 2); }, false},
        {R"("type": "int", "default": 2)", R"("mode": "Less", "value": 2)", [](Animator& a) { a.SetInteger("p", 1); },
         true},
        {R"("type": "int", "default": 2)", R"("mode": "Equals", "value": 3)", [](Animator& a) { a.SetInteger("p", 3); },
         true},
        {R"("type": "int", "default": 2)", R"("mode": "Equals", "value": 3)", [](Animator& a) { a.SetInteger("p", 4); },
         false},
        {R"("type": "int", "default": 0)", R"("mode": "NotEqual", "value": 0)",
         [](Animator& a) { a.SetInteger("p", 0); }, false},
        {R"("type": "int", "default": 0)", R"("mode": "NotEqual", "value": 0)",
         [](Animator& a) { a.SetInteger("p", -1); }, true},
        {R"("type": "bool")", R"("mode": "If")", [](Animator& a) { a.SetBool("p", true); }, true},
        {R"("type": "bool")", R"("mode": "If")", [](Animator& a) { a.SetBool("p", false); }, false},
        {R"("type": "bool", "default": true)", R"("mode": "IfNot")", [](Animator& a) { a.SetBool("p", false); }, true},
        {R"("type": "bool", "default": true)", R"("mode": "IfNot")", [](Animator& a) { a.SetBool("p", true); }, false},
        {R"("type": "trigger")", R"("mode": "If")", [](Animator& a) { a.SetTrigger("p"); }, true},
        {R"("type": "trigger")", R"("mode": "If")", [](Animator& a) { a.ResetTrigger("p"); }, false},
    };
    for (const Row& row : rows) {
        // All rows share the same assertions, so this is what names the failing row.
        SCOPED_TRACE(std::string(row.parameter) + " / " + row.condition);
        // A fresh world for each row lets the same file path hold a different controller each
        // time, with no parameter or state carried over.
        AnimationWorld w;
        Animator& a =
            w.Make("A", w.Load("animators/c.json",
                               ControllerFile(R"("parameters": [{"name": "p", )" + std::string(row.parameter) + R"(}],
               "states": [{"name": "From", "transitions": [{"to": "To", "conditions": [{"parameter": "p", )" +
                                              row.condition + R"(}]}]}, {"name": "To"}])")));
        // Steps with the default value first, to show that the move checked below comes from the
        // row's change and not from the starting value.
        w.Frames(2, 0.1f);
        ASSERT_TRUE(a.GetCurrentStateInfo(0).IsName("From"));
        row.set(a);
        w.Frames(1, 0.1f);
        EXPECT_EQ(a.GetCurrentStateInfo(0).IsName("To"), row.fires);
    }
}

TEST(AnimationStateMachine, AnyStateTransitionsComeFirstAndSkipTheirOwnStateUnlessToSelf) {
    for (bool toSelf : {false, true}) {
        SCOPED_TRACE(toSelf ? "toSelf" : "not toSelf");
        AnimationWorld w;
        Animator& a = w.Make("A", w.Load("animators/any.json", ControllerFile(R"(
            "parameters": [{"name": "hurt", "type": "bool"}, {"name": "walk", "type": "bool"}],
            "states": [
                {"name": "Idle", "transitions": [{"to": "Walk", "conditions": [{"parameter": "walk", "mode": "If"}]}]},
                {"name": "Walk"},
                {"name": "Hurt"}
            ],
            "anyState": [{"to": "Hurt", "toSelf": )" + std::string(toSelf ? "true" : "false") +
                                                                              R"(,
                          "conditions": [{"parameter": "hurt", "mode": "If"}]}])")));
        w.Frames(1, 0.1f);
        a.SetBool("walk", true);
        // Both conditions now hold in the same step: Idle's own transition would go to Walk and
        // the any-state one to Hurt, so landing in Hurt shows which is tried first.
        a.SetBool("hurt", true);
        w.Frames(1, 0.1f);
        EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Hurt"));
        w.Frames(3, 0.1f);
        // Held in Hurt; without toSelf the state plays on, with it it restarts every step.
        EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Hurt"));
        // hurt is a bool and stays raised, so with toSelf each step enters Hurt again at 0.
        // Without it, the three 0.1 s steps after the entry add up to 0.3; a state with no motion
        // advances here as if it lasted one second.
        EXPECT_NEAR(a.GetCurrentStateInfo(0).normalizedTime, toSelf ? 0.0f : 0.3f, 1e-5f);
    }
}

TEST(AnimationStateMachine, PlayJumpsToAStateAtATimeAndEndsATransition) {
    AnimationWorld w;
    Animator& a = w.Make("A", w.Load("animators/play.json", ControllerFile(R"(
        "parameters": [{"name": "go", "type": "trigger"}],
        "layers": [
            {"name": "Base", "states": [
                {"name": "A", "transitions": [{"to": "B", "duration": 1, "conditions": [{"parameter": "go", "mode": "If"}]}]},
                {"name": "B"}]},
            {"name": "Arms", "states": [{"name": "Rest"}, {"name": "Reach"}]}
        ])")));
    a.SetTrigger("go");
    // The fade lasts 1 s, so after two steps of 0.1 s it is still under way and there is a next
    // state to report.
    w.Frames(2, 0.1f);
    ASSERT_TRUE(a.IsInTransition(0));
    EXPECT_TRUE(a.GetNextStateInfo(0).IsName("B"));

    a.Play("A", 0, 0.25f);
    EXPECT_FALSE(a.IsInTransition(0));  // at once, before any step
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("A"));
    EXPECT_FLOAT_EQ(a.GetCurrentStateInfo(0).normalizedTime, 0.25f);
    // A nameHash of 0 is how the query says there is no next state.
    EXPECT_EQ(a.GetNextStateInfo(0).nameHash, 0);

    a.Play("Reach");  // layer -1: the first layer that has the state
    EXPECT_TRUE(a.GetCurrentStateInfo(1).IsName("Reach"));
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("A"));
    // The same jump by id, with the layer given instead of searched for.
    a.Play(Animator::StringToHash("Rest"), 1);
    EXPECT_TRUE(a.GetCurrentStateInfo(1).IsName("Rest"));
    EXPECT_EQ(a.GetLayerIndex("Arms"), 1);
    EXPECT_EQ(a.layerCount(), 2);
}

// Writes by id and reads by name, then the other way round, to show that both reach the same
// stored value.
TEST(AnimationStateMachine, ParametersByIdAreTheParametersByName) {
    AnimationWorld w;
    Animator& a = w.Make("A", w.Load("animators/ids.json", ControllerFile(R"(
        "parameters": [{"name": "Speed", "type": "float"}, {"name": "Grounded", "type": "bool"},
                       {"name": "Lives", "type": "int", "default": 3}, {"name": "Jump", "type": "trigger"}],
        "states": [{"name": "Stand",
                    "transitions": [{"to": "Leap", "conditions": [{"parameter": "Jump", "mode": "If"},
                                                                  {"parameter": "Speed", "mode": "Greater", "value": 1}]}]},
                   {"name": "Leap"}])")));
    const int speed = Animator::StringToHash("Speed"), grounded = Animator::StringToHash("Grounded"),
              lives = Animator::StringToHash("Lives"), jump = Animator::StringToHash("Jump");
    EXPECT_EQ(a.GetInteger("Lives"), 3);
    a.SetFloat(speed, 2.5f);
    a.SetBool(grounded, true);
    a.SetInteger(lives, 7);
    EXPECT_FLOAT_EQ(a.GetFloat("Speed"), 2.5f);
    EXPECT_TRUE(a.GetBool("Grounded"));
    EXPECT_EQ(a.GetInteger("Lives"), 7);
    a.SetFloat("Speed", 0.5f);
    EXPECT_FLOAT_EQ(a.GetFloat(speed), 0.5f);
    // Speed was just lowered to 0.5, and the transition to Leap also asks for Speed greater than
    // 1, so it has to be raised again before the trigger is set.
    a.SetFloat(speed, 2.0f);
    a.SetTrigger(jump);
    w.Frames(1, 0.1f);
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Leap"));  // a trigger set by id fires a transition named by name
    EXPECT_TRUE(a.HasParameter(jump));
    EXPECT_FALSE(a.HasParameter("jump"));  // names are case sensitive

    // The hash is fixed, so ids stay valid from one build to the next.
    EXPECT_EQ(Animator::StringToHash(""), int32_t(2166136261u));
    // Joining the text at run time shows that the hash depends on the characters alone, not on
    // which string object holds them.
    EXPECT_EQ(Animator::StringToHash("Speed"), Animator::StringToHash(std::string("Spe") + "ed"));
    EXPECT_NE(Animator::StringToHash("Speed"), Animator::StringToHash("speed"));
}

// Counts warning lines that contain all the given parts, in any order and anywhere in the line.
// Lines of other levels are skipped, and an empty list of parts would match each warning.
int CountWarnings(const test::LogCapture& log, std::initializer_list<std::string_view> parts) {
    int n = 0;
    for (const auto& l : log.lines()) {
        if (l.level != LogLevel::Warning) continue;
        bool all = true;
        for (std::string_view p : parts) all = all && l.text.find(p) != std::string::npos;
        // The bool adds 1 for a matching line and 0 otherwise.
        n += all;
    }
    return n;
}

TEST(AnimationStateMachine, UnknownOrMistypedNamesDoNothingAndWarnOncePerAnimatorAndName) {
    AnimationWorld w;
    auto c = w.Load("animators/lever.json", ControllerFile(R"(
        "parameters": [{"name": "play", "type": "bool"}],
        "states": [{"name": "Closed", "transitions": [{"to": "Open", "conditions": [{"parameter": "play", "mode": "If"}]}]},
                   {"name": "Open"}])"));
    Animator& a = w.Make("Lever", c);
    Animator& b = w.Make("Other", c);
    // Repeats each mistake three times with a step in between, so a warning given once per call or
    // once per frame would show up in the counts below.
    for (int i = 0; i < 3; ++i) {
        a.SetBool("plya", true);
        // The same wrong name by id. With SetBool and GetBool that makes nine calls over the three
        // rounds, and a single line naming 'plya' is expected for them all.
        a.SetTrigger(Animator::StringToHash("plya"));
        EXPECT_FALSE(a.GetBool("plya"));
        a.SetFloat("play", 1.0f);  // a bool used as a float
        a.Play("Opn");
        // This controller has one layer, so index 3 is out of range.
        a.SetLayerWeight(3, 1.0f);
        w.Frames(1, 0.1f);
    }
    EXPECT_TRUE(a.GetCurrentStateInfo(0).IsName("Closed"));
    // The mistyped SetFloat must not be converted into true: play stays false, which is also why
    // the lever is still Closed.
    EXPECT_FALSE(a.GetBool("play"));
    EXPECT_EQ(CountWarnings(w.log, {"Animator on /Lever", "no parameter 'plya'", "animators/lever.json"}), 1);
    EXPECT_EQ(CountWarnings(w.log, {"Animator on /Lever", "parameter 'play' is a bool, not a float"}), 1);
    EXPECT_EQ(CountWarnings(w.log, {"Animator on /Lever", "no state 'Opn'"}), 1);
    EXPECT_EQ(CountWarnings(w.log, {"Animator on /Lever", "no layer 3"}), 1);
    // Both animators share one controller, so this shows that a warning names the animator that
    // was misused and not others using the same file.
    EXPECT_EQ(CountWarnings(w.log, {"/Other"}), 0);

    b.SetBool("plya", true);  // another animator warns for itself
    EXPECT_EQ(CountWarnings(w.log, {"Animator on /Other", "no parameter 'plya'"}), 1);

    // No controller at all: one warning, and every query answers empty.
    Animator& none = w.Make("Bare", nullptr);
    none.SetBool("play", true);
    none.Play("Open");
    EXPECT_EQ(none.GetCurrentStateInfo(0).nameHash, 0);
    EXPECT_FALSE(none.IsInTransition(0));
    w.Frames(1, 0.1f);
    // Two calls, two queries and a step on an animator without a controller together leave one
    // line in the log.
    EXPECT_EQ(CountWarnings(w.log, {"Animator on /Bare", "has no controller"}), 1);
}

}  // namespace
}  // namespace kw
