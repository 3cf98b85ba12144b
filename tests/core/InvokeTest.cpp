// Delayed calls by name: when they run, repeating, cancelling, and what is refused.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

using test::LogCapture;
using test::RunFrame;
using test::RunFrames;

// Records the frame numbers in which calls asked for by name really run, so that a test can
// compare them with a list. InvokeWorld pairs this turret with a script whose Update performs an
// action in a chosen frame, and the tests run whole frames of 0.02 s around the two. Parameterised
// suites cover timing, changes to the owner and refused names. Single tests cover asking or
// cancelling from inside a call, throwing calls and inactive objects.
class InvokeTurret : public Behaviour {
public:
    KW_COMPONENT(InvokeTurret, Behaviour)
    // The frames of each call, kept outside so that they outlive the turret.
    InvokeTurret(std::vector<int64_t>* firedFrames = nullptr, std::vector<int64_t>* reloadedFrames = nullptr)
        : fired(firedFrames), reloaded(reloadedFrames) {}
    std::vector<int64_t>* fired;
    std::vector<int64_t>* reloaded;
    std::function<void(InvokeTurret&)> onFire;

    void Fire() {
        // The frame is recorded before onFire runs, so a callback that reads fired->size() already
        // counts the current call.
        fired->push_back(world().time().frameCount());
        if (onFire) onFire(*this);
    }
    void Reload() { reloaded->push_back(world().time().frameCount()); }
    void Jam() { throw std::runtime_error("jammed"); }
    // Registered below although it needs an argument: the refusal of such a method can only be
    // told from that of an unknown name if the name is found.
    void Aim(float) {}
    static void Reflect(TypeBuilder<InvokeTurret>& t) {
        t.Method("Fire", &InvokeTurret::Fire).Method("Reload", &InvokeTurret::Reload).Method("Jam", &InvokeTurret::Jam);
        t.Method("Aim", &InvokeTurret::Aim);
    }
};

// Runs scripted actions from its Update; created first, so it updates before the turret.
class InvokeScript : public Behaviour {
public:
    KW_COMPONENT(InvokeScript, Behaviour)
    std::map<int64_t, std::function<void()>> actions;
    void Update() override {
        auto it = actions.find(world().time().frameCount());
        // Looked up with find rather than operator[], which would insert an empty function for
        // every frame without an action.
        if (it != actions.end()) it->second();
    }
};

using Frames = std::vector<int64_t>;

// Members are destroyed in reverse order, so the world ends while the log and both frame lists
// still exist. The turret holds pointers to the lists, which is why they must stay declared before
// the world.
struct InvokeWorld {
    LogCapture log;
    Frames fired, reloaded;
    World world;
    InvokeScript* script;
    Object* object;
    InvokeTurret* turret;
    InvokeWorld() {
        script = &world.CreateObject("Script").AddComponent<InvokeScript>();
        object = &world.CreateObject("Turret");
        turret = &object->AddComponent<InvokeTurret>(&fired, &reloaded);
    }
};

struct TimingCase {
    const char* name;
    float timeScale;
    std::function<void(InvokeTurret&)> ask;  // before the first frame
    Frames fired;                            // in twelve frames of 0.02 s
};
void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.name; }

// Calls are asked for at time 0, and frame n brings the clock to n * 0.02 s at normal speed. A
// delay of 0.1 is thus due in frame 5, and repeating every 0.04 adds 7, 9 and 11; 13 lies beyond
// the twelve frames. At half speed a frame adds 0.01 s, which moves the same delay to frame 10. At
// scale 0 only a call without delay comes due, and its repeat never does.
const std::vector<TimingCase>& TimingCases() {
    static const std::vector<TimingCase> cases = {
        {"Once", 1, [](InvokeTurret& t) { t.Invoke("Fire", 0.1f); }, {5}},
        {"NoDelayRunsNextFrame", 1, [](InvokeTurret& t) { t.Invoke("Fire", 0); }, {1}},
        {"NegativeDelayIsNoDelay", 1, [](InvokeTurret& t) { t.Invoke("Fire", -1); }, {1}},
        {"Repeating", 1, [](InvokeTurret& t) { t.InvokeRepeating("Fire", 0.1f, 0.04f); }, {5, 7, 9, 11}},
        {"RepeatingEveryFrame", 1, [](InvokeTurret& t) { t.InvokeRepeating("Fire", 0.2f, 0.02f); }, {10, 11, 12}},
        {"TwiceAsked",
         1,
         [](InvokeTurret& t) {
             // Asking twice for the same name keeps both calls: the second neither replaces nor
             // postpones the first, so they run in frames 2 and 3.
             t.Invoke("Fire", 0.04f);
             t.Invoke("Fire", 0.06f);
         },
         {2, 3}},
        {"HalfSpeed", 0.5f, [](InvokeTurret& t) { t.Invoke("Fire", 0.1f); }, {10}},
        {"Paused", 0, [](InvokeTurret& t) { t.Invoke("Fire", 0.1f); }, {}},
        {"PausedRepeating", 0, [](InvokeTurret& t) { t.InvokeRepeating("Fire", 0, 0.02f); }, {1}},
    };
    return cases;
}

