/*
 * Checks the Adverts facade on top of a scripted provider whose mode decides whether an advert is
 * ready and how a rewarded one ends. A test builds a World, then the facade on it, and shows an
 * advert. The end is not reported inside Show but by a hook the facade has in the world's frame,
 * so each test has to run a frame before it looks for events. Listeners then receive the network
 * and the location, which EndLog writes down as lines to compare.
 */
#include "platform/Adverts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "tests/core/FrameHelper.h"

namespace {

using namespace kw;
using kw::test::RunFrame;

// Every rewarded end the facade reported, as "completed network location" or "skipped ...".
struct EndLog {
    // The listeners keep a pointer to this log, so it must stay at the same address for as long as
    // the facade can report an end.
    explicit EndLog(Adverts& adverts) {
        adverts.onRewardedCompleted.AddListener(
            [this](const std::string& n, const std::string& l) { lines.push_back("completed " + n + " " + l); });
        adverts.onRewardedSkipped.AddListener(
            [this](const std::string& n, const std::string& l) { lines.push_back("skipped " + n + " " + l); });
    }
    std::vector<std::string> lines;
};

// The mode goes to the scripted provider as it is. Interstitial rows expect no lines even though
// their advert is shown and ends, because only rewarded adverts have these events.
struct ScriptedCase {
    const char* mode;
    AdvertKind kind;
    bool ready;                      // is-ready, and whether Show starts anything
    std::vector<std::string> ended;  // rewarded events after the next frame
};

class PlatformAdvertsScripted : public ::testing::TestWithParam<ScriptedCase> {};

TEST_P(PlatformAdvertsScripted, ReadinessShowAndEvents) {
    const ScriptedCase& c = GetParam();
    World world;
    // Declared after the world, so it is destroyed first and can still take its hook out of a
    // living world.
    Adverts adverts(world, MakeScriptedAdverts(c.mode));
    EndLog log(adverts);
    ASSERT_EQ(Adverts::Of(world), &adverts);

    adverts.Load(c.kind);
    EXPECT_EQ(adverts.IsReady(c.kind), c.ready);
    // Show's result must match the readiness just reported. With mode "none" it returns false, and
    // no event may follow in the next frame either.
    EXPECT_EQ(adverts.Show(c.kind, "level-failed"), c.ready);
    EXPECT_EQ(adverts.isShowing(), c.ready);
    EXPECT_TRUE(log.lines.empty()) << "nothing ends inside Show";

    RunFrame(world);
    EXPECT_EQ(log.lines, c.ended);
    EXPECT_FALSE(adverts.isShowing());

    // A second frame would reveal an end that stays queued and gets reported again.
    RunFrame(world);
    EXPECT_EQ(log.lines, c.ended) << "an advert ends once";
}

INSTANTIATE_TEST_SUITE_P(
    PlatformAdverts, PlatformAdvertsScripted,
    ::testing::Values(ScriptedCase{"ready", AdvertKind::Rewarded, true, {"completed scripted level-failed"}},
                      ScriptedCase{"skip", AdvertKind::Rewarded, true, {"skipped scripted level-failed"}},
                      ScriptedCase{"none", AdvertKind::Rewarded, false, {}},
                      ScriptedCase{"ready", AdvertKind::Interstitial, true, {}},
                      ScriptedCase{"skip", AdvertKind::Interstitial, true, {}},
                      ScriptedCase{"none", AdvertKind::Interstitial, false, {}}),
    [](const auto& info) {
        // Each mode appears twice, so the kind is added to keep the generated test names unique,
        // as GoogleTest requires.
        return std::string(info.param.mode) + (info.param.kind == AdvertKind::Rewarded ? "Rewarded" : "Interstitial");
    });

// Modes are matched exactly: a different case, a trailing space or a longer form of a known mode
// gives a null provider, not a nearest guess.
TEST(PlatformAdverts, UnknownScriptedModesGiveNoProvider) {
    for (const char* mode : {"", "Ready", "always", "ready ", "skipped"})
        EXPECT_EQ(MakeScriptedAdverts(mode), nullptr) << '"' << mode << '"';
}

TEST(PlatformAdverts, OneAdvertAtATimeAndNothingReadyMeanwhile) {
    World world;
    Adverts adverts(world, MakeScriptedAdverts("ready"));
    EndLog log(adverts);

    // While this advert is up, both kinds report not ready and further requests return false. The
    // refused ones leave no trace: the next frame reports a single end.
    ASSERT_TRUE(adverts.ShowRewarded());
    EXPECT_FALSE(adverts.IsRewardedReady());
    EXPECT_FALSE(adverts.IsInterstitialReady());
    EXPECT_FALSE(adverts.ShowInterstitial());
    EXPECT_FALSE(adverts.ShowRewarded());

    RunFrame(world);
    // "default" is the location reported when ShowRewarded is called without one.
    EXPECT_EQ(log.lines, std::vector<std::string>{"completed scripted default"});
    EXPECT_TRUE(adverts.IsRewardedReady());
    EXPECT_TRUE(adverts.ShowRewarded("again"));
    RunFrame(world);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"completed scripted default", "completed scripted again"}));
}

// Asks for a rewarded advert from its first Update.
struct AdvertAsker : Behaviour {
    KW_COMPONENT(AdvertAsker, Behaviour)
    Adverts* adverts = nullptr;
    // Takes the result of ShowRewarded, so a refused request is tried again in the next Update and
    // an accepted one is never repeated.
    bool asked = false;
    void Update() override {
        if (!asked) asked = adverts->ShowRewarded("menu");
    }
};

// An advert shown from a component's Update must last at least until the next frame, also when the
// facade's hook was installed before the component existed.
TEST(PlatformAdverts, ShowAskedForDuringAFrameEndsInTheNextFrame) {
    World world;
    Adverts adverts(world, MakeScriptedAdverts("ready"));
    EndLog log(adverts);
    adverts.LoadRewarded();  // the facade's frame hook exists before the asking frame
    auto& asker = world.CreateObject("Asker").AddComponent<AdvertAsker>();
    asker.adverts = &adverts;

    RunFrame(world);  // asks after the facade's hook ran in this frame
    ASSERT_TRUE(asker.asked);
    EXPECT_TRUE(log.lines.empty());
    RunFrame(world);
    EXPECT_EQ(log.lines, std::vector<std::string>{"completed scripted menu"});
}

TEST(PlatformAdverts, RemovedListenersAndEndedFacadesHearNothing) {
    World world;
    // Held by pointer so that the facade can be ended in mid-test while its world goes on running.
    auto adverts = std::make_unique<Adverts>(world, MakeScriptedAdverts("ready"));
    int heard = 0;
    int id = adverts->onRewardedCompleted.AddListener([&](const std::string&, const std::string&) { ++heard; });
    EXPECT_EQ(adverts->onRewardedCompleted.listenerCount(), 1);
    adverts->onRewardedCompleted.RemoveListener(id);
    EXPECT_EQ(adverts->onRewardedCompleted.listenerCount(), 0);

    // The advert does end in the next frame, so a count of 0 shows that removal worked and not
    // that nothing was reported.
    ASSERT_TRUE(adverts->ShowRewarded());
    RunFrame(world);
    EXPECT_EQ(heard, 0);

    // Leaves an advert showing when the facade is destroyed. A hook left behind in the world would
    // act on a dead object in the frames below.
    ASSERT_TRUE(adverts->ShowRewarded());
    adverts.reset();
    EXPECT_EQ(Adverts::Of(world), nullptr);
    RunFrame(world);  // the frame hook is gone with the facade
    RunFrame(world);
}

}  // namespace
