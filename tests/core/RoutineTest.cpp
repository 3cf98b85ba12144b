// Timed routines: where in the frame each wait resumes, nesting, stopping, and failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;
using Journal = std::vector<std::string>;

// Writes the frame phases into the journal ("F2.Update") so a test sees where routines resume among
// them, and runs scripted actions from its Update. Created first, so its callbacks come first.
class PhaseClock : public Behaviour {
public:
    // The constructor's default argument lets a clock exist without a journal; its phases then go
    // unrecorded, but its actions still run.
    KW_COMPONENT(PhaseClock, Behaviour)
    explicit PhaseClock(Journal* journal = nullptr) : journal_(journal) {}
    // Keyed by exact frame number, so an action runs once, in the Update of that frame, and an
    // entry for a frame the test never reaches does not run.
    std::map<int64_t, std::function<void()>> actions;

    void FixedUpdate() override { Note("Fixed"); }
    void Update() override {
        // Noted before the action is looked up, so whatever the action writes to the journal lands
        // right after "F<n>.Update". RoutineWait depends on that order.
        Note("Update");
        // Uses find rather than operator[], which would insert an empty function for each frame
        // without an action, and calling an empty std::function throws.
        auto it = actions.find(world().time().frameCount());
        if (it != actions.end()) it->second();
    }
    void LateUpdate() override { Note("Late"); }

private:
    void Note(const char* phase) {
        if (journal_) journal_->push_back("F" + std::to_string(world().time().frameCount()) + "." + phase);
    }
    Journal* journal_;
};

// Adds nothing to Behaviour. It gives routines an owner whose type name the failure tests can look
// for in the log, as in "RoutineHost on /Host".
class RoutineHost : public Behaviour {
public:
    KW_COMPONENT(RoutineHost, Behaviour)
};

// Common setup for most tests here: a clock that records phases and a separate host that owns the
// routines, so a test can switch off or destroy the host while the clock keeps recording.
struct RoutineWorld {
    LogCapture log;  // before the world: catches what it logs while ending
    // Declared before the world so that it is destroyed after it: the clock and the routine frames
    // hold raw pointers to this journal.
    Journal journal;
    World world;
    PhaseClock* clock;
    // This pointer and host are not cleared when a test destroys what they point to, so they must
    // not be used after such a destruction.
    Object* hostObject;
    RoutineHost* host;

    RoutineWorld() {
        clock = &world.CreateObject("Clock").AddComponent<PhaseClock>(&journal);
        hostObject = &world.CreateObject("Host");
        host = &hostObject->AddComponent<RoutineHost>();
    }
    // Index of the first entry equal to text, or -1.
    int Find(const std::string& text) const {
        // Only the first match counts. Tests that look at the entry before it first assert an
        // index of at least 1, because -1 or 0 would index outside the journal.
        auto it = std::find(journal.begin(), journal.end(), text);
        return it == journal.end() ? -1 : int(it - journal.begin());
    }
    int Count(const std::string& text) const { return int(std::count(journal.begin(), journal.end(), text)); }
};

// Counts how many routine frames have been destroyed, through a local that lives in the frame.
struct FrameSentinel {
    int* destroyed;
    // Runs when the routine finishes or when its suspended frame is destroyed. A copy would count
    // as well, so the sentinel is built in place and not passed around.
    ~FrameSentinel() { ++*destroyed; }
};

// The function is taken by value, so the coroutine frame keeps its own copy after the caller's
// temporary is gone. The journal is only pointed to and must outlive the routine.
Routine AwaitOnce(std::function<WaitAwaiter()> wait, Journal* journal) {
    journal->push_back("awaiting");
    co_await wait();
    journal->push_back("resumed");
}

Routine TickEveryFrame(Journal* journal, std::string name, int* destroyed = nullptr) {
    // Stands in as the counter when the caller passes none. Declared before the sentinel, so it
    // still exists when the sentinel's destructor increments it.
    int dummy = 0;
    FrameSentinel sentinel{destroyed ? destroyed : &dummy};
    // The loop has no exit, so the sentinel counts only when someone else ends the routine. The
    // name is written after the wait: starting the routine adds no entry, and the first comes in
    // the next pass.
    while (true) {
        co_await NextFrame();
        journal->push_back(name);
    }
}

