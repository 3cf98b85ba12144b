// A menu button's feedback to the pointer: sprites, the hover and idle states and the two sounds,
// with a state still in its first pass left alone (and the hover then silent).
#include <vector>

#include "engine/animation/AnimationSystem.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/ui/PointerEvent.h"
#include "game/presentation/Buttons_animation.h"
#include "tests/flow/FlowTestWorld.h"

namespace kw::flowtest {
namespace {

enum class Pointer { None, Enter, Exit, Click };
enum class Heard { Nothing, Hover, Pop, Busy };

class ButtonsAnimationTest : public FlowWorld {
protected:
    // Listen tells the clips apart by these lengths, so they must stay well separated: hover ends
    // before its check at 0.2 s, pop between that and the check at 0.6 s, and busy outlasts both.
    static constexpr float kHoverSeconds = 0.1f, kPopSeconds = 0.5f, kBusySeconds = 5;

    ButtonsAnimationTest() {
        // Ties the two systems to the frame loop, so that running frames moves both the animator
        // states and the playing clips forward. The tests rely on this whenever they wait for a
        // state to age or a sound to end.
        loop.animatorHooks.push_back([this] { animation.Advance(); });
        loop.renderHooks.push_back([this] { audio.Update(); });
    }

    // A button whose states last a second each (states without motion) and start in "Rest".
    Buttons_animation& Button() {
        auto file = files.Write("animators/button.json", R"({"format": "keyway-animator/1",
            "states": [{"name": "Rest"}, {"name": "Idle"}, {"name": "Hover"}]})");
        std::string error;
        auto controller = AnimatorController::LoadAsset(file.string(), error);
        EXPECT_TRUE(controller) << error;
        Object& o = world.CreateObject("PlayButton");
        Image& image = o.AddComponent<Image>();
        image.sprite = "ui/button.png";
        Animator& animator = o.AddComponent<Animator>();
        animator.SetController(controller);
        AudioSource& source = o.AddComponent<AudioSource>();
        // The source must start silent. If it played its own clip on waking, Listen would hear the
        // busy clip in cases that expect nothing, hover or pop.
        source.playOnAwake = false;
        // The source's own clip is the long one, so a plain Play() on the source makes it busy.
        // The hover and pop sounds are separate fields of the button.
        source.clip = Clip("busy", kBusySeconds);
        Buttons_animation& b = o.AddComponent<Buttons_animation>();
        b.normal = "ui/button.png";
        b.hover = "ui/button_hover.png";
        b.sourceImg = &image;
        b.thisAnimator = &animator;
        b.idleAnimation = "Idle";
        b.hoverAnimation = "Hover";
        b.audioSource = &source;
        b.hoverSound = Clip("hover", kHoverSeconds);
        b.popSound = Clip("pop", kPopSeconds);
        return b;
    }
    static Asset<AudioClip> Clip(const char* name, float seconds) {
        // One channel at 8000 samples a second: 0.1 s makes 800 samples. Silence is enough because
        // only the length of a clip is ever checked.
        std::vector<float> silence(size_t(seconds * 8000), 0.0f);
        return Asset<AudioClip>(AudioClip::Create(name, silence, 1, 8000), name);
    }
    // Calls the handlers directly, without a canvas or hit testing, and runs no frame. Whatever
    // changes between the checks before and after it is the handler's own doing.
    static void Send(Buttons_animation& b, Pointer p) {
        PointerEvent event;
        event.pointerId = kMouseLeftPointer;
        if (p == Pointer::Enter) b.OnPointerEnter(event);
        if (p == Pointer::Exit) b.OnPointerExit(event);
        if (p == Pointer::Click) b.OnPointerClick(event);
    }
    // Which of the clips the source plays, told apart by how long they last.
    Heard Listen(AudioSource& source) {
        if (!source.isPlaying()) return Heard::Nothing;
        // Runs 0.2 s, so the 0.1 s hover clip has ended while the 0.5 s pop clip is still going.
        Frames(int((kHoverSeconds + 0.1f) / kDt));
        if (!source.isPlaying()) return Heard::Hover;
        // Another 0.4 s makes 0.6 s in all: pop is over by now and only the 5 s clip can still be
        // playing.
        Frames(int((kPopSeconds - kHoverSeconds) / kDt));
        return source.isPlaying() ? Heard::Busy : Heard::Pop;
    }

