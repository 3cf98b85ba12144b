// The pole group's real-time pulses of "play", and the self-repeating trap that steps its animator
// from state to state through SetFalseAnimParameters and AnimatorWarden.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioSource.h"
#include "game/hazards/AnimatorWarden.h"
#include "game/hazards/obstacleOpenCloseHorizontal.h"
#include "tests/hazards/TimedHazardWorld.h"

namespace kw {
namespace {

using test::TimedHazardWorld;

// The single state has no behaviour and no transition, so nothing in this animator lowers "play":
// once raised it stays up until the test clears it.
const char* kPlayOnly = R"("parameters": [{"name": "play", "type": "bool"}], "states": [{"name": "Still"}])";

// Three states that each clear "play" on entry and move on when it is raised again.
const char* kCycle = R"("parameters": [{"name": "play", "type": "bool"}],
    "states": [
        {"name": "Down", "behaviours": [{"type": "SetFalseAnimParameters"}],
         "transitions": [{"to": "Up", "conditions": [{"parameter": "play", "mode": "If"}]}]},
        {"name": "Up", "behaviours": [{"type": "SetFalseAnimParameters"}],
         "transitions": [{"to": "Swing", "conditions": [{"parameter": "play", "mode": "If"}]}]},
        {"name": "Swing", "behaviours": [{"type": "SetFalseAnimParameters"}],
         "transitions": [{"to": "Down", "conditions": [{"parameter": "play", "mode": "If"}]}]}])";

struct GroupCase {
    const char* name;
    float timeScale;
};

class PoleGroup : public ::testing::TestWithParam<GroupCase> {};

// The waits alternate, starting with CloseTime: pulses fall at 4, then 4 + 1 = 5, then 5 + 4 = 9
// seconds, and the next would be at 10. The same times are expected at every time scale.
TEST_P(PoleGroup, PulsesEveryPoleAfterCloseTimeThenOpenTimeOnRealTime) {
    TimedHazardWorld w;
    // Set before the first frame, so the first wait already runs under it. If the waits followed
    // game time, a scale of 0 would give no pulse and 0.25 would move the first one to 16 real
    // seconds.
    w.SetTimeScale(GetParam().timeScale);
    auto controller = w.Controller(kPlayOnly);
    Object& group = w.world.CreateObject("Group");
    auto& timer = group.AddComponent<obstacleOpenCloseHorizontal>();
    timer.OpenTime = 1;
    timer.CloseTime = 4;
    std::vector<Animator*> poles;
    for (const char* name : {"PoleA", "PoleB"}) {
        Animator& a = w.world.CreateObject(name, &group.transform()).AddComponent<Animator>();
        a.SetController(controller);
        timer.poles.push_back(a);
        poles.push_back(&a);
    }
    w.Frame();  // the start
    // Pulse times are measured from the frame that started the timer, not from the creation of the
    // world.
    const double started = w.realTime();
    std::vector<float> pulses;
    for (int i = 0; i < 490; ++i) {  // 9.8 seconds: the fourth pulse would come at 10
        w.Frame();
        const bool a = poles[0]->GetBool("play"), b = poles[1]->GetBool("play");
        EXPECT_EQ(a, b) << "every pole in the same frame";
        if (!a) continue;
        pulses.push_back(float(w.realTime() - started));
        // Without this "play" would still read true on the following frames, and each of them
        // would be counted as a new pulse.
        for (Animator* p : poles) p->SetBool("play", false);  // what a pole's state behaviour does
    }
    ASSERT_EQ(pulses.size(), 3u);
    // The tolerance is one 0.02 s frame plus rounding, because a wait can only be seen to end on a
    // frame.
    EXPECT_NEAR(pulses[0], 4, 0.021f);
    EXPECT_NEAR(pulses[1], 5, 0.021f);
    EXPECT_NEAR(pulses[2], 9, 0.021f);
    EXPECT_TRUE(w.s.log.errors().empty());
}

// The case name becomes the test's suffix, so it must be unique and hold only characters gtest
// allows in a name.
INSTANTIATE_TEST_SUITE_P(Clocks, PoleGroup,
                         ::testing::Values(GroupCase{"Playing", 1}, GroupCase{"Paused", 0}, GroupCase{"Slowed", 0.25f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PoleGroupEmpty, AnEmptyListWaitsForEverAndDoesNothing) {
    TimedHazardWorld w;
    Object& group = w.world.CreateObject("Group");
    group.AddComponent<obstacleOpenCloseHorizontal>();
    w.RunFor(30);
    // The one routine still alive after 30 seconds is the timer's own: an empty list keeps it
    // waiting instead of ending it or logging an error. An entry that is present but unset is a
    // different case and is reported.
    EXPECT_EQ(w.world.routines().count(), 1u);  // still waiting
    EXPECT_TRUE(w.s.log.errors().empty());
}

// A trap animator with its warden; the sound comes from `speaker`.
struct Trap {
    // Must stay the first member: the initializer of trap uses it, and members are initialized in
    // the order they are declared.
    TimedHazardWorld w;
    Object& trap = w.world.CreateObject("Trap");
    Animator* animator = nullptr;
    AnimatorWarden* warden = nullptr;

    // childPath: where an object named "audioSource" is placed below the trap ("" for none).
    explicit Trap(const std::string& childPath, bool withWarden = true) {
        // The trap stays inactive while it is put together, so the warden meets the finished
        // object, with its animator, controller and children, when SetActive(true) runs below.
        trap.SetActive(false);
        if (!childPath.empty()) {
            Transform* parent = &trap.transform();
            // Any path other than plain "audioSource" gets an "Arm" in between, which makes the
            // named object a grandchild of the trap.
            if (childPath != "audioSource") parent = &w.world.CreateObject("Arm", parent).transform();
            w.world.CreateObject("audioSource", parent);
        }
        animator = &trap.AddComponent<Animator>();
        animator->SetController(w.Controller(kCycle));
        // Stays null when the trap is built without a warden, so only tests that ask for one may
        // use the pointer.
        if (withWarden) warden = &trap.AddComponent<AnimatorWarden>();
        trap.SetActive(true);
    }
    std::string State() const { return std::string(animator->GetCurrentStateInfo(0).name); }
};

// One placement of the child and the object expected to play. A child counts only when it sits
// directly under the trap; otherwise the trap itself is the speaker.
struct SpeakerCase {
    const char* name;
    std::string child;    // where an object named "audioSource" is
    std::string speaker;  // the path of the object that plays the sound
};

class TrapSound : public ::testing::TestWithParam<SpeakerCase> {};

// Each state entry clears "play" and leads to a pulse one second later, which moves the animator
// on and so causes the next entry. Changes come at 1, 2, 3 and 4 seconds; the sound is heard at 2,
// 3 and 4.
TEST_P(TrapSound, StepsStateToStateEveryWaitTimeWithTheFirstPulseSilent) {
    Trap t(GetParam().child);
    // No frame has run yet, so the sound source must already exist once the trap has been
    // activated.
    ASSERT_TRUE(t.warden->audioSource);
    const AudioSource& sound = *t.warden->audioSource;
    EXPECT_EQ(sound.object().Path(), GetParam().speaker);
    EXPECT_EQ(sound.clip.get(), t.w.manager->trapClip.get());
    EXPECT_FLOAT_EQ(sound.volume, 0.75f);
    EXPECT_FLOAT_EQ(sound.spatialBlend, 1);
    EXPECT_FALSE(sound.playOnAwake);
    EXPECT_FALSE(sound.loop);

    t.w.Frame();  // the default state is entered: its pulse is due a second later
    const double started = t.w.realTime();
    std::vector<std::string> states;
    std::vector<float> at, sounded;
    std::string last = t.State();
    bool wasSounding = false;
    // 230 frames of 0.02 s make 4.6 seconds, enough for four changes and short of the fifth at 5.
    for (int i = 0; i < 230; ++i) {
        t.w.Frame();
        const float now = float(t.w.realTime() - started);
        if (t.State() != last) {
            last = t.State();
            states.push_back(last);
            at.push_back(now);
        }
        const bool sounding = sound.isPlaying();
        // Only the change from silent to sounding is noted, so a clip that plays over several
        // frames counts once.
        if (sounding && !wasSounding) sounded.push_back(now);
        wasSounding = sounding;
        // The raise, the transition and the clearing on entry must all be over by the end of a
        // frame, so no sample may see "play" up.
        EXPECT_FALSE(t.animator->GetBool("play")) << "cleared on every entry, by " << now;
    }
    ASSERT_EQ(states, (std::vector<std::string>{"Up", "Swing", "Down", "Up"}));
    for (size_t i = 0; i < at.size(); ++i) EXPECT_NEAR(at[i], float(i + 1), 0.021f) << i;
    ASSERT_EQ(sounded.size(), 3u);  // not on the first pulse
    // Sound i belongs to change i + 1, since the first change is silent. The tolerance is far
    // below a frame, so both must fall in the same frame.
    for (size_t i = 0; i < sounded.size(); ++i) EXPECT_NEAR(sounded[i], at[i + 1], 0.001f) << i;
    EXPECT_TRUE(t.w.s.log.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Speakers, TrapSound,
                         ::testing::Values(SpeakerCase{"OwnObject", "", "/Trap"},
                                           SpeakerCase{"ChildNamedAudioSource", "audioSource", "/Trap/audioSource"},
                                           SpeakerCase{"OnlyADirectChildCounts", "Arm/audioSource", "/Trap"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The entry into "Down" finds no warden, so no pulse is ever raised and the trap is still there
// after 3 seconds. Two raises by hand take it to "Up" and then "Swing": three entries in all, but
// one error. Each entry still clears "play".
TEST(TrapWithoutWarden, IsReportedOnceAndStops) {
    Trap t("", false);
    t.w.RunFor(3);
    EXPECT_EQ(t.State(), "Down");
    for (int i = 0; i < 2; ++i) {  // moved on by hand: each entry still finds no warden
        t.animator->SetBool("play", true);
        t.w.RunFor(0.5f);
    }
    EXPECT_EQ(t.State(), "Swing");
    EXPECT_FALSE(t.animator->GetBool("play"));
    EXPECT_EQ(t.w.Errors({"Animator", "/Trap", "AnimatorWarden"}), 1);
    EXPECT_EQ(t.w.s.log.errors().size(), 1u);
}

}  // namespace
}  // namespace kw