// ---------------------------------------------------------------- where each wait resumes

struct WaitCase {
    const char* name;
    float timeScale;
    std::function<WaitAwaiter()> wait;
    const char* resumesAfter;  // the journal entry just before the resumption; empty: never resumes
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// WaitCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }

// Each wait begins in the Update of frame 1, with frames of 0.02 s. Seconds(0.1f) needs five more
// frames, hence F6; at half speed it needs ten, hence F11. At scale 0, game time and fixed steps
// stand still, so those waits never end, while real time and frame waits go on.
const std::vector<WaitCase>& WaitCases() {
    static const std::vector<WaitCase> cases = {
        {"NextFrame", 1, [] { return NextFrame(); }, "F2.Update"},
        {"EndOfFrame", 1, [] { return EndOfFrame(); }, "F1.Late"},
        {"FixedStep", 1, [] { return FixedStep(); }, "F2.Fixed"},
        {"Seconds", 1, [] { return Seconds(0.1f); }, "F6.Update"},
        {"SecondsZero", 1, [] { return Seconds(0); }, "F2.Update"},
        {"RealSeconds", 1, [] { return RealSeconds(0.1f); }, "F6.Update"},
        {"UntilAlreadyTrue", 1, [] { return Until([] { return true; }); }, "F2.Update"},
        {"SecondsAtHalfSpeed", 0.5f, [] { return Seconds(0.1f); }, "F11.Update"},
        {"SecondsWhilePaused", 0, [] { return Seconds(0.1f); }, ""},
        {"RealSecondsWhilePaused", 0, [] { return RealSeconds(0.1f); }, "F6.Update"},
        {"NextFrameWhilePaused", 0, [] { return NextFrame(); }, "F2.Update"},
        {"EndOfFrameWhilePaused", 0, [] { return EndOfFrame(); }, "F1.Late"},
        {"FixedStepWhilePaused", 0, [] { return FixedStep(); }, ""},
    };
    return cases;
}

class RoutineWait : public testing::TestWithParam<WaitCase> {};

TEST_P(RoutineWait, AwaitedDuringUpdateOfTheFirstFrame) {
    const WaitCase& c = GetParam();
    RoutineWorld w;
    w.world.time().SetTimeScale(c.timeScale);
    // Starting from an action puts the first wait in the middle of frame 1, after its fixed step.
    // That is why FixedStep resumes in frame 2 but EndOfFrame still resumes in frame 1.
    w.clock->actions[1] = [&] { w.host->StartRoutine(AwaitOnce(c.wait, &w.journal)); };
    // The latest expected resumption is in frame 11, so 14 frames leave room to notice a wait that
    // ends late or one that should not end at all.
    RunFrames(w.world, 14);
    int resumed = w.Find("resumed");
    ASSERT_GE(w.Find("awaiting"), 1);
    EXPECT_EQ(w.journal[w.Find("awaiting") - 1], "F1.Update") << "runs at once up to its first wait";
    if (std::string(c.resumesAfter).empty()) {
        // The message is evaluated only if the check fails, and then resumed is a real index; with
        // -1 the subscript would be out of range.
        EXPECT_EQ(resumed, -1) << "resumed after " << w.journal[resumed - 1];
    } else {
        ASSERT_GE(resumed, 1) << "never resumed";
        EXPECT_EQ(w.journal[resumed - 1], c.resumesAfter);
    }
    // A wait that resumed its routine twice would pass the checks on the first entry, so the total
    // is checked too.
    EXPECT_EQ(w.Count("resumed"), resumed < 0 ? 0 : 1);
    EXPECT_TRUE(w.log.errors().empty());
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(CoreRoutine, RoutineWait, testing::ValuesIn(WaitCases()),
                         [](const testing::TestParamInfo<WaitCase>& info) { return std::string(info.param.name); });

// Each wait starts where the previous one ended, so any lateness would add up from one round to
// the next.
Routine CountSeconds(float seconds, int* count) {
    while (true) {
        co_await Seconds(seconds);
        ++*count;
    }
}

TEST(CoreRoutine, SecondsKeepTimeWithTheFrameClock) {
    // At 50 frames a second, one second of waiting is fifty frames, however long the run.
    RoutineWorld w;
    int count = 0;
    w.host->StartRoutine(CountSeconds(1.0f, &count));
    for (int second = 1; second <= 20; ++second) {
        // Checking after frame 49 and again after frame 50 pins each resumption to one exact
        // frame. Over 20 rounds, or 1000 frames, accumulated rounding that moved it by a single
        // frame would fail one of the two checks.
        RunFrames(w.world, 49);
        ASSERT_EQ(count, second - 1) << "early in second " << second;
        RunFrame(w.world);
        ASSERT_EQ(count, second) << "late in second " << second;
    }
}

Routine StepEachFixedStep(Journal* journal) {
    while (true) {
        co_await FixedStep();
        journal->push_back("step");
    }
}

TEST(CoreRoutine, FixedStepResumesAfterEveryStepOfAFrame) {
    RoutineWorld w;
    w.host->StartRoutine(StepEachFixedStep(&w.journal));
    // The routine waits again while it is being resumed, and that new wait must hold until the
    // next step: one "step" per "F1.Fixed", not several after the first.
    RunFrame(w.world, 0.06f);  // three steps
    EXPECT_EQ(w.journal, (Journal{"F1.Fixed", "step", "F1.Fixed", "step", "F1.Fixed", "step", "F1.Update", "F1.Late"}));
}

// The condition is owned by the routine and then moved into the wait, so it may be a temporary at
// the call. What it captures by reference must live as long as the wait does.
Routine WaitFor(std::function<bool()> condition, Journal* journal) {
    co_await Until(std::move(condition));
    journal->push_back("resumed");
}

TEST(CoreRoutine, UntilChecksOncePerFrameAfterUpdate) {
    RoutineWorld w;
    int checks = 0;
    bool ready = false;
    w.host->StartRoutine(WaitFor(
        [&] {
            ++checks;
            return ready;
        },
        &w.journal));
    // The check comes after Update, so the flag set in frame 4 is seen in that same frame.
    w.clock->actions[4] = [&] { ready = true; };
    RunFrames(w.world, 3);
    // Three frames give three checks, so awaiting the condition does not itself evaluate it.
    EXPECT_EQ(checks, 3);
    RunFrames(w.world, 3);
    // Frame 4 makes the fourth check, which succeeds; frames 5 and 6 add none.
    EXPECT_EQ(checks, 4) << "not checked again once it has resumed";
    ASSERT_GE(w.Find("resumed"), 1);
    EXPECT_EQ(w.journal[w.Find("resumed") - 1], "F4.Update");
}

// ---------------------------------------------------------------- nesting

Routine Inner(Journal* journal, int waits) {
    journal->push_back("inner begins");
    // With zero waits the loop is skipped and the routine ends without ever suspending.
    for (int i = 0; i < waits; ++i) co_await NextFrame();
    journal->push_back("inner ends");
}

Routine Middle(Journal* journal, int waits) {
    journal->push_back("middle begins");
    co_await Inner(journal, waits);
    journal->push_back("middle ends");
}

Routine Outer(Journal* journal, int waits) {
    journal->push_back("outer begins");
    // Control returns here only after Middle, and Inner within it, have ended.
    co_await Middle(journal, waits);
    journal->push_back("outer ends");
    co_await NextFrame();
    journal->push_back("outer done");
}

TEST(CoreRoutine, NestedRoutinesRunToTheirEndThenTheParentContinuesInTheSamePass) {
    RoutineWorld w;
    w.host->StartRoutine(Outer(&w.journal, 2));
    RunFrames(w.world, 4);
    // The two waits of the inner routine end in frames 1 and 2. All three levels then unwind
    // before F2.Late, and the outer routine's own wait, begun in that pass, lasts until frame 3.
    EXPECT_EQ(w.journal, (Journal{"outer begins", "middle begins", "inner begins",  //
                                  "F1.Fixed", "F1.Update", "F1.Late",               //
                                  "F2.Fixed", "F2.Update", "inner ends", "middle ends", "outer ends", "F2.Late",
                                  "F3.Fixed", "F3.Update", "outer done", "F3.Late",  //
                                  "F4.Fixed", "F4.Update", "F4.Late"}));
}

TEST(CoreRoutine, ANestedRoutineThatNeverWaitsFinishesAtOnce) {
    RoutineWorld w;
    w.host->StartRoutine(Outer(&w.journal, 0));
    // No frame has run, so there are no phase entries. "outer done" is absent because the outer
    // routine is still held at its own NextFrame.
    EXPECT_EQ(w.journal,
              (Journal{"outer begins", "middle begins", "inner begins", "inner ends", "middle ends", "outer ends"}));
}

Routine Failing(int waits) {
    for (int i = 0; i < waits; ++i) co_await NextFrame();
    throw std::runtime_error("child broke");
}

Routine Catching(Journal* journal) {
    try {
        // The child's exception surfaces from this co_await, so an ordinary try block around it is
        // enough.
        co_await Failing(1);
        journal->push_back("not reached");
    } catch (const std::exception& e) {
        journal->push_back(std::string("caught ") + e.what());
    }
    // Shows that the parent can still wait and be resumed after catching a child's error.
    co_await NextFrame();
    journal->push_back("carried on");
}

TEST(CoreRoutine, AFailingChildRaisesItsErrorInTheParent) {
    RoutineWorld w;
    w.host->StartRoutine(Catching(&w.journal));
    RunFrames(w.world, 3);
    EXPECT_EQ(w.Find("not reached"), -1);
    ASSERT_GE(w.Find("caught child broke"), 1);
    EXPECT_EQ(w.journal[w.Find("caught child broke") - 1], "F1.Update");
    ASSERT_GE(w.Find("carried on"), 1);
    EXPECT_EQ(w.journal[w.Find("carried on") - 1], "F2.Update");
    // An error the parent catches counts as handled and must not reach the log as well.
    EXPECT_TRUE(w.log.errors().empty());
}

// ---------------------------------------------------------------- stopping

Routine StopsItself(Journal* journal, RoutineHandle* self, RoutineHost* host, bool all) {
    for (int i = 0;; ++i) {
        journal->push_back("tick");
        // The first tick runs inside StartRoutine, before the caller has stored the handle. By the
        // second, in frame 1, *self is filled in.
        if (i == 1) {
            if (all)
                host->StopAllRoutines();
            else
                host->StopRoutine(*self);
            // Stopping a routine from within must not free its frame yet: this line still uses the
            // frame's parameters. The stop takes effect at the next co_await.
            journal->push_back("after stop");
        }
        co_await NextFrame();
    }
}

TEST(CoreRoutine, StopRoutineEndsOnlyThatRoutineAndFreesItsFrame) {
    int destroyedA = 0, destroyedB = 0;  // before the world: its end destroys the routines that count here
    RoutineWorld w;
    RoutineHandle a = w.host->StartRoutine(TickEveryFrame(&w.journal, "a", &destroyedA));
    w.host->StartRoutine(TickEveryFrame(&w.journal, "b", &destroyedB));
    // Both routines tick in frames 1 and 2. After the stop only "b" goes on, reaching 4 and then
    // 5.
    RunFrames(w.world, 2);
    EXPECT_TRUE(w.world.routines().IsRunning(a));
    w.host->StopRoutine(a);
    EXPECT_FALSE(w.world.routines().IsRunning(a));
    RunFrames(w.world, 2);
    EXPECT_EQ(w.Count("a"), 2);
    EXPECT_EQ(w.Count("b"), 4);
    // Checked while the world is still alive, so the frame was freed by the stop and not by the
    // world's end.
    EXPECT_EQ(destroyedA, 1);
    EXPECT_EQ(destroyedB, 0);
    w.host->StopRoutine(a);  // a finished handle is harmless
    RunFrame(w.world);
    EXPECT_EQ(w.Count("b"), 5);
}

class RoutineSelfStop : public testing::TestWithParam<bool> {};

TEST_P(RoutineSelfStop, FromInsideTheRoutine) {
    const bool all = GetParam();
    RoutineWorld w;
    RoutineHandle self;
    // The routine gets the address of self because its handle does not exist until StartRoutine
    // returns.
    self = w.host->StartRoutine(StopsItself(&w.journal, &self, w.host, all));
    w.host->StartRoutine(TickEveryFrame(&w.journal, "other"));
    RunFrames(w.world, 4);
    EXPECT_EQ(w.Count("tick"), 2);
    EXPECT_EQ(w.Count("after stop"), 1) << "the routine runs on to its next wait";
    EXPECT_EQ(w.Count("other"), all ? 0 : 4);  // started second, so stopped before its first tick
    EXPECT_EQ(w.world.routines().count(), all ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(CoreRoutine, RoutineSelfStop, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "StopAll" : "StopOne"; });

struct OwnerChange {
    const char* name;
    std::function<void(RoutineWorld&)> change;  // during Update of frame 2
    std::function<void(RoutineWorld&)> undo;    // during Update of frame 4, if any
    // Whether the change ends the routine for good; it sets both the expected ticks and the
    // expected number of destroyed frames.
    bool stops;
};
void PrintTo(const OwnerChange& c, std::ostream* os) { *os << c.name; }

class RoutineOwner : public testing::TestWithParam<OwnerChange> {};

TEST_P(RoutineOwner, ChangeOfTheOwner) {
    const OwnerChange& c = GetParam();
    int destroyed = 0;  // before the world: its end destroys the routine that counts here
    RoutineWorld w;
    w.host->StartRoutine(TickEveryFrame(&w.journal, "tick", &destroyed));
    // The clock's Update comes before routines resume in the same frame, so a change that stops
    // the routine leaves only the tick of frame 1.
    w.clock->actions[2] = [&] { c.change(w); };
    // An empty undo converts to false and is left out; wrapping it anyway would throw when frame 4
    // called it.
    if (c.undo) w.clock->actions[4] = [&] { c.undo(w); };
    RunFrames(w.world, 5);
    // Ticks in frames 1 and, if it survives, 2 to 5. A stopped routine is not restarted by the undo.
    EXPECT_EQ(w.Count("tick"), c.stops ? 1 : 5) << ::testing::PrintToString(w.journal);
    EXPECT_EQ(destroyed, c.stops ? 1 : 0);
    EXPECT_TRUE(w.log.errors().empty());
}

// Disabling the behaviour is the one change that leaves its routines running. Deactivating the
// object, directly or through a parent, or destroying either the object or the behaviour ends
// them.
INSTANTIATE_TEST_SUITE_P(
    CoreRoutine, RoutineOwner,
    testing::Values(OwnerChange{"Deactivated", [](RoutineWorld& w) { w.hostObject->SetActive(false); },
                                [](RoutineWorld& w) { w.hostObject->SetActive(true); }, true},
                    OwnerChange{"ParentDeactivated",
                                [](RoutineWorld& w) {
                                    Object& parent = w.world.CreateObject("Parent");
                                    // The host object's own active flag is untouched; it becomes
                                    // inactive only through its new parent.
                                    w.hostObject->transform().SetParent(&parent.transform());
                                    parent.SetActive(false);
                                },
                                {},
                                true},
                    OwnerChange{"Disabled", [](RoutineWorld& w) { w.host->SetEnabled(false); },
                                [](RoutineWorld& w) { w.host->SetEnabled(true); }, false},
                    OwnerChange{"ObjectDestroyed", [](RoutineWorld& w) { w.world.Destroy(*w.hostObject); }, {}, true},
                    OwnerChange{"BehaviourDestroyed", [](RoutineWorld& w) { w.world.Destroy(*w.host); }, {}, true}),
    [](const testing::TestParamInfo<OwnerChange>& info) { return std::string(info.param.name); });

TEST(CoreRoutine, CannotStartOnAnInactiveObject) {
    RoutineWorld w;
    w.hostObject->SetActive(false);
    RoutineHandle h = w.host->StartRoutine(TickEveryFrame(&w.journal, "tick"));
    // A refused start returns a handle that tests false, logs an error naming the owner, and
    // leaves no routine behind.
    EXPECT_FALSE(h);
    EXPECT_TRUE(w.log.HasError({"RoutineHost on /Host"}));
    EXPECT_EQ(w.world.routines().count(), 0u);
}

TEST(CoreRoutine, EndingTheWorldFreesWaitingRoutines) {
    int destroyed = 0;
    {
        World world;
        auto& host = world.CreateObject("Host").AddComponent<RoutineHost>();
        // Destroyed before the world. Destroying a suspended frame runs the destructors of its
        // locals and parameters but not the rest of its body, so nothing is written here at that
        // point.
        Journal journal;
        host.StartRoutine(TickEveryFrame(&journal, "tick", &destroyed));
        // Resumes the routine once, so the world ends while it is in a later wait and not merely
        // its first.
        RunFrame(world);
    }
    EXPECT_EQ(destroyed, 1);
}

// ---------------------------------------------------------------- failures

Routine ThrowsAfter(int frames, Journal* journal) {
    // With zero frames the throw happens during StartRoutine itself, which must log the error and
    // not pass it on to the caller.
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    journal->push_back("throwing");
    throw std::runtime_error("broken routine");
}

TEST(CoreRoutine, AFailingRoutineIsLoggedWithItsOwnerAndOthersCarryOn) {
    RoutineWorld w;
    w.host->StartRoutine(ThrowsAfter(0, &w.journal));  // before its first wait
    w.host->StartRoutine(ThrowsAfter(2, &w.journal));
    w.host->StartRoutine(TickEveryFrame(&w.journal, "tick"));
    RunFrames(w.world, 4);
    EXPECT_EQ(w.Count("throwing"), 2);
    EXPECT_EQ(w.Count("tick"), 4);
    // One error per failed routine: the first logged at the start, the second in frame 2.
    ASSERT_EQ(w.log.errors().size(), 2u);
    for (const std::string& e : w.log.errors()) {
        EXPECT_NE(e.find("RoutineHost on /Host"), std::string::npos) << e;
        EXPECT_NE(e.find("broken routine"), std::string::npos) << e;
    }
    // Only the ticking routine is left, so failed routines are removed and not kept as finished
    // entries.
    EXPECT_EQ(w.world.routines().count(), 1u);
}

TEST(CoreRoutine, AFailingWaitConditionIsLoggedLikeAFailingRoutine) {
    RoutineWorld w;
    Object& door = w.world.CreateObject("Door");
    Ref<Object> doorRef = door;
    // The reference is captured by value, so the condition does not depend on the local doorRef.
    w.host->StartRoutine(WaitFor([doorRef] { return !doorRef->activeSelf(); }, &w.journal));
    w.host->StartRoutine(TickEveryFrame(&w.journal, "tick"));
    // With the door still there the condition is simply false, so the later error comes from the
    // destruction and not from the first check.
    RunFrame(w.world);
    w.world.Destroy(door);
    RunFrames(w.world, 3);  // the condition now dereferences a dead reference
    EXPECT_EQ(w.Count("tick"), 4);
    EXPECT_EQ(w.Find("resumed"), -1);
    // The message must name both the routine's owner and the destroyed object.
    EXPECT_TRUE(w.log.HasError({"RoutineHost on /Host", "Door"}));
    // Three frames ran after the destruction, so a condition that was still being checked would
    // have logged three errors.
    EXPECT_EQ(w.log.errors().size(), 1u) << "a failed routine ends";
}

}  // namespace
}  // namespace kw
