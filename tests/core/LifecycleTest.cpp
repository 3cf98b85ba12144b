// The lifecycle of behaviours over frames: which callbacks run, in which frame and in which order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <sstream>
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

// Callbacks recorded per frame; frames[0] holds what ran before the first frame.
struct Journal {
    // Starts with one empty list, so Add has a back() to write to before the first BeginFrame.
    std::vector<std::vector<std::string>> frames{1};
    void Add(std::string entry) { frames.back().push_back(std::move(entry)); }
    // Call it before running each frame; otherwise that frame's callbacks are added to the
    // previous frame's list.
    void BeginFrame() { frames.emplace_back(); }
};

// Writes each of its callbacks to the journal under the callback's own name, and can run an action
// from inside Awake or Start. The journal is borrowed and must outlive the probe, whose last
// entries may come only when the world ends.
class LifeProbe : public Behaviour {
public:
    KW_COMPONENT(LifeProbe, Behaviour)
    using Action = std::function<void(LifeProbe&)>;

    explicit LifeProbe(Journal* journal = nullptr, Action onAwake = {}, Action onStart = {})
        : journal_(journal), onAwake_(std::move(onAwake)), onStart_(std::move(onStart)) {}

    void Awake() override {
        // Noted before the action runs, so the entry comes ahead of anything the action causes,
        // such as the probe's own destruction.
        Note("Awake");
        if (onAwake_) onAwake_(*this);
    }
    void OnEnable() override { Note("OnEnable"); }
    void Start() override {
        Note("Start");
        if (onStart_) onStart_(*this);
    }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void Update() override { Note("Update"); }
    void LateUpdate() override { Note("LateUpdate"); }
    void OnDisable() override { Note("OnDisable"); }
    void OnDestroy() override { Note("OnDestroy"); }

private:
    void Note(const char* hook) {
        // A probe without a journal runs silently.
        if (journal_) journal_->Add(hook);
    }
    Journal* journal_;
    Action onAwake_, onStart_;
};

// Runs the scripted actions of a frame from its Update; created first, so it updates first.
class LifeDriver : public Behaviour {
public:
    KW_COMPONENT(LifeDriver, Behaviour)
    std::map<int64_t, std::function<void()>> actions;
    void Update() override {
        auto it = actions.find(world().time().frameCount());
        if (it != actions.end()) it->second();
    }
};

struct LifecycleWorld {
    Journal journal;  // before the world: the world's end still writes to it
    World world;
    LifeDriver* driver = nullptr;
    Object* target = nullptr;  // the object carrying the probe
    LifeProbe* probe = nullptr;

    // Since the driver updates first, an action in frame N takes effect after the probe's
    // FixedUpdate but before its Update. That is why a probe destroyed in frame 2 shows
    // FixedUpdate there and no Update.
    LifecycleWorld() { driver = &world.CreateObject("Driver").AddComponent<LifeDriver>(); }
    // Remembers the object and the probe so that a case's later actions can reach them. A second
    // call replaces both, and neither pointer is cleared when its target is destroyed.
    LifeProbe& AddProbe(Object& o, LifeProbe::Action onAwake = {}, LifeProbe::Action onStart = {}) {
        target = &o;
        probe = &o.AddComponent<LifeProbe>(&journal, std::move(onAwake), std::move(onStart));
        return *probe;
    }
};

struct LifecycleCase {
    const char* name;
    std::function<void(LifecycleWorld&)> setup;                   // before the first frame
    std::map<int, std::function<void(LifecycleWorld&)>> actions;  // during Update of frame N
    // Its length also sets how many frames are run: four lists mean three frames. A trailing empty
    // list therefore checks that a frame stays silent.
    std::vector<std::vector<std::string>> expected;               // per frame, [0] before the first
};
void PrintTo(const LifecycleCase& c, std::ostream* os) { *os << c.name; }

