/*
 * Checks how short texts such as /Gate:Door.audioSource become a Target, and how that target is
 * then looked up in a World. Parsing is tested first with tables, one of accepted texts and one of
 * refused texts with their reasons, and needs no world. The later tests share a fixture that
 * builds a small world in code, parses a text and hands the result to a resolving call. Those
 * calls take the world as an argument, so one parsed target can be asked again after the world has
 * changed. Failures are checked by their message as well as by the empty result.
 */
#include "app/Target.h"

#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "engine/core/World.h"

namespace kw::apptest {
namespace {

using Syntax = Target::Syntax;

// Flattens the steps into one string so that a table row can hold them. Each step gets a leading
// dot, so Levels followed by index 3 gives ".Levels.3", and a target without steps gives an empty
// string.
std::string StepsText(const Target& t) {
    std::string s;
    // An empty name marks a list index; the index is read only in that case.
    for (const Target::Step& step : t.steps()) s += "." + (step.name.empty() ? std::to_string(step.index) : step.name);
    return s;
}

// The syntax is part of the input: the caller says whether it expects an object, a field or a
// traceable value, and the same text may fit one and not another.
TEST(TargetParse, ReadsEveryForm) {
    struct Case {
        const char* text;
        Syntax syntax;
        Target::Kind kind;
        const char* base;
        const char* component;
        const char* steps;
        ObjectPart part;
    };
    // For a type or path the base is the text itself, while for a tag the prefix is dropped:
    // "tag:Player" has base "Player". A colon can introduce a component or a part, so
    // "/Canvas/Pause:PausePanel:localRotation" yields both, and "tag:Player:position" yields a
    // part with no component.
    const Case cases[] = {
        {"MenuManager", Syntax::Target, Target::Kind::Type, "MenuManager", "", "", ObjectPart::None},
        {"/Canvas/Pause", Syntax::Target, Target::Kind::Path, "/Canvas/Pause", "", "", ObjectPart::None},
        {"tag:Player", Syntax::Target, Target::Kind::Tag, "Player", "", "", ObjectPart::None},
        {"/Canvas/Pause:PausePanel", Syntax::Target, Target::Kind::Path, "/Canvas/Pause", "PausePanel", "",
         ObjectPart::None},
        {"oyunKontrol.toplananKalp", Syntax::Field, Target::Kind::Type, "oyunKontrol", "", ".toplananKalp",
         ObjectPart::None},
        {"/Gate:Door.audioSource", Syntax::Field, Target::Kind::Path, "/Gate", "Door", ".audioSource",
         ObjectPart::None},
        {"ControlSetup.zoneLook.magnitudeMultiplier", Syntax::Field, Target::Kind::Type, "ControlSetup", "",
         ".zoneLook.magnitudeMultiplier", ObjectPart::None},
        {"GameManager.Levels.3", Syntax::Field, Target::Kind::Type, "GameManager", "", ".Levels.3", ObjectPart::None},
        {"tag:Player:position", Syntax::TraceItem, Target::Kind::Tag, "Player", "", "", ObjectPart::Position},
        {"GameUI.levelCompMenu:active", Syntax::TraceItem, Target::Kind::Type, "GameUI", "", ".levelCompMenu",
         ObjectPart::Active},
        {"/Canvas/Pause:PausePanel:localRotation", Syntax::TraceItem, Target::Kind::Path, "/Canvas/Pause", "PausePanel",
         "", ObjectPart::LocalRotation},
        {"Probe:scale", Syntax::TraceItem, Target::Kind::Type, "Probe", "", "", ObjectPart::Scale},
        // dots before a path's last slash belong to the names
        {"/Level.2/Key:localPosition", Syntax::TraceItem, Target::Kind::Path, "/Level.2/Key", "", "",
         ObjectPart::LocalPosition},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        auto t = Target::Parse(c.text, c.syntax, error);
        // The lines below dereference t, so a failed parse has to leave the test here.
        ASSERT_TRUE(t) << error;
        EXPECT_EQ(t->kind(), c.kind);
        EXPECT_EQ(t->base(), c.base);
        EXPECT_EQ(t->component(), c.component);
        EXPECT_EQ(StepsText(*t), c.steps);
        EXPECT_EQ(t->part(), c.part);
        // The target keeps its source text unchanged, which lets messages quote what was typed.
        EXPECT_EQ(t->text(), c.text);
    }
}

TEST(TargetParse, RejectsWhatDoesNotFitWithAReason) {
    struct Case {
        const char* text;
        Syntax syntax;
        // A fragment that the error must contain, not the whole message, so the wording around it
        // may change.
        const char* reason;
    };
    // Several rows differ only in syntax or in one character. "Probe" alone is refused as a field
    // and as a trace item for different reasons. After a field, ":velocity" can't be a component,
    // so it is reported as an unknown part. The index 99999999999 has its own error instead of
    // wrapping round to some smaller number.
    const Case cases[] = {
        {"", Syntax::Target, "empty target"},
        {"tag:", Syntax::Target, "tag name"},
        {"/", Syntax::Target, "object path"},
        {"/Canvas//Pause", Syntax::Target, "object path"},
        {"/Canvas/", Syntax::Target, "object path"},
        {"Probe.count", Syntax::Target, "not a field"},
        {"Probe", Syntax::Field, "expected a field"},
        {"Probe..count", Syntax::Field, "empty field name"},
        {"Probe.3", Syntax::Field, "must follow a list field"},
        {"Probe:", Syntax::Target, "component type"},
        {"Probe.count:position", Syntax::Field, "unexpected ':position'"},
        {"Probe:velocity", Syntax::TraceItem, "names no value"},  // a component named velocity, but no value
        {"Probe.count:velocity", Syntax::TraceItem, "unknown part ':velocity'"},
        {"tag:Player:position.x", Syntax::TraceItem, "':position' must end the item"},
        {"tag:Player:active", Syntax::Target, "unexpected ':active'"},
        {"Probe", Syntax::TraceItem, "names no value"},
        {"Canvas/Pause", Syntax::Target, "an object path starts with '/': \"/Canvas/Pause\""},
        {"GameManager.Levels.99999999999", Syntax::Field, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string error;
        EXPECT_FALSE(Target::Parse(c.text, c.syntax, error));
        EXPECT_TRUE(Contains(error, c.reason)) << error;
    }
}

// A world built in code: a disabled probe first, an inactive one, then the live ones.
class TargetResolve : public ::testing::Test {
protected:
    // Creation order matters here: a lookup by type that ignored the enabled or active state would
    // stop at Off or Hidden before reaching Player.
    void SetUp() override {
        RegisterTestTypes();
        Object& off = world.CreateObject("Off");
        off.AddComponent<Probe>().SetEnabled(false);
        Object& hidden = world.CreateObject("Hidden");
        hidden.AddComponent<Probe>().count = 50;
        hidden.SetActive(false);
        Object& player = world.CreateObject("Player");
        player.SetTag("Player");
        first = &player.AddComponent<Probe>();
        first->count = 7;
        // Arm carries a second Probe next to the Echo, while the Echo refers to the Probe on
        // Player. A lookup that took the neighbour instead of following the reference would give
        // second, not first.
        Object& child = world.CreateObject("Arm", &player.transform());
        child.transform().SetLocalPosition({1, 2, 3});
        second = &child.AddComponent<Probe>();
        second->count = 8;
        echo = &child.AddComponent<Echo>();
        echo->probe = first;
        // Element 0 refers to an object and element 1 is left empty on purpose, for the case where
        // a path tries to go through an empty reference.
        echo->items = {Ref<Object>(&player), Ref<Object>()};
        echo->numbers = {4, 5, 6};
    }

    // Parses the text and passes the target to f, returning whatever f returns, so that one helper
    // serves lookups that yield an object, a component or a bool.
    template <class F>
    auto Resolve(const char* text, Syntax syntax, F&& f) {
        std::string error;
        auto t = Target::Parse(text, syntax, error);
        EXPECT_TRUE(t) << text << ": " << error;
        return f(*t);
    }
    Object* Base(const char* text, Component** component = nullptr, std::string* why = nullptr) {
        return Resolve(text, Syntax::Target, [&](const Target& t) { return t.ResolveBase(world, component, why); });
    }
    bool Field(const char* text, FieldSlot& slot, std::string* why = nullptr) {
        return Resolve(text, Syntax::Field, [&](const Target& t) { return t.ResolveField(world, slot, why); });
    }

    // The pointers below refer to components inside this world. The test framework builds a new
    // fixture for each test, so disabling or destroying something in one test doesn't affect the
    // next.
    World world;
    Probe* first = nullptr;
    Probe* second = nullptr;
    Echo* echo = nullptr;
};

TEST_F(TargetResolve, TypePathAndTagFindTheirObject) {
    Component* c = nullptr;
    EXPECT_EQ(Base("Probe", &c), &first->object());  // the disabled one and the inactive one are passed over
    EXPECT_EQ(c, first);
    EXPECT_EQ(Base("/Hidden")->name(), "Hidden");  // a path finds inactive objects too
    EXPECT_EQ(Base("/Player/Arm", &c), &second->object());
    // c still held first from the earlier call, so this shows that a target without a component
    // clears the output instead of leaving the old pointer in it.
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(Base("/Player/Arm:Echo", &c), &echo->object());
    EXPECT_EQ(c, echo);
    EXPECT_EQ(Base("tag:Player"), &first->object());
    // The base picks the object that has an Echo, and the part after the colon then picks the
    // Probe on that same object, which is second.
    EXPECT_EQ(Base("Echo:Probe", &c), &second->object());
    EXPECT_EQ(c, second);

    // With first disabled, the search by type moves on to the next live Probe, the one on Arm.
    first->SetEnabled(false);
    EXPECT_EQ(Base("Probe"), &second->object());
}

TEST_F(TargetResolve, FieldsFollowReferencesAndListIndices) {
    FieldSlot slot;
    ASSERT_TRUE(Field("Echo.probe.count", slot));
    // The owner is the component that holds the last field, not the Echo where the path began.
    EXPECT_EQ(slot.owner, first);
    EXPECT_EQ(slot.field->name, "count");

    ASSERT_TRUE(Field("Echo.numbers.2", slot));
    EXPECT_EQ(slot.owner, echo);
    // For a list element the slot names the list field's owner plus the index.
    EXPECT_EQ(slot.index, 2);

    // an object reference reaches the one component that has the field
    ASSERT_TRUE(Field("Echo.items.0.speed", slot));
    EXPECT_EQ(slot.owner, first);

    // an object target: the field belongs to the one component that has it
    ASSERT_TRUE(Field("/Player/Arm.seenInUpdate", slot));
    EXPECT_EQ(slot.owner, echo);
}

TEST_F(TargetResolve, SaysWhyNothingIsFound) {
    struct Case {
        const char* text;
        Syntax syntax;
        const char* reason;
    };
    // Messages name the place where the lookup stopped, such as Echo.items.1 on /Player/Arm. Both
    // components on Arm have a field called enabled, so that row is refused as ambiguous rather
    // than settled by picking the first.
    const Case cases[] = {
        {"Nothing", Syntax::Target, "no component type 'Nothing' is registered"},
        {"/Player/Leg", Syntax::Target, "no object /Player/Leg"},
        {"tag:Enemy", Syntax::Target, "no active object tagged 'Enemy'"},
        {"/Player:Echo", Syntax::Target, "object /Player has no Echo"},
        {"Probe.nothing", Syntax::Field, "Probe on /Player has no field 'nothing'"},
        {"/Player/Arm.enabled", Syntax::Field, "several components of object /Player/Arm have field 'enabled'"},
        {"/Player.seenInUpdate", Syntax::Field, "no component of object /Player has field 'seenInUpdate'"},
        {"Echo.items.1.count", Syntax::Field, "Echo.items.1 on /Player/Arm is empty"},
        {"Echo.items.speed", Syntax::Field, "is a list; name an element"},
        {"Echo.seenInUpdate.count", Syntax::Field, "not a reference"},
        {"Echo.seenInUpdate.0", Syntax::Field, "not a list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        bool found = Resolve(c.text, c.syntax, [&](const Target& t) {
            FieldSlot slot;
            // Both kinds of lookup are reduced to found or not found, so one table can cover them.
            return c.syntax == Syntax::Target ? t.ResolveBase(world, nullptr, &why) != nullptr
                                              : t.ResolveField(world, slot, &why);
        });
        EXPECT_FALSE(found);
        EXPECT_TRUE(Contains(why, c.reason)) << why;
    }
}

TEST_F(TargetResolve, ObjectsAndOperations) {
    std::string why;
    // A trace item's object is found by following its steps: a component reference leads to the
    // object that holds the component, and an object reference leads to that object itself.
    EXPECT_EQ(
        Resolve("Echo.probe:position", Syntax::TraceItem, [&](const Target& t) { return t.ResolveObject(world); }),
        &first->object());
    EXPECT_EQ(
        Resolve("Echo.items.0:active", Syntax::TraceItem, [&](const Target& t) { return t.ResolveObject(world); }),
        &first->object());

    const MethodInfo* method = nullptr;
    // the arm has a Probe and an Echo; only the Echo has Vanish
    EXPECT_EQ(Resolve("/Player/Arm", Syntax::Target,
                      [&](const Target& t) { return t.ResolveMethod(world, "Vanish", &method, &why); }),
              echo);
    EXPECT_EQ(method->name, "Vanish");
    EXPECT_EQ(Resolve("/Player/Arm", Syntax::Target,
                      [&](const Target& t) { return t.ResolveMethod(world, "Jump", &method, &why); }),
              nullptr);
    EXPECT_TRUE(Contains(why, "no component of object /Player/Arm has operation 'Jump'")) << why;
    // A type target names one component, so the message speaks of Probe, not of the object's
    // components as for the path above.
    EXPECT_EQ(Resolve("Probe", Syntax::Target,
                      [&](const Target& t) { return t.ResolveMethod(world, "Vanish", &method, &why); }),
              nullptr);
    EXPECT_TRUE(Contains(why, "Probe has no operation 'Vanish'")) << why;
}

TEST_F(TargetResolve, ADestroyedTargetIsGone) {
    std::string error;
    // Parsed once and resolved three times: the target must look the object up afresh on each
    // call, since a remembered pointer would outlive the object.
    auto t = Target::Parse("/Player/Arm:Echo", Syntax::Target, error);
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->ResolveBase(world));
    world.Destroy(echo->object());
    EXPECT_FALSE(t->ResolveBase(world));  // at once, before the destroy is carried out
    world.FlushDestroys();
    EXPECT_FALSE(t->ResolveBase(world));
}

}  // namespace
}  // namespace kw::apptest