    AnimationSystem animation{world};
    AudioSystem audio{world, AudioBackendKind::Silent};
};

// One row of the table: the situation before the event, the event itself, then what is expected of
// the sprite, the animator and the sound.
struct PointerCase {
    const char* name;
    const char* earlierState;  // played before, "" for none (the button rests)
    float earlierAge;          // seconds since then
    bool sourceBusy;           // the source already plays something
    Pointer pointer;
    const char* sprite;
    const char* state;         // the current state afterwards
    bool stateRestarted;       // it was played now (from its start)
    Heard heard;
};

class ButtonsAnimationPointer : public ButtonsAnimationTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(ButtonsAnimationPointer, SwapsSpritesPlaysStatesAndSounds) {
    const PointerCase& c = GetParam();
    Buttons_animation& b = Button();
    Animator& animator = *b.thisAnimator;
    AudioSource& source = *b.audioSource;
    Frame();
    if (*c.earlierState) animator.Play(c.earlierState, 0);
    // Adding 0.5 rounds to the nearest frame. Without it a quotient that comes out as 29.99 would
    // be cut to 29 frames.
    Frames(int(c.earlierAge / kDt + 0.5f));
    if (c.sourceBusy) source.Play();
    // Taken right before the event with no frame in between, so the checks below can compare
    // exactly: a state left alone keeps this very time, a restarted one reads 0.
    const float before = animator.GetCurrentStateInfo(0).normalizedTime;
    Send(b, c.pointer);
    EXPECT_EQ(b.sourceImg->sprite, c.sprite);
    const AnimatorStateInfo now = animator.GetCurrentStateInfo(0);
    EXPECT_TRUE(now.IsName(c.state)) << "now in " << now.name;
    if (c.stateRestarted)
        EXPECT_EQ(now.normalizedTime, 0);
    else
        EXPECT_EQ(now.normalizedTime, before) << "left to run on";
    // Must come last, because Listen runs frames and would move the animator on from the time
    // compared above.
    EXPECT_EQ(Listen(source), c.heard);
}

// Each state lasts 1 s, so an age of 0.5 s is inside the first pass and 1.2 s is past it. Inside
// it, entering or leaving still swaps the sprite but keeps the state, and entering makes no sound.
// A click is heard even then. A busy source keeps its clip, though entering still changes the
// state.
INSTANTIATE_TEST_SUITE_P(
    Cases, ButtonsAnimationPointer,
    ::testing::Values(
        PointerCase{"HoverAtRest", "", 0.3f, false, Pointer::Enter, "ui/button_hover.png", "Hover", true, Heard::Hover},
        PointerCase{"HoverDuringHoverFirstPass", "Hover", 0.5f, false, Pointer::Enter, "ui/button_hover.png", "Hover", false,
                    Heard::Nothing},
        PointerCase{"HoverDuringIdleFirstPass", "Idle", 0.5f, false, Pointer::Enter, "ui/button_hover.png", "Idle", false,
                    Heard::Nothing},
        PointerCase{"HoverAfterHoverEnded", "Hover", 1.2f, false, Pointer::Enter, "ui/button_hover.png", "Hover", true,
                    Heard::Hover},
        PointerCase{"HoverOnABusySource", "", 0.3f, true, Pointer::Enter, "ui/button_hover.png", "Hover", true, Heard::Busy},
        PointerCase{"LeaveAtRest", "", 0.3f, false, Pointer::Exit, "ui/button.png", "Idle", true, Heard::Nothing},
        PointerCase{"LeaveDuringHoverFirstPass", "Hover", 0.5f, false, Pointer::Exit, "ui/button.png", "Hover", false,
                    Heard::Nothing},
        PointerCase{"LeaveAfterIdleEnded", "Idle", 1.2f, false, Pointer::Exit, "ui/button.png", "Idle", true, Heard::Nothing},
        PointerCase{"Click", "Hover", 0.5f, false, Pointer::Click, "ui/button.png", "Hover", false, Heard::Pop},
        PointerCase{"ClickOnABusySource", "", 0.3f, true, Pointer::Click, "ui/button.png", "Rest", false, Heard::Busy}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ButtonsAnimationTest, IsPlayingOnlyDuringTheFirstPassOfTheNamedStateOnItsLayer) {
    Buttons_animation& b = Button();
    Animator& animator = *b.thisAnimator;
    Frame();
    animator.Play("Hover", 0);
    Frames(10);
    EXPECT_TRUE(b.isPlaying(animator, "Hover"));
    EXPECT_FALSE(b.isPlaying(animator, "Idle"));
    // With the 10 frames before, 60 have run since Play, more than the state's one second. The
    // state is still current, but no longer counts as playing.
    Frames(50);
    EXPECT_FALSE(b.isPlaying(animator, "Hover")) << "past its first pass";
    // An unknown layer has to give a plain false.
    b.animLayer = 3;
    EXPECT_FALSE(b.isPlaying(animator, "Hover")) << "a layer the controller does not have";
}

TEST_F(ButtonsAnimationTest, MissingReferencesAreLoggedOnceAndTheRestStillWorks) {
    Buttons_animation& b = Button();
    Frame();
    // The references are cleared only after the first frame, so the handlers meet the null values
    // when the events arrive.
    b.thisAnimator = nullptr;
    b.sourceImg = nullptr;
    // Three rounds use the missing references again and again, so a message logged per event would
    // push the count below above one for each field.
    for (int i = 0; i < 3; ++i) {
        Send(b, Pointer::Enter);
        Send(b, Pointer::Exit);
    }
    // The source is still set here, and Listen needs it. It is cleared only afterwards, for the
    // clicks.
    EXPECT_EQ(Listen(*b.audioSource), Heard::Hover) << "the hover sound still plays without an animator";
    b.audioSource = nullptr;
    Send(b, Pointer::Click);
    Send(b, Pointer::Click);
    const std::vector<std::string> errors = log.errors();
    // One error for each of the three fields, and no others. Each must name both the object and
    // the field, so that the broken button can be found from the log.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_TRUE(log.HasError({"PlayButton", "thisAnimator"}));
    EXPECT_TRUE(log.HasError({"PlayButton", "sourceImg"}));
    EXPECT_TRUE(log.HasError({"PlayButton", "audioSource"}));
}

}  // namespace
}  // namespace kw::flowtest
