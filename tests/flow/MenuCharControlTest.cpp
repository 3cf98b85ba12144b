// The menu display model: idle animations at random whole-second pauses of 3 to 9 s, held 3 s for
// the first trigger and 5 s for the others, and the ease back to the rest pose between them.
#include "game/flow/MenuCharControl.h"

#include <set>

#include "tests/flow/MenusTestSupport.h"

namespace kw::flowtest {
namespace {

class MenuCharControlTest : public MenusWorld {
protected:
    MenuCharControl& MakeModel() {
        Object& o = Dormant("Model");
        animator = &TriggerAnimator(o);
        MenuCharControl& c = o.AddComponent<MenuCharControl>();
        o.SetActive(true);
        return c;
    }
    Animator* animator = nullptr;
};

TEST_F(MenuCharControlTest, IdleAnimationsComeAtWholeSecondPausesAndLastByTrigger) {
    MenuCharControl& model = MakeModel();
    Frame();
    EXPECT_EQ(model.animator.Get(), animator);
    EXPECT_EQ(model.trigers, (std::vector<std::string>{"HappyIdle", "Thinking"}));

    std::set<int> pauses;
    std::set<int> drawn;
    double changedAt = ScaledNow();
    bool playing = false;
    for (int frame = 0; frame < 400 * 50; ++frame) {
        Frame();
        if (model.b == playing) continue;
        double length = ScaledNow() - changedAt;
        changedAt = ScaledNow();
        playing = model.b;
        if (playing) {
            // A pause just ended: a whole number of seconds from 3 to 9.
            int whole = int(std::lround(length));
            EXPECT_NEAR(length, whole, 0.021);
            EXPECT_GE(whole, 3);
            EXPECT_LE(whole, 9);
            pauses.insert(whole);
            drawn.insert(model.i);
        } else {
            EXPECT_NEAR(length, model.i == 0 ? 3 : 5, 0.021) << "trigger " << model.i;
        }
        if (playing) {
            Frame();  // the animator takes the trigger on its next step
            EXPECT_TRUE(animator->GetCurrentStateInfo(0).IsName(model.trigers[model.i]));
        }
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1}));
    EXPECT_EQ(pauses, (std::set<int>{3, 4, 5, 6, 7, 8, 9})) << "every whole second of the range is drawn";
}

TEST_F(MenuCharControlTest, BetweenAnimationsTheModelEasesBackToItsRestPose) {
    MenuCharControl& model = MakeModel();
    Frame();
    Transform& t = model.transform();
    t.SetLocalPosition(vec3{1, 0, -2});
    t.SetLocalRotation(Euler(0, 90, 0));
    Frame();  // the fraction is the frame time, 0.02
    EXPECT_NEAR(t.localPosition().x, 0.98f, 1e-5);
    EXPECT_NEAR(t.localPosition().z, -1.96f, 1e-5);
    EXPECT_NEAR(t.localEulerAngles().y, 90 * 0.98f, 1e-2);

    model.b = true;  // an idle animation holds the pose
    vec3 held = t.localPosition();
    Frames(10);
    EXPECT_EQ(t.localPosition(), held);
    model.b = false;
    Frames(1000);
    EXPECT_NEAR(glm::length(t.localPosition()), 0, 1e-3);
}

}  // namespace
}  // namespace kw::flowtest