// Lays the journal out one frame per line, because the nested lists are hard to compare in a plain
// failure message.
std::string Describe(const std::vector<std::vector<std::string>>& frames) {
    std::ostringstream out;
    for (size_t f = 0; f < frames.size(); ++f) {
        out << "\n  frame " << f << ":";
        for (const auto& e : frames[f]) out << ' ' << e;
    }
    return out.str();
}

// Used as the Awake or the Start action. The object does not vanish inside the callback: after
// Awake the probe still gets OnEnable, and only then OnDisable and OnDestroy.
void DestroyOwnObject(LifeProbe& p) { p.world().Destroy(p.object()); }

// One fixed step per frame at the default frame time, so FixedUpdate shows once per frame.
const std::vector<LifecycleCase>& LifecycleCases() {
    // Awake and OnEnable run at once when a probe goes live, while Start waits for the start of a
    // frame. A probe that goes live during an Update therefore gets nothing more in that frame,
    // not even LateUpdate, and begins with Start in the next. A probe that is removed or switched
    // off gets no further Update or LateUpdate in that frame.
    static const std::vector<LifecycleCase> cases = {
        {"CreatedActive",
         [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe")); },
         {},
         {{"Awake", "OnEnable"},
          {"Start", "FixedUpdate", "Update", "LateUpdate"},
          {"FixedUpdate", "Update", "LateUpdate"}}},
        {"CreatedInactiveActivatedLater",
         [](LifecycleWorld& w) {
             Object& parent = w.world.CreateObject("Parent");
             // The parent is switched off before the child exists, so the probe is inactive
             // through its parent and even Awake is held back. Activating the parent in frame 2
             // brings Awake and OnEnable together.
             parent.SetActive(false);
             w.AddProbe(w.world.CreateObject("Probe", &parent.transform()));
         },
         {{2, [](LifecycleWorld& w) { w.target->transform().parent()->object().SetActive(true); }}},
         {{}, {}, {"Awake", "OnEnable"}, {"Start", "FixedUpdate", "Update", "LateUpdate"}}},
        {"CreatedDisabledEnabledLater",
         [](LifecycleWorld& w) {
             // On an active object that is already built, adding the probe would run Awake and
             // OnEnable immediately, before it could be disabled. Left unbuilt, the object keeps
             // the callbacks back until Build. Awake then runs even though the probe is disabled,
             // and OnEnable waits for frame 2.
             Object& o = w.world.CreateUnbuilt("Probe", nullptr, w.world.activeScene());
             w.AddProbe(o).SetEnabled(false);
             w.world.Build(o);
         },
         {{2, [](LifecycleWorld& w) { w.probe->SetEnabled(true); }}},
         {{"Awake"}, {}, {"OnEnable"}, {"Start", "FixedUpdate", "Update", "LateUpdate"}}},
        {"DestroyedDuringAwake",
         [](LifecycleWorld&) {},
         {{1, [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe"), DestroyOwnObject); }}},
         {{}, {"Awake", "OnEnable", "OnDisable", "OnDestroy"}, {}}},
        {"DestroyedDuringStart",
         [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe"), {}, DestroyOwnObject); },
         {},
         {{"Awake", "OnEnable"}, {"Start", "OnDisable", "OnDestroy"}, {}}},
        {"CreatedDuringAnotherUpdate",
         [](LifecycleWorld&) {},
         {{1, [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe")); }}},
         {{}, {"Awake", "OnEnable"}, {"Start", "FixedUpdate", "Update", "LateUpdate"}}},
        {"DestroyedDuringAnotherUpdate",
         [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe")); },
         {{2, [](LifecycleWorld& w) { w.world.Destroy(*w.target); }}},
         {{"Awake", "OnEnable"},
          {"Start", "FixedUpdate", "Update", "LateUpdate"},
          {"FixedUpdate", "OnDisable", "OnDestroy"},
          {}}},
        {"BehaviourDestroyedDuringAnotherUpdate",
         [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe")); },
         {{2, [](LifecycleWorld& w) { w.world.Destroy(*w.probe); }}},
         {{"Awake", "OnEnable"},
          {"Start", "FixedUpdate", "Update", "LateUpdate"},
          {"FixedUpdate", "OnDisable", "OnDestroy"},
          {}}},
        {"DeactivatedThenDestroyed",
         [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe")); },
         {{2, [](LifecycleWorld& w) { w.target->SetActive(false); }},
          {3, [](LifecycleWorld& w) { w.world.Destroy(*w.target); }}},
         {{"Awake", "OnEnable"},
          {"Start", "FixedUpdate", "Update", "LateUpdate"},
          {"FixedUpdate", "OnDisable"},
          {"OnDestroy"}}},
        {"DisabledBehaviourOnly",
         [](LifecycleWorld& w) { w.AddProbe(w.world.CreateObject("Probe")); },
         {{2, [](LifecycleWorld& w) { w.probe->SetEnabled(false); }}},
         {{"Awake", "OnEnable"}, {"Start", "FixedUpdate", "Update", "LateUpdate"}, {"FixedUpdate", "OnDisable"}, {}}},
        {"NeverActiveThenDestroyed",
         [](LifecycleWorld& w) {
             Object& o = w.world.CreateObject("Probe");
             // Must come before the probe is added, or the probe would wake. One that never woke
             // gets no OnDestroy either, so all the lists stay empty.
             o.SetActive(false);
             w.AddProbe(o);
         },
         {{1, [](LifecycleWorld& w) { w.world.Destroy(*w.target); }}},
         {{}, {}, {}}},
    };
    return cases;
}

class LifecycleOrder : public testing::TestWithParam<LifecycleCase> {};

TEST_P(LifecycleOrder, CallbacksPerFrame) {
    const LifecycleCase& c = GetParam();
    // Declared before the world, so the sink is still in place while the world ends.
    LogCapture log;
    LifecycleWorld w;
    c.setup(w);
    // The action is copied into the lambda and the case's world is bound to it, since the driver's
    // actions take no arguments.
    for (const auto& [frame, action] : c.actions) w.driver->actions[frame] = [&w, a = action] { a(w); };
    // Starts at 1 because list 0 was already filled by the setup.
    for (size_t f = 1; f < c.expected.size(); ++f) {
        w.journal.BeginFrame();
        RunFrame(w.world);
    }
    // Compared while the world is still alive, so the OnDisable and OnDestroy of its end do not
    // show up in the journal.
    EXPECT_EQ(w.journal.frames, c.expected)
        << "got:" << Describe(w.journal.frames) << "\nwanted:" << Describe(c.expected);
    EXPECT_TRUE(log.errors().empty()) << log.errors().front();
}

INSTANTIATE_TEST_SUITE_P(CoreLifecycle, LifecycleOrder, testing::ValuesIn(LifecycleCases()),
                         [](const testing::TestParamInfo<LifecycleCase>& info) {
                             return std::string(info.param.name);
                         });

// ---------------------------------------------------------------- order across behaviours

class NamedProbe : public Behaviour {
public:
    KW_COMPONENT(NamedProbe, Behaviour)
    NamedProbe(std::vector<std::string>* log = nullptr, std::string name = {}) : log_(log), name_(std::move(name)) {}
    // The log is used without a null check here and in the other callbacks, so a probe that may
    // run must be given one.
    void Start() override { log_->push_back(name_ + ".Start"); }
    void FixedUpdate() override { log_->push_back(name_ + ".FixedUpdate"); }
    void Update() override { log_->push_back(name_ + ".Update"); }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

TEST(CoreLifecycle, EveryStartOfAFrameRunsBeforeItsFirstFixedUpdate) {
    std::vector<std::string> log;
    World world;
    world.CreateObject("A").AddComponent<NamedProbe>(&log, "A");
    world.CreateObject("B").AddComponent<NamedProbe>(&log, "B");
    RunFrame(world);
    // Phases go across all objects before the next one begins: B starts before A's first
    // FixedUpdate, although A was created first.
    EXPECT_EQ(log, (std::vector<std::string>{"A.Start", "B.Start", "A.FixedUpdate", "B.FixedUpdate", "A.Update",
                                             "B.Update"}));
}

TEST(CoreLifecycle, WhatBecameLiveAfterLastFramesStartsStartsBeforeThisFramesInput) {
    std::vector<std::string> log;
    World world;
    InputState input;
    // The test keeps its own loop, because the helper builds a new one for each frame and would
    // give no place for the input hook.
    FrameLoop loop(world, input, nullptr);
    loop.inputHooks.push_back([&] { log.push_back("input"); });
    Object& shown = world.CreateObject("Shown");
    // Inactive before the probe is added, so the first frame logs only the input and Start is
    // still owed when the object is shown.
    shown.SetActive(false);
    shown.AddComponent<NamedProbe>(&log, "Shown");
    loop.RunFrame(Time::kFixedStep);
    shown.SetActive(true);  // as a routine or a LateUpdate shows a control after this frame's starts
    // Drops the first frame's entry, so that index 0 below is the first event of the second frame.
    log.clear();
    loop.RunFrame(Time::kFixedStep);
    // Stops the test before the indexing below if either entry is missing.
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "Shown.Start") << "a touch in this frame's input must find the control set up";
    EXPECT_EQ(log[1], "input");
}

TEST(CoreLifecycle, FixedUpdateRunsOncePerFixedStep) {
    std::vector<std::string> log;
    World world;
    world.CreateObject("A").AddComponent<NamedProbe>(&log, "A");
    RunFrame(world, 0.06f);  // three steps owed
    EXPECT_EQ(log,
              (std::vector<std::string>{"A.Start", "A.FixedUpdate", "A.FixedUpdate", "A.FixedUpdate", "A.Update"}));
    log.clear();
    // With the clock stopped no fixed step is owed, however long the real frame, yet Update still
    // runs. Start does not come back, as it ran in the first frame.
    world.time().SetTimeScale(0);
    RunFrame(world, 0.06f);
    EXPECT_EQ(log, (std::vector<std::string>{"A.Update"}));
}

// Behaviours woken while an object is being activated may create and activate objects of their own.
class Spawner : public Behaviour {
public:
    KW_COMPONENT(Spawner, Behaviour)
    Spawner(Journal* journal = nullptr, int count = 0) : journal_(journal), count_(count) {}
    // Wakes two probes per round in the middle of someone else's activation. One sits in a child
    // of the very object being woken; the other sits in a separate object that is switched on by a
    // nested SetActive.
    void Awake() override {
        for (int i = 0; i < count_; ++i) {
            Object& o = world().CreateObject("Spawned" + std::to_string(i), &transform());
            o.AddComponent<LifeProbe>(journal_);
            Object& inactive = world().CreateObject("Later" + std::to_string(i));
            // Switched off before the probe is added, so the probe can wake only through the
            // SetActive(true) below.
            inactive.SetActive(false);
            inactive.AddComponent<LifeProbe>(journal_);
            inactive.SetActive(true);
        }
    }

private:
    Journal* journal_;
    int count_;
};

TEST(CoreLifecycle, ObjectsCreatedWhileAnObjectIsBeingActivatedAreWoken) {
    Journal journal;
    World world;
    Object& parent = world.CreateObject("Parent");
    // Keeps the spawner from waking when it is added. Its Awake then runs inside the activation
    // further down, while B is still a sibling in the same tree.
    parent.SetActive(false);
    Object& a = world.CreateObject("A", &parent.transform());
    a.AddComponent<Spawner>(&journal, 3);
    Object& b = world.CreateObject("B", &parent.transform());
    b.AddComponent<LifeProbe>(&journal);
    parent.SetActive(true);
    // Six spawned probes and B, each woken once.
    int awake = 0, enabled = 0;
    // No frame is run, so everything is in list 0.
    for (const auto& e : journal.frames[0]) {
        // The comparison adds 1 or 0. Three rounds of two probes plus B make 7; a probe that was
        // missed or woken twice would change the sum.
        awake += e == "Awake";
        enabled += e == "OnEnable";
    }
    EXPECT_EQ(awake, 7);
    EXPECT_EQ(enabled, 7);
    // Parent, A and B plus the six spawned objects.
    EXPECT_EQ(world.objectCount(), 9u);
}

// ---------------------------------------------------------------- hooks

class OnlyUpdates : public Behaviour {
public:
    KW_COMPONENT(OnlyUpdates, Behaviour)
    void Update() override {}
};
class AlsoLateUpdates : public OnlyUpdates {
public:
    KW_COMPONENT(AlsoLateUpdates, OnlyUpdates)
    void LateUpdate() override {}
};
class OverridesNothing : public Behaviour {
public:
    KW_COMPONENT(OverridesNothing, Behaviour)
};

TEST(CoreLifecycle, HookMaskNamesExactlyTheOverriddenCallbacks) {
    World world;
    Object& o = world.CreateObject("O");
    EXPECT_EQ(o.AddComponent<OnlyUpdates>().hooks(), uint32_t(kHookUpdate));
    // The mask includes overrides inherited from a base class: Update comes from OnlyUpdates,
    // LateUpdate from the class itself.
    EXPECT_EQ(o.AddComponent<AlsoLateUpdates>().hooks(), uint32_t(kHookUpdate | kHookLateUpdate));
    EXPECT_EQ(o.AddComponent<OverridesNothing>().hooks(), 0u);
    // The registered type carries the same mask as its instances.
    EXPECT_EQ(Registry::Get().Of<AlsoLateUpdates>().hooks, uint32_t(kHookUpdate | kHookLateUpdate));
}

class Counter : public Behaviour {
public:
    KW_COMPONENT(Counter, Behaviour)
    int starts = 0, fixed = 0, updates = 0, late = 0;
    void Start() override { ++starts; }
    void FixedUpdate() override { ++fixed; }
    void Update() override { ++updates; }
    void LateUpdate() override { ++late; }
};

TEST(CoreLifecycle, FramesVisitOnlyBehavioursWhoseMaskHasTheHook) {
    // The same class registered as if it overrode only LateUpdate: the frame must never call the rest.
    TypeInfo lateOnly;
    lateOnly.name = "CounterSeenAsLateOnly";
    lateOnly.base = &Registry::Get().Of<Behaviour>();
    lateOnly.cppType = typeid(Counter);
    // Builds a real Counter, which overrides all four callbacks. Any call outside the mask would
    // therefore show up in its counts.
    lateOnly.create = [] { return std::unique_ptr<Component>(new Counter()); };
    lateOnly.hooks = kHookLateUpdate;
    lateOnly.isBehaviour = true;

    World world;
    Object& o = world.CreateObject("O");
    // The cast holds because create above returns a Counter.
    auto* masked = static_cast<Counter*>(o.AddComponent(lateOnly));
    Counter& full = o.AddComponent<Counter>();
    RunFrames(world, 3);
    // Start obeys the mask as well, not only the callbacks that repeat each frame.
    EXPECT_EQ(masked->starts, 0);
    EXPECT_EQ(masked->fixed, 0);
    EXPECT_EQ(masked->updates, 0);
    EXPECT_EQ(masked->late, 3);
    EXPECT_EQ(full.starts, 1);
    EXPECT_EQ(full.fixed, 3);
    EXPECT_EQ(full.updates, 3);
    EXPECT_EQ(full.late, 3);
}

// ---------------------------------------------------------------- failures inside callbacks

class Thrower : public Behaviour {
public:
    KW_COMPONENT(Thrower, Behaviour)
    Thrower(std::string hook = {}, std::vector<std::string>* log = nullptr) : hook_(std::move(hook)), log_(log) {}
    void Awake() override { Run("Awake"); }
    void OnEnable() override { Run("OnEnable"); }
    void Start() override { Run("Start"); }
    void FixedUpdate() override { Run("FixedUpdate"); }
    void Update() override { Run("Update"); }
    void LateUpdate() override { Run("LateUpdate"); }
    void OnDisable() override { Run("OnDisable"); }
    void OnDestroy() override { Run("OnDestroy"); }

private:
    void Run(const std::string& hook) {
        // Logged before throwing, so a failing callback still appears in the list and the lists of
        // all three objects can be compared directly.
        if (log_) log_->push_back(hook);
        // An empty hook_ matches no callback, so such an object only records.
        if (hook == hook_) throw std::runtime_error("thrown from " + hook);
    }
    std::string hook_;
    std::vector<std::string>* log_;
};

class LifecycleFailure : public testing::TestWithParam<const char*> {};

TEST_P(LifecycleFailure, IsLoggedAndOthersCarryOn) {
    const std::string hook = GetParam();
    LogCapture log;
    std::vector<std::string> thrower, before, after;
    {
        World world;
        // The failing object is created between two healthy ones, so a failure that cut a pass
        // short would leave After with fewer entries than Before.
        world.CreateObject("Before").AddComponent<Thrower>("", &before);
        world.CreateObject("Bad").AddComponent<Thrower>(hook, &thrower);
        world.CreateObject("After").AddComponent<Thrower>("", &after);
        RunFrames(world, 2);
        // Destroying is what brings OnDisable and OnDestroy, the last two hooks under test. The
        // frame that follows gives the world the chance to carry the requests out.
        world.Destroy(*world.FindPath("/Bad"));
        world.Destroy(*world.FindPath("/Before"));
        world.Destroy(*world.FindPath("/After"));
        RunFrame(world);
    }
    EXPECT_EQ(before.size(), after.size());
    // All three objects live through the same frames, so equal lists mean that the throw cost the
    // failing one nothing.
    EXPECT_EQ(thrower, before) << "a behaviour that failed once still gets its other callbacks";
    EXPECT_EQ(std::count(before.begin(), before.end(), hook), std::count(thrower.begin(), thrower.end(), hook));
    ASSERT_FALSE(log.errors().empty());
    EXPECT_TRUE(log.HasError({hook, "Thrower on /Bad", "thrown from " + hook})) << log.errors().front();
    // One error for each throw. Awake throws once but Update throws in every frame it runs, so the
    // wanted number is counted from the record.
    EXPECT_EQ(log.errors().size(), size_t(std::count(thrower.begin(), thrower.end(), hook)));
}

INSTANTIATE_TEST_SUITE_P(CoreLifecycle, LifecycleFailure,
                         testing::Values("Awake", "OnEnable", "Start", "FixedUpdate", "Update", "LateUpdate",
                                         "OnDisable", "OnDestroy"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// ---------------------------------------------------------------- the end of the world

TEST(CoreLifecycle, EndingTheWorldEndsEveryWokenBehaviourOnce) {
    // Outside the inner block, so the probes can still write to it while the world ends at the
    // closing brace.
    Journal journal;
    {
        World world;
        Object& root = world.CreateObject("Root");
        root.AddComponent<LifeProbe>(&journal);
        world.CreateObject("Child", &root.transform()).AddComponent<LifeProbe>(&journal);
        Object& doomed = world.CreateObject("Doomed");
        doomed.AddComponent<LifeProbe>(&journal);
        RunFrame(world);
        // Opens a new list after the only frame, so the last one holds nothing but what the ending
        // causes.
        journal.BeginFrame();
        world.Destroy(doomed);  // asked for, never flushed: the world ends first
        world.Destroy(*world.FindPath("/Root/Child"));
    }
    int disabled = 0, destroyed = 0;
    for (const auto& e : journal.frames.back()) {
        disabled += e == "OnDisable";
        destroyed += e == "OnDestroy";
    }
    // One each for Root, Child and Doomed. Child could be ended by its own request, through its
    // parent or by the world's end, and a higher count would mean that two of these both ran its
    // callbacks.
    EXPECT_EQ(disabled, 3);
    EXPECT_EQ(destroyed, 3);
}

}  // namespace
}  // namespace kw
