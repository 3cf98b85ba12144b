// The flame jets: which volume is harmful when, on real time; lighting all at once; restarting
// when switched off and on; and what set-up fills in.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "game/hazards/AutoFlareControl.h"
#include "tests/hazards/TimedHazardWorld.h"

namespace kw {
namespace {

using test::TimedHazardWorld;

// Checks which flame jets are harmful at which moment, how a row restarts after being switched
// off, and what its set-up fills in. FlameRow builds an inactive row under a holder, fills the
// control's list and then activates the row, which starts set-up with the list complete. Its
// volumes and flames vectors follow the order of the jets, so one index names the same jet in both
// and in the control's flares. Tests let time pass through w and read the volumes' active switches
// with Harmful.
struct FlameRow {
    TimedHazardWorld w;
    Object& holder = w.world.CreateObject("Holder");
    Object& row = w.world.CreateObject("Row", &holder.transform());
    AutoFlareControl* control = nullptr;
    std::vector<Object*> volumes;
    std::vector<ParticleSystem*> flames;

    // Jets in order, each a flame with a harmful box volume below it; made active at once (creation).
    FlameRow(int jets, bool order, float timeScale = 1) {
        // The offset sits on the parent, so the row is at (3, 1, 0) only through it. That lets a
        // test tell whether the row keeps its world place when it leaves the holder.
        holder.transform().SetPosition(vec3(3, 1, 0));
        // Kept inactive while the jets are added, otherwise set-up could run on a list that is
        // still empty.
        row.SetActive(false);
        control = &row.AddComponent<AutoFlareControl>();
        control->Order = order;
        for (int n = 0; n < jets; ++n) {
            Object& flame = w.world.CreateObject("Flame" + std::to_string(n), &row.transform());
            ParticleSystem& p = TimedHazardWorld::Effect(flame, 1, true);
            Object& volume = w.world.CreateObject("Volume", &flame.transform());
            volume.AddComponent<BoxCollider>().isTrigger = true;
            volume.SetTag("Bot");
            // Only the flame is given; the volume and the sound stay empty for set-up to fill in.
            control->flares.push_back({p, {}, {}});
            volumes.push_back(&volume);
            flames.push_back(&p);
        }
        // Set before the row is activated, so the first cycle already runs under the wanted time
        // scale.
        w.SetTimeScale(timeScale);
        row.SetActive(true);
    }
    // Which jets are harmful now.
    std::vector<bool> Harmful() const {
        std::vector<bool> out;
        for (Object* v : volumes) out.push_back(v->activeSelf());
        return out;
    }
};

// Times are absolute and must rise within a case, because the test runs only the difference from
// the window before.
struct Window {
    float at;                   // real seconds after creation
    std::vector<bool> harmful;  // per jet
};

struct FlareCase {
    const char* name;
    int jets;
    bool order;
    float timeScale;
    std::vector<Window> windows;
};

class FlameJets : public ::testing::TestWithParam<FlareCase> {};

TEST_P(FlameJets, VolumesAreOnOnlyWhileTheFlameIsFullyLit) {
    const FlareCase& c = GetParam();
    FlameRow r(c.jets, c.order, c.timeScale);
    double now = 0;
    for (const Window& win : c.windows) {
        // From a window at 2.4 to one at 2.6 this runs 0.2 s, so the row's cycle goes on and is
        // not started afresh.
        r.w.RunFor(float(win.at - now));
        now = win.at;
        EXPECT_EQ(r.Harmful(), win.harmful) << "at " << win.at;
    }
    EXPECT_TRUE(r.w.s.log.errors().empty());
}

using B = std::vector<bool>;
// The samples lie 0.1 s either side of each switch, which keeps frame rounding out of the result.
// A jet is harmful from 2.5 to 5.5 s, and the next one 5.5 s later, from 8 to 11 s. With two jets
// the first returns at 13.5 s. The paused case has the same times at time scale 0, so the cycle
// must not depend on game time.
INSTANTIATE_TEST_SUITE_P(Rows, FlameJets,
                         ::testing::Values(FlareCase{"TwoInOrder",
                                                     2,
                                                     true,
                                                     1,
                                                     {{0.5f, B{false, false}},
                                                      {2.4f, B{false, false}},
                                                      {2.6f, B{true, false}},
                                                      {5.4f, B{true, false}},
                                                      {5.6f, B{false, false}},
                                                      {7.9f, B{false, false}},
                                                      {8.1f, B{false, true}},
                                                      {10.9f, B{false, true}},
                                                      {11.1f, B{false, false}},
                                                      {13.4f, B{false, false}},
                                                      {13.6f, B{true, false}}}},
                                           FlareCase{"TwoInOrderWhilePaused",
                                                     2,
                                                     true,
                                                     0,
                                                     {{2.4f, B{false, false}},
                                                      {2.6f, B{true, false}},
                                                      {8.1f, B{false, true}},
                                                      {13.6f, B{true, false}}}},
                                           FlareCase{"AllAtOnce",
                                                     3,
                                                     false,
                                                     1,
                                                     {{2.4f, B{false, false, false}},
                                                      {2.6f, B{true, true, true}},
                                                      {5.6f, B{false, false, false}},
                                                      {8.1f, B{true, true, true}}}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlameJetsSetUp, LeavesItsParentAndFillsInEachJetsVolumeAndSound) {
    FlameRow r(2, true);
    EXPECT_EQ(r.row.transform().parent(), nullptr);
    EXPECT_NEAR(glm::distance(r.row.transform().position(), vec3(3, 1, 0)), 0, 1e-5f);
    EXPECT_TRUE(r.control->start);
    EXPECT_EQ(r.control->i, 1);
    for (size_t n = 0; n < 2; ++n) {
        const Flare& jet = r.control->flares[n];
        EXPECT_EQ(jet.Trigger.Get(), r.volumes[n]);
        ASSERT_TRUE(jet.audioSource);
        // The sound belongs on the flame's object and not on the volume, which is switched off
        // whenever the jet is not harmful.
        EXPECT_EQ(&jet.audioSource->object(), &r.flames[n]->object());
        // Compared by pointer: the jets use the manager's own clip, not a copy of it.
        EXPECT_EQ(jet.audioSource->clip.get(), r.w.manager->flameClip.get());
        EXPECT_FLOAT_EQ(jet.audioSource->volume, 0.3f);
        EXPECT_FLOAT_EQ(jet.audioSource->spatialBlend, 1);
        EXPECT_FALSE(jet.audioSource->playOnAwake);
        EXPECT_FALSE(jet.audioSource->loop);
    }
    r.w.RunFor(1.04f);  // jet 0 lights at 1 s: flame and sound, not yet harmful
    EXPECT_TRUE(r.flames[0]->isEmitting());
    EXPECT_TRUE(r.control->flares[0].audioSource->isPlaying());
    EXPECT_FALSE(r.flames[1]->isEmitting());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(r.Harmful(), (B{false, false}));
}

// With a cycle of 5.5 s, the later looks at 6.1, 11.6 and 17.1 s each come 0.6 s after a cycle has
// ended. The third shows the wrap after three jets.
TEST(FlameJetsSetUp, WithoutOrderEveryJetLightsAndTheIndexStillAdvances) {
    FlameRow r(3, false);
    r.w.RunFor(1.1f);
    for (ParticleSystem* p : r.flames) EXPECT_TRUE(p->isEmitting());
    EXPECT_EQ(r.control->j, 0);
    r.w.RunFor(5);  // 6.1 s: one cycle done
    EXPECT_EQ(r.control->j, 1);
    r.w.RunFor(5.5f);
    EXPECT_EQ(r.control->j, 2);
    r.w.RunFor(5.5f);
    EXPECT_EQ(r.control->j, 0);
}

struct RestartCase {
    const char* name;
    bool wholeObject;  // switch the row's object off and on, or only the component
};

class FlameJetsRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(FlameJetsRestart, SwitchedOffAndOnTheCycleStartsAgainWithEveryJetOff) {
    FlameRow r(2, true);
    // Three seconds lie inside the first jet's harmful time of 2.5 to 5.5 s, so the switch-off
    // comes in the middle of a cycle with a volume on.
    r.w.RunFor(3);  // jet 0 harmful
    ASSERT_EQ(r.Harmful(), (B{true, false}));
    // The argument is the state to set: off(false) switches off and off(true) switches on again.
    auto off = [&](bool on) {
        if (GetParam().wholeObject)
            r.row.SetActive(on);
        else
            r.control->SetEnabled(on);
    };
    off(false);
    EXPECT_FALSE(r.control->anim);
    EXPECT_FALSE(r.control->start);
    // Long enough for almost two cycles, so a timer still running in the background would show.
    r.w.RunFor(10);  // nothing goes on while it is off
    EXPECT_EQ(r.control->j, 0);
    off(true);
    // No frame runs between the switch-on and these checks, so the restart and the clearing of all
    // jets must happen within the call itself.
    EXPECT_TRUE(r.control->anim);
    EXPECT_EQ(r.control->i, 2);
    EXPECT_EQ(r.Harmful(), (B{false, false}));
    for (ParticleSystem* p : r.flames) EXPECT_FALSE(p->isEmitting());
    // Timed from the switch-on: 2.4 s is just before the first jet turns harmful, 2.6 s just
    // after, and 8.1 s falls in the second jet's turn.
    r.w.RunFor(2.4f);
    EXPECT_EQ(r.Harmful(), (B{false, false}));
    r.w.RunFor(0.2f);
    EXPECT_EQ(r.Harmful(), (B{true, false}));  // jet 0 again: its cycle had not finished
    r.w.RunFor(5.5f);
    EXPECT_EQ(r.Harmful(), (B{false, true}));
}

INSTANTIATE_TEST_SUITE_P(Switches, FlameJetsRestart,
                         ::testing::Values(RestartCase{"Object", true}, RestartCase{"Component", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlameJetsSetUp, AJetWithoutItsFlameIsReportedOnceAndTheRowDoesNothing) {
    FlameRow r(2, true);  // built whole; now one more row whose second jet has no flame
    Object& broken = r.w.world.CreateObject("Broken");
    broken.SetActive(false);
    auto& control = broken.AddComponent<AutoFlareControl>();
    // This jet was filled in by the first row's set-up, so the empty one after it is the only
    // thing wrong with the new row.
    control.flares.push_back(r.control->flares[0]);
    control.flares.push_back({});
    broken.SetActive(true);
    // Four seconds would take a working row past lighting at 1 s and harm at 2.5 s, and would
    // repeat an error raised on every frame.
    r.w.RunFor(4);
    EXPECT_EQ(r.w.Errors({"AutoFlareControl", "/Broken", "flares[1].particle is not set"}), 1);
    // The total is checked as well, so neither the first row nor a follow-up failure may log
    // anything else.
    EXPECT_EQ(r.w.s.log.errors().size(), 1u);
    EXPECT_FALSE(control.start);
}

}  // namespace
}  // namespace kw
