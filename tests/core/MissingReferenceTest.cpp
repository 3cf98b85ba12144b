// A missing reference found at run time: reported once per component and message, however many
// frames it stays missing.
#include <gtest/gtest.h>

#include "engine/core/MissingReference.h"
#include "engine/core/Reflect.h"
#include "tests/core/FrameHelper.h"

namespace kw {
namespace {

// Looks for its target every frame, as the game's components do with the references they need.
class Seeker : public Behaviour {
public:
    KW_COMPONENT(Seeker, Behaviour)
    Ref<Transform> target;
    std::string consequence = "nothing is followed";
    void Update() override {
        if (!target) ReportMissing(*this, "target", consequence);
    }
};

int Reports(const test::LogCapture& log, std::string_view part) {
    int n = 0;
    for (const std::string& e : log.errors()) n += e.find(part) != std::string::npos;
    return n;
}

TEST(MissingReference, IsReportedOnceHoweverManyFramesItStaysMissing) {
    test::LogCapture log;
    World world;
    Object& a = world.CreateObject("A");
    a.AddComponent<Seeker>();
    test::RunFrames(world, 10);
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Seeker on /A: target is not set; nothing is followed"});
}

struct ReportCase {
    const char* name;
    // What happens after the first component has reported for some frames.
    void (*then)(World& world, Object& first);
    int reports;  // of "target is not set" in all
};

TEST(MissingReference, ReportsAgainOnlyForAnotherComponentOrAnotherConsequence) {
    const ReportCase cases[] = {
        {"the same component, later frames", [](World&, Object&) {}, 1},
        {"another component of the same type", [](World& w, Object&) { w.CreateObject("B").AddComponent<Seeker>(); },
         2},
        {"a second component on the same object", [](World&, Object& first) { first.AddComponent<Seeker>(); }, 2},
        {"the same component, another consequence",
         [](World&, Object& first) { first.GetComponent<Seeker>()->consequence = "the camera stays"; }, 2},
        {"a new component after the first was destroyed",
         [](World& w, Object& first) {
             w.Destroy(*first.GetComponent<Seeker>());
             w.FlushDestroys();
             first.AddComponent<Seeker>();
         },
         2},
        {"the reference set and unset again",
         [](World&, Object& first) {
             Seeker& s = *first.GetComponent<Seeker>();
             s.target = &first.transform();
             test::RunFrame(first.world());
             s.target = nullptr;
         },
         1},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        World world;
        Object& first = world.CreateObject("A");
        first.AddComponent<Seeker>();
        test::RunFrames(world, 3);
        c.then(world, first);
        test::RunFrames(world, 3);
        EXPECT_EQ(Reports(log, "target is not set"), c.reports);
    }
}

}  // namespace
}  // namespace kw