class InvokeTiming : public testing::TestWithParam<TimingCase> {};

TEST_P(InvokeTiming, OnTheScaledClock) {
    const TimingCase& c = GetParam();
    InvokeWorld w;
    w.world.time().SetTimeScale(c.timeScale);
    c.ask(*w.turret);
    RunFrames(w.world, 12);
    EXPECT_EQ(w.fired, c.fired);
    // Without this check, an empty list in the paused case could also mean that the request was
    // refused.
    EXPECT_TRUE(w.log.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(CoreInvoke, InvokeTiming, testing::ValuesIn(TimingCases()),
                         [](const testing::TestParamInfo<TimingCase>& info) { return std::string(info.param.name); });

TEST(CoreInvoke, AskedDuringAFrameRunsInALaterOne) {
    InvokeWorld w;
    // Asked in Update of frame 3 with no delay, the call still waits for frame 4.
    w.script->actions[3] = [&] { w.turret->Invoke("Fire", 0); };
    // A call that asks again is kept for a later frame too.
    w.turret->onFire = [](InvokeTurret& t) {
        // Asks again after the first and second call, in frames 4 and 5, and stops at the third in
        // frame 6. Frames 7 and 8 then show that nothing is left over.
        if (t.fired->size() < 3) t.Invoke("Fire", 0);
    };
    RunFrames(w.world, 8);
    EXPECT_EQ(w.fired, (Frames{4, 5, 6}));
}

TEST(CoreInvoke, CancelByNameOrAll) {
    InvokeWorld w;
    w.turret->InvokeRepeating("Fire", 0.02f, 0.02f);
    w.turret->InvokeRepeating("Reload", 0.02f, 0.02f);
    EXPECT_TRUE(w.turret->IsInvoking("Fire"));
    EXPECT_TRUE(w.turret->IsInvoking("Reload"));
    EXPECT_FALSE(w.turret->IsInvoking("Jam"));
    RunFrames(w.world, 2);
    // Both calls have run in frames 1 and 2 by now. Only Reload goes on to 3 and 4, and after the
    // cancel without a name frames 5 and 6 add nothing.
    w.turret->CancelInvoke("Fire");
    EXPECT_FALSE(w.turret->IsInvoking("Fire"));
    EXPECT_TRUE(w.turret->IsInvoking("Reload"));
    RunFrames(w.world, 2);
    w.turret->CancelInvoke();
    EXPECT_FALSE(w.turret->IsInvoking("Reload"));
    RunFrames(w.world, 2);
    EXPECT_EQ(w.fired, (Frames{1, 2}));
    EXPECT_EQ(w.reloaded, (Frames{1, 2, 3, 4}));
    // Cancelled calls must leave the queue, not merely be skipped when they come due.
    EXPECT_EQ(w.world.invokes().count(), 0u);
}

TEST(CoreInvoke, ARepeatingCallMayCancelItself) {
    InvokeWorld w;
    w.turret->onFire = [](InvokeTurret& t) {
        // Cancels from inside the second call, while that call is still running; it must not be
        // queued again once it returns.
        if (t.fired->size() == 2) t.CancelInvoke("Fire");
    };
    w.turret->InvokeRepeating("Fire", 0, 0.02f);
    RunFrames(w.world, 5);
    EXPECT_EQ(w.fired, (Frames{1, 2}));
}

struct OwnerChange {
    const char* name;
    std::function<void(InvokeWorld&)> change;  // during Update of frame 3, before that frame's call
    std::function<void(InvokeWorld&)> undo;    // during Update of frame 4, if any
    // Decides the expected frames: the change comes before the call of frame 3, so a cancelled
    // call stops at 2, while one that survives runs in all five frames.
    bool cancels;
};
void PrintTo(const OwnerChange& c, std::ostream* os) { *os << c.name; }

class InvokeOwner : public testing::TestWithParam<OwnerChange> {};

TEST_P(InvokeOwner, ChangeOfTheOwner) {
    const OwnerChange& c = GetParam();
    InvokeWorld w;
    w.turret->InvokeRepeating("Fire", 0.02f, 0.02f);
    w.script->actions[3] = [&] { c.change(w); };
    // An empty undo must not be scheduled, since calling an empty std::function throws.
    if (c.undo) w.script->actions[4] = [&] { c.undo(w); };
    RunFrames(w.world, 5);
    // A cancelled call does not come back when the change is undone.
    EXPECT_EQ(w.fired, (c.cancels ? Frames{1, 2} : Frames{1, 2, 3, 4, 5}));
    // Losing the owner ends its calls silently; it is not reported as a failure.
    EXPECT_TRUE(w.log.errors().empty());
}

// Deactivating the object or destroying either the object or the behaviour cancels the calls, but
// disabling the behaviour alone does not.
INSTANTIATE_TEST_SUITE_P(
    CoreInvoke, InvokeOwner,
    testing::Values(OwnerChange{"Deactivated", [](InvokeWorld& w) { w.object->SetActive(false); },
                                [](InvokeWorld& w) { w.object->SetActive(true); }, true},
                    OwnerChange{"Disabled", [](InvokeWorld& w) { w.turret->SetEnabled(false); }, {}, false},
                    OwnerChange{"ObjectDestroyed", [](InvokeWorld& w) { w.world.Destroy(*w.object); }, {}, true},
                    OwnerChange{"BehaviourDestroyed", [](InvokeWorld& w) { w.world.Destroy(*w.turret); }, {}, true}),
    [](const testing::TestParamInfo<OwnerChange>& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    const char* method;
    // Only a part of the logged line, matched by substring.
    const char* message;
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class InvokeRefused : public testing::TestWithParam<RefusedCase> {};

TEST_P(InvokeRefused, IsLoggedAndNothingIsQueued) {
    const RefusedCase& c = GetParam();
    InvokeWorld w;
    w.turret->Invoke(c.method, 0.02f);
    w.turret->InvokeRepeating(c.method, 0.02f, 0.1f);
    EXPECT_FALSE(w.turret->IsInvoking(c.method));
    EXPECT_EQ(w.world.invokes().count(), 0u);
    // One error for each of the two requests above, so Invoke and InvokeRepeating both check the
    // name when asked, not when due.
    ASSERT_EQ(w.log.errors().size(), 2u);
    EXPECT_TRUE(w.log.HasError({"InvokeTurret on /Turret", c.method, c.message})) << w.log.errors().front();
    // Had the requests been queued, the first would come due in frame 1, well within these three.
    RunFrames(w.world, 3);
    EXPECT_TRUE(w.fired.empty());
}

INSTANTIATE_TEST_SUITE_P(CoreInvoke, InvokeRefused,
                         testing::Values(RefusedCase{"UnknownName", "Fier", "no operation"},
                                         RefusedCase{"TakesAnArgument", "Aim", "takes an argument"}),
                         [](const testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(CoreInvoke, AFailingCallIsLoggedAndOthersStillRun) {
    InvokeWorld w;
    w.turret->InvokeRepeating("Jam", 0.02f, 0.02f);
    w.turret->Invoke("Fire", 0.02f);
    // Both calls are due in frame 1, so Fire has to run in the very frame in which Jam throws. Jam
    // throws again in frame 2, which makes two errors.
    RunFrames(w.world, 2);
    EXPECT_EQ(w.fired, (Frames{1}));
    ASSERT_EQ(w.log.errors().size(), 2u) << "a failing repeating call keeps repeating";
    EXPECT_TRUE(w.log.HasError({"Jam", "InvokeTurret on /Turret", "jammed"}));
}

TEST(CoreInvoke, InactiveObjectsCannotAsk) {
    InvokeWorld w;
    w.object->SetActive(false);
    w.turret->Invoke("Fire", 0);
    EXPECT_EQ(w.world.invokes().count(), 0u);
    // Activating the object afterwards must not bring back the request made while it was inactive.
    w.object->SetActive(true);
    RunFrames(w.world, 2);
    EXPECT_TRUE(w.fired.empty());
}

}  // namespace
}  // namespace kw
