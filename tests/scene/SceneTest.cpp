// Scene files, templates and scene management, on small content folders written per test.
#include <gtest/gtest.h>

#include "engine/core/Reflect.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"
#include "engine/scene/SceneManager.h"
#include "tests/support/TempContent.h"

namespace kw {
namespace {

enum class Axis { X, Y, Z };
// The names stand in the order of the enumerators. Scene files may give either form: "Z" or the
// number 1, which is Y.
KW_ENUM_NAMES(Axis, "X", "Y", "Z")

std::vector<std::string> gLog;
// The fixture's SetUp does not empty this list, so a test that reads it clears it first.
std::vector<std::string> gNotesOpened;  // every file a Note was loaded from

// A small asset kind: the loader records what it was asked to open.
struct Note {
    static constexpr const char* kAssetName = "note";
    // Returns null with the error filled in when an ordinary file does not exist. Built-in names
    // have no file to look for and succeed at once, so any limit on which of them are allowed has
    // to be applied before this call.
    static std::shared_ptr<const Note> LoadAsset(const std::string& file, std::string& error) {
        // Recorded before the check for existence, so the list also holds files that then fail to
        // open.
        gNotesOpened.push_back(file);
        if (!file.starts_with("builtin:") && !std::filesystem::exists(file)) {
            error = "cannot open " + file;
            return nullptr;
        }
        return std::make_shared<const Note>();
    }
};

// A component with one field of each kind a scene file can set, plus methods for events to call.
// The tests read the fields after loading, and read the order of waking and destroying from gLog.
class Gadget : public Behaviour {
public:
    KW_COMPONENT(Gadget, Behaviour)
    float speed = 1;
    int count = 0;
    std::string label;
    Axis axis = Axis::X;
    vec3 offset{0};
    Color tint;
    // The three references are all written as "#id", optionally with a path of child names. The
    // field's type decides what is stored: the object itself, its Transform, or the Gadget on it.
    Ref<Object> other;
    Ref<Transform> handle;
    Ref<Gadget> partner;
    std::vector<Ref<Gadget>> group;
    std::vector<vec3> stops;
    Template spawn;
    Event<bool> changed;
    // In a component's entry the key "type" already names the component.
    Axis type = Axis::X;  // a field whose name only a "fields" object can reach
    Asset<Note> note;
    // Not listed in Reflect, so no scene file sets it. It changes only when Flag is called.
    bool lastFlag = false;

    // Logs the object's name, so copies of one template give equal entries.
    void Awake() override { gLog.push_back("Awake " + object().name()); }
    void OnDestroy() override { gLog.push_back("OnDestroy " + object().name()); }
    void Flag(bool v) { lastFlag = v; }
    // Takes no argument, yet it may be bound to an Event<bool>; the event's value is then dropped.
    void Bump() { ++count; }

    // Ties each key used in scene files to its member. A field missing here is reported as an
    // unknown field when a file names it, and only methods listed here are offered to events.
    static void Reflect(TypeBuilder<Gadget>& t) {
        t.Field("speed", &Gadget::speed)
            .Field("count", &Gadget::count)
            .Field("label", &Gadget::label)
            .Field("axis", &Gadget::axis)
            .Field("offset", &Gadget::offset)
            .Field("tint", &Gadget::tint)
            .Field("other", &Gadget::other)
            .Field("handle", &Gadget::handle)
            .Field("partner", &Gadget::partner)
            .Field("group", &Gadget::group)
            .Field("stops", &Gadget::stops)
            .Field("spawn", &Gadget::spawn)
            .Field("changed", &Gadget::changed)
            .Field("type", &Gadget::type)
            .Field("note", &Gadget::note)
            .Method("Flag", &Gadget::Flag)
            .Method("Bump", &Gadget::Bump);
    }
};

// Has a Bump method like Gadget's. An object that carries both makes the plain method name "Bump"
// ambiguous, which one of the error cases needs.
class SceneMarker : public Behaviour {
public:
    KW_COMPONENT(SceneMarker, Behaviour)
    void Bump() {}
    static void Reflect(TypeBuilder<SceneMarker>& t) { t.Method("Bump", &SceneMarker::Bump); }
};

// A leaf it cannot swing without (required) and a stop it can do without.
class Hinge : public Behaviour {
public:
    KW_COMPONENT(Hinge, Behaviour)
    Ref<Transform> leaf;
    Ref<Object> stop;
    // Only the check of a build reports an unset leaf. Loading a scene accepts it, and an unset
    // stop is reported by neither.
    static void Reflect(TypeBuilder<Hinge>& t) { t.RequiredField("leaf", &Hinge::leaf).Field("stop", &Hinge::stop); }
};

// A numbered marker: keyway --check warns about each one whose number an earlier one placed by
// the same file has, naming that one. Each check records how many components it was given.
class Tally : public Behaviour {
public:
    KW_COMPONENT(Tally, Behaviour)
    int number = 0;
    // Shared by all Tally objects and kept from test to test, so it must be cleared before a check
    // whose counts matter.
    static inline std::vector<size_t> checks;

    // Static because it judges all the components of one file together, not a single Tally. The
    // list holds components of every type, in the order the file places them.
    static void CheckPlaced(const PlacedComponents& placed, const PlacedWarning& warn) {
        // Counted before the other types are sorted out, so a Gadget beside a Tally counts too.
        checks.push_back(placed.size());
        std::vector<const Tally*> seen;
        for (const Component* c : placed) {
            // Null for a component of another type, which is then skipped.
            auto* tally = dynamic_cast<const Tally*>(c);
            if (!tally) continue;
            for (const Tally* earlier : seen)
                if (earlier->number == tally->number) {
                    // The warning is laid on the later component and names the earlier one, so the
                    // first holder of a number is never warned about itself.
                    warn(*tally,
                         "number " + std::to_string(tally->number) + " is also on " + earlier->object().DisplayName());
                    // Gives at most one warning per component. With three equal numbers, the
                    // second and the third both name the first, because the search starts from the
                    // front.
                    break;
                }
            // Added only after the search, so a component is not compared with itself. Duplicates
            // are added as well.
            seen.push_back(tally);
        }
    }
    static void Reflect(TypeBuilder<Tally>& t) {
        // Hands the function to the type's description; this is how the check of a build finds it.
        t.Field("number", &Tally::number).PlacedWarnings(&Tally::CheckPlaced);
    }
};

// Wraps a list of objects, separated by commas and without outer brackets, into a complete scene
// or template file.
std::string Scene(const std::string& objects) {
    return R"({"format": "keyway-scene/1", "objects": [)" + objects + "]}";
}

class SceneFiles : public ::testing::Test {
protected:
    // The component types are registered before any file is loaded, since a scene names them by
    // text and an unregistered name is an error. The files written here are a starting set;
    // several tests replace some of them.
    void SetUp() override {
        Registry::Get().Of<Gadget>();
        Registry::Get().Of<SceneMarker>();
        Registry::Get().Of<Hinge>();
        Registry::Get().Of<Tally>();
        gLog.clear();
        // Both references start at the template's own id "root". In a scene they must lead into
        // the copy they came with, and the label shows which values came from the template.
        files.Write("templates/lever.json", Scene(R"(
            {"id": "root", "name": "Lever", "tag": "Untagged", "components": [
                {"type": "Gadget", "speed": 2, "label": "template", "handle": "#root/Arm/Tip", "partner": "#root"}],
             "children": [{"name": "Arm", "children": [{"name": "Tip", "position": [0, 1, 0]}]}]})"));
        // The order gives the build indices: a.json is 0 and b.json is 1.
        files.Write("builds/main.json", R"({"scenes": ["scenes/a.json", "scenes/b.json"]})");
        files.Write("scenes/a.json", Scene(R"({"id": "a", "name": "A", "components": [{"type": "Gadget"}]})"));
        files.Write("scenes/b.json", Scene(R"({"id": "b", "name": "B", "components": [{"type": "Gadget"}]})"));
    }
    Object& Root(const std::string& name) {
        Object* o = world.FindPath("/" + name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // Writes the whole file text, replacing that of an earlier call, and loads it under build
    // index 7. No build here has that index, so a test can tell whether this load took effect.
    bool Load(const std::string& text, ContentErrors* errors = nullptr) {
        files.Write("scenes/test.json", text);
        return scenes.LoadScenePath("scenes/test.json", 7, errors);
    }

    // The order of these four matters. The content takes its root from the folder, and the manager
    // refers to both world and content, so each is built after what it needs and destroyed before
    // it.
    test::TempContent files;
    World world;
    Content content{files.root()};
    SceneManager scenes{world, content};
};

TEST_F(SceneFiles, FieldsOfEveryKindAndReferencesResolve) {
    // G refers to H, which comes later in the file, so references can be settled only once all
    // objects exist. H's Gadget gives its axis as a number, and sets its own field "type" through
    // "fields" beside the "type" that names the component.
    ASSERT_TRUE(Load(Scene(R"(
        {"id": "g", "name": "G", "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2],
         "components": [{"type": "Gadget", "speed": 0.5, "count": 3, "label": "hi", "axis": "Z",
                         "offset": [1, 0, 0], "tint": [1, 0, 0, 0.5], "other": "#h", "handle": "#h/Child",
                         "partner": "#h", "group": ["#g", "#h"], "stops": [[0, 0, 0], [0, 1, 0]],
                         "spawn": "templates/lever.json",
                         "changed": [{"target": "#h", "method": "Flag"}, {"target": "#h", "method": "Bump"}]}]},
        {"id": "h", "name": "H", "components": [{"type": "Gadget", "axis": 1, "fields": {"type": "Z", "count": 4}}],
         "children": [{"name": "Child"}]})")));
    Gadget& g = *Root("G").GetComponent<Gadget>();
    Gadget& h = *Root("H").GetComponent<Gadget>();
    EXPECT_FLOAT_EQ(g.speed, 0.5f);
    EXPECT_EQ(g.count, 3);
    EXPECT_EQ(g.label, "hi");
    EXPECT_EQ(g.axis, Axis::Z);
    EXPECT_EQ(h.axis, Axis::Y);
    EXPECT_EQ(h.type, Axis::Z) << "a field called \"type\" is set through \"fields\"";
    EXPECT_EQ(h.count, 4);
    EXPECT_EQ(g.tint, (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(g.other.Get(), &h.object());
    // The path after the id is followed from object to child, and the Transform at its end is
    // stored.
    EXPECT_EQ(g.handle.Get(), h.transform().Find("Child"));
    EXPECT_EQ(g.partner.Get(), &h);
    ASSERT_EQ(g.group.size(), 2u);
    EXPECT_EQ(g.group[0].Get(), &g);
    EXPECT_EQ(g.stops[1], vec3(0, 1, 0));
    EXPECT_EQ(g.spawn.path(), "templates/lever.json");
    // A turn of 90 degrees about y takes the forward direction to +x. The sine and cosine are
    // inexact, hence the tolerance.
    EXPECT_NEAR(g.transform().forward().x, 1.0f, 1e-5f);
    EXPECT_EQ(g.transform().localScale(), vec3(2));

    g.changed.Invoke(true);  // no fixed argument: the event's value is passed on
    EXPECT_TRUE(h.lastFlag);
    // The file set 4 and the event's second entry added one, so both entries were called, in
    // addition to the value from "fields".
    EXPECT_EQ(h.count, 5);
    // The index that Load passes on.
    EXPECT_EQ(scenes.activeBuildIndex(), 7);
}

TEST_F(SceneFiles, TemplatePlacementOverridesRootAndKeepsItsOwnReferences) {
    // The placement lists a Gadget, which the template's root already has, and a SceneMarker,
    // which it lacks. The first must change the existing component, the second must be added, and
    // the extra child must join the template's own.
    ASSERT_TRUE(Load(Scene(R"(
        {"id": "l1", "template": "templates/lever.json", "position": [5, 0, 0],
         "components": [{"type": "Gadget", "speed": 9}, {"type": "SceneMarker"}],
         "children": [{"name": "Extra"}]},
        {"id": "user", "name": "User", "components": [{"type": "Gadget", "handle": "#l1/Arm/Tip", "partner": "#l1"}]})")));
    Object& lever = Root("l1");  // the placement's id names the copy
    auto* g = lever.GetComponent<Gadget>();
    ASSERT_NE(g, nullptr);
    // Collects all the Gadgets, because GetComponent gives just one and would not reveal a second.
    std::vector<Gadget*> all;
    lever.GetComponents(all);
    EXPECT_EQ(all.size(), 1u) << "an override of an existing type adds no component";
    EXPECT_NE(lever.GetComponent<SceneMarker>(), nullptr);
    EXPECT_FLOAT_EQ(g->speed, 9);
    EXPECT_EQ(g->label, "template") << "fields not overridden keep the template's values";
    // The template wrote "#root", an id the scene itself does not have, so this works only if ids
    // are looked up within the copy.
    EXPECT_EQ(g->partner.Get(), g) << "template references resolve inside the copy";
    EXPECT_EQ(g->handle.Get(), lever.transform().Find("Arm/Tip"));
    EXPECT_NE(lever.transform().Find("Extra"), nullptr);
    EXPECT_EQ(lever.transform().position(), vec3(5, 0, 0));
    Gadget& user = *Root("User").GetComponent<Gadget>();
    // Seen from outside, the placement's id stands for the root of the copy, and the path goes on
    // into children that exist only in the template.
    EXPECT_EQ(user.handle.Get(), lever.transform().Find("Arm/Tip"));
    EXPECT_EQ(user.partner.Get(), g);
}

TEST_F(SceneFiles, InstantiatedCopiesAreIndependentAndWake) {
    ASSERT_TRUE(Load(
        Scene(R"({"id": "s", "name": "S", "components": [{"type": "Gadget", "spawn": "templates/lever.json"}]})")));
    Gadget& s = *Root("S").GetComponent<Gadget>();
    // Loading the scene has already logged S waking; only the copies should remain.
    gLog.clear();
    Object* a = world.Instantiate(s.spawn, vec3(1, 0, 0), Euler(0, 90, 0));
    // The second form places the copy under a parent instead of giving a position and rotation.
    Object* b = world.Instantiate(s.spawn, &s.transform());
    ASSERT_TRUE(a && b);
    // Read straight after the calls, with no frame in between, so both copies must have woken
    // inside Instantiate.
    EXPECT_EQ(gLog, (std::vector<std::string>{"Awake Lever", "Awake Lever"}));
    // Each copy's partner must be its own Gadget. A reference shared through the template would
    // make the two copies point to one object.
    EXPECT_EQ(a->GetComponent<Gadget>()->partner.Get(), a->GetComponent<Gadget>());
    EXPECT_EQ(b->GetComponent<Gadget>()->partner.Get(), b->GetComponent<Gadget>());
    EXPECT_EQ(a->transform().position(), vec3(1, 0, 0));
    EXPECT_EQ(b->transform().parent(), &s.transform());
    world.Destroy(*a);
    // Finishes the removal now, so that the next check runs with the first copy gone.
    world.FlushDestroys();
    EXPECT_FALSE(b->GetComponent<Gadget>()->partner.Get() == nullptr);
}

// One broken scene file and the first error it must give.
struct BadScene {
    const char* name;
    // The whole file, not just a list of objects, so that faults at the top level and broken JSON
    // can be written too.
    const char* text;
    // Empty when the error belongs to the file rather than to one object. An object without a name
    // is called by its id.
    const char* object;   // expected object path in the error
    // Gives the place within the object, such as components[0].count; empty when the text could
    // not be parsed.
    const char* key;      // expected key in the error
    const char* message;  // a piece of the expected message
};

// A scene whose one value nests 300 lists deep (defined before the cases that point into it).
const std::string kDeepScene =
    R"({"objects": [{"name": "X", "tag": )" + std::string(300, '[') + std::string(300, ']') + "}]}";

class SceneErrors : public SceneFiles, public ::testing::WithParamInterface<BadScene> {};

// Runs once for each case below. A good scene is started first, so that there is something the
// failed load could damage.
TEST_P(SceneErrors, NameFileObjectAndKeyAndLeaveTheRunningSceneAlone) {
    ContentErrors buildErrors;
    ASSERT_TRUE(scenes.UseBuild("main", buildErrors));
    // Loads scenes/a.json, whose object A must still be found at the end.
    ASSERT_TRUE(scenes.LoadScene(0));
    const BadScene& c = GetParam();
    ContentErrors errors;
    EXPECT_FALSE(Load(c.text, &errors));
    ASSERT_FALSE(errors.empty());
    // Only the first error is compared; a case may give further ones.
    const ContentError& e = errors.front();
    // The path is reported relative to the content folder.
    EXPECT_EQ(e.file, "scenes/test.json");
    EXPECT_EQ(e.object, c.object);
    EXPECT_EQ(e.key, c.key);
    EXPECT_NE(e.message.find(c.message), std::string::npos) << e.ToString();
    EXPECT_NE(world.FindPath("/A"), nullptr) << "the old scene must keep running";
    // Still the index of the running scene, not the 7 that the failed Load passed.
    EXPECT_EQ(scenes.activeBuildIndex(), 0);
    EXPECT_EQ(world.scenes().size(), 2u) << "nothing of the broken scene is left";
}

// The large numbers are chosen to look valid if cut to 32 bits: 4294967298 would become 2,
// 4294967297 would become 1 (the axis Y) and 4294967296 would become layer 0. The value
// -2147483649 is one below the smallest int. 1e300 fits a double but not a float, so it is an
// error of the field, with object and key. 1e309 does not even fit a double, so parsing itself
// fails and neither is known. The deep scene's 300 lists likewise exceed the 256 levels the parser
// accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SceneErrors,
    ::testing::Values(
        BadScene{"MalformedJson", R"({"objects": [)", "", "", "malformed JSON"},
        BadScene{"IntegerBeyondItsType",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "count": 4294967298}]}]})", "/X",
                 "components[0].count", "4294967298 is out of range (-2147483648 to 2147483647)"},
        BadScene{"NegativeIntegerBeyondItsType",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "count": -2147483649}]}]})", "/X",
                 "components[0].count", "-2147483649 is out of range"},
        BadScene{"FloatBeyondAFloat",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "speed": 1e300}]}]})", "/X",
                 "components[0].speed", "is out of range for a float"},
        BadScene{"VectorBeyondAFloat",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "offset": [0, -1e300, 0]}]}]})", "/X",
                 "components[0].offset", "has a number out of range for a float"},
        BadScene{"PositionBeyondAFloat", R"({"objects": [{"name": "X", "position": [1e300, 0, 0]}]})", "/X", "position",
                 "has a number out of range for a float"},
        BadScene{"ColourAboveOne",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "tint": [2147483648, 0, 0, 1]}]}]})",
                 "/X", "components[0].tint", "colour components are 0 to 1"},
        BadScene{"ColourBelowZero",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "tint": [0.5, -0.1, 0, 1]}]}]})", "/X",
                 "components[0].tint", "colour components are 0 to 1"},
        BadScene{"EnumerationBeyondAnInt",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "axis": 4294967297}]}]})", "/X",
                 "components[0].axis", "one of the enumeration's values"},
        BadScene{"LayerBeyondAnInt", R"({"objects": [{"name": "X", "layer": 4294967296}]})", "/X", "layer",
                 "expected a layer name or a number 0 to 31"},
        BadScene{"NumberOverflow", R"({"objects": [{"name": "X", "position": [1e309, 0, 0]}]})", "", "",
                 "malformed JSON: number overflow parsing '1e309'"},
        BadScene{"NestedTooDeep", kDeepScene.c_str(), "", "", "malformed JSON: nested deeper than 256 levels"},
        BadScene{"UnknownTopKey", R"({"objects": [], "extra": 1})", "", "extra", "unknown key"},
        BadScene{"WrongFormat", R"({"format": "other/2", "objects": []})", "", "format", "keyway-scene/1"},
        BadScene{"UnknownObjectKey", R"({"objects": [{"name": "X", "colour": 1}]})", "/X", "colour", "unknown key"},
        BadScene{"UnknownType", R"({"objects": [{"name": "X", "components": [{"type": "Nope"}]}]})", "/X",
                 "components[0].type", "unknown component type 'Nope'"},
        BadScene{
            "UnknownField",
            R"({"objects": [{"name": "X", "children": [{"name": "Y", "components": [{"type": "Gadget", "sped": 1}]}]}]})",
            "/X/Y", "components[0].sped", "no field 'sped'"},
        BadScene{"WrongValueType",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "speed": "fast"}]}]})", "/X",
                 "components[0].speed", "expected a number, got a string"},
        BadScene{"WrongEnum", R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "axis": "W"}]}]})", "/X",
                 "components[0].axis", "'W' is not one of X, Y, Z"},
        BadScene{"UnresolvedReference",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "other": "#ghost"}]}]})", "/X",
                 "components[0].other", "no object with id 'ghost'"},
        BadScene{"MissingDescendant",
                 R"({"objects": [{"id": "x", "components": [{"type": "Gadget", "handle": "#x/Nope"}]}]})", "/x",
                 "components[0].handle", "no descendant 'Nope'"},
        BadScene{"ReferenceWithoutComponent",
                 R"({"objects": [{"id": "x"}, {"id": "y", "components": [{"type": "Gadget", "partner": "#x"}]}]})",
                 "/y", "components[0].partner", "has no Gadget"},
        BadScene{"MissingTemplate", R"({"objects": [{"id": "x", "template": "templates/none.json"}]})", "/x",
                 "template", "cannot open"},
        BadScene{"PathOutsideContent",
                 R"({"objects": [{"id": "x", "components": [{"type": "Gadget", "spawn": "../secret.json"}]}]})", "/x",
                 "components[0].spawn", "may not leave the content folder"},
        BadScene{"DuplicateId", R"({"objects": [{"id": "x"}, {"id": "x"}]})", "/x", "id", "used twice"},
        BadScene{"AmbiguousEventMethod",
                 R"({"objects": [{"id": "x", "components": [{"type": "Gadget"}, {"type": "SceneMarker"}]},
                 {"id": "y", "components": [{"type": "Gadget", "changed": [{"target": "#x", "method": "Bump"}]}]}]})",
                 "/y", "components[0].changed", "name the one meant"},
        BadScene{"FieldsNotAnObject",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "fields": 3}]}]})", "/X",
                 "components[0].fields", "expected an object of field values"},
        BadScene{"UnknownFieldInFields",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "fields": {"kind": 1}}]}]})", "/X",
                 "components[0].fields.kind", "no field 'kind'"},
        BadScene{"BadVector", R"({"objects": [{"name": "X", "position": [1, 2]}]})", "/X", "position", "3 numbers"},
        BadScene{
            "BuiltinNameLeavingTheContentFolder",
            R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "note": "builtin:d/../../../etc/passwd"}]}]})",
            "/X", "components[0].note", "'builtin:d/../../../etc/passwd' is not a built-in asset (there are cube,"},
        BadScene{"AssetPathOutsideContent",
                 R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "note": "../../etc/passwd"}]}]})",
                 "/X", "components[0].note", "may not leave the content folder"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SceneFiles, BuiltinAssetNamesAreAFixedListAndNothingElseIsOpened) {
    gNotesOpened.clear();
    ContentErrors errors;
    // The name begins like a built-in one but leads out of the folder. The loader accepts any name
    // with that beginning, so the refusal must come before the loader is called.
    EXPECT_FALSE(
        Load(R"({"objects": [{"name": "X", "components": [{"type": "Gadget", "note": "builtin:../../etc/passwd"}]}]})",
             &errors));
    EXPECT_TRUE(gNotesOpened.empty()) << "a built-in name that is not on the list is never opened";
    EXPECT_TRUE(Load(R"({"objects": [{"name": "Y", "components": [{"type": "Gadget", "note": "builtin:cube"}]}]})"));
    // The loader receives the name unchanged, not joined to the content folder, and is called
    // once.
    EXPECT_EQ(gNotesOpened, std::vector<std::string>{"builtin:cube"}) << "a listed name goes to the asset's loader";
}

TEST_F(SceneFiles, LoadingEndsTheOldSceneFirstAndKeepsKeptObjects) {
    ContentErrors errors;
    ASSERT_TRUE(scenes.UseBuild("main", errors));
    ASSERT_TRUE(scenes.LoadScene(0));
    // Created in code after the first scene was loaded, so without KeepAcrossLoads it would not be
    // expected to outlive that scene.
    Object& keeper = world.CreateObject("Keeper");
    keeper.AddComponent<Gadget>();
    world.KeepAcrossLoads(keeper);
    // Added after the parent was marked as kept. A new child must join the parent's scene, or the
    // next load would take it away.
    Object& child = world.CreateObject("Screen", &keeper.transform());
    // Drops the entries for A and the keeper waking, leaving just what the switch causes.
    gLog.clear();
    ASSERT_TRUE(scenes.LoadScene(1));
    // A ends before B wakes, so the two scenes never run side by side. The keeper has a Gadget
    // too, and the absence of its name shows that it was neither destroyed nor woken again.
    EXPECT_EQ(gLog, (std::vector<std::string>{"OnDestroy A", "Awake B"}));
    EXPECT_EQ(scenes.activeBuildIndex(), 1);
    EXPECT_NE(world.FindPath("/Keeper/Screen"), nullptr);
    EXPECT_EQ(child.scene(), World::kKeptScene);
    EXPECT_EQ(world.FindPath("/A"), nullptr);
    // The build has two scenes, so index 5 is refused.
    EXPECT_FALSE(scenes.LoadScene(5));
}

TEST_F(SceneFiles, BackgroundLoadSwitchesInAtTheEndOfTheFrame) {
    ContentErrors errors;
    ASSERT_TRUE(scenes.UseBuild("main", errors));
    ASSERT_TRUE(scenes.LoadScene(0));
    // The returned handle is asked again after the load has finished, so it has to follow the
    // load's state instead of keeping a copy from the start.
    SceneLoad load = scenes.LoadSceneAsync(1);
    EXPECT_FALSE(load.isDone());
    // The old scene goes on running until FinishLoads.
    EXPECT_NE(world.FindPath("/A"), nullptr);
    // Stands in for the end of a frame, the point where a requested scene takes over.
    scenes.FinishLoads();
    EXPECT_TRUE(load.isDone());
    EXPECT_FALSE(load.failed());
    EXPECT_EQ(scenes.activeBuildIndex(), 1);
    // An index outside the build is not refused at the call itself; the handle tells of it after
    // FinishLoads.
    SceneLoad bad = scenes.LoadSceneAsync(9);
    scenes.FinishLoads();
    EXPECT_TRUE(bad.isDone());
    // A failed load is also done, so code that waits for isDone must ask failed() before it relies
    // on the new scene.
    EXPECT_TRUE(bad.failed());
    EXPECT_EQ(scenes.activeBuildIndex(), 1);
}

TEST_F(SceneFiles, CheckReportsEveryErrorOfABuild) {
    // The files from SetUp give no errors, so those found below come from the rewritten files.
    EXPECT_TRUE(CheckBuild(content, "main").empty());
    // Two mistakes in one component: a text for a number and an unknown key. Both must be
    // reported, so the check may not stop at the first.
    files.Write("scenes/b.json",
                Scene(R"({"name": "B", "components": [{"type": "Gadget", "speed": "x", "sped": 1}]})"));
    // No scene places this template. It is reached only through the spawn field of the Gadget in
    // scenes/a.json, which the check has to follow.
    files.Write("templates/broken.json",
                Scene(R"({"id": "t", "components": [{"type": "Gadget", "other": "#nobody"}]})"));
    files.Write("scenes/a.json",
                Scene(R"({"name": "A", "components": [{"type": "Gadget", "spawn": "templates/broken.json"}]})"));
    // A new Content, so that nothing the first check read from the old files can be used again.
    Content fresh(files.root());
    ContentErrors errors = CheckBuild(fresh, "main");
    std::string all = Describe(errors);
    EXPECT_NE(all.find("templates/broken.json: object /t: key 'components[0].other'"), std::string::npos) << all;
    EXPECT_NE(all.find("scenes/b.json: object /B: key 'components[0].sped'"), std::string::npos) << all;
    EXPECT_NE(all.find("scenes/b.json: object /B: key 'components[0].speed'"), std::string::npos) << all;
}

// One small content folder and the complete list of errors its check must give.
struct RequiredCase {
    const char* name;
    // Passed through Scene(), so it may hold several objects separated by commas.
    const char* sceneA;     // the objects of scenes/a.json
    const char* template_;  // templates/hinge.json's root object; "" for none
    // Compared as a whole, so order and number count as well; empty means that the check must
    // pass.
    std::vector<std::string> errors;
};

TEST_F(SceneFiles, CheckNamesEveryRequiredReferenceLeftUnset) {
    const std::string unsetInA =
        "scenes/a.json: object /A: key 'components[0].leaf': required reference to Transform is not set";
    const std::string unsetInTemplate =
        "templates/hinge.json: object /h: key 'components[0].leaf': required reference to Transform is not set";
    // An unset reference is charged to the file that lists the component. A template that leaves
    // it out is named once, however often it is placed, while a Hinge added by a placement is
    // charged to the scene. Writing null counts as leaving the reference out, and setting the
    // optional stop does not help.
    const RequiredCase cases[] = {
        {"set", R"({"id": "a", "name": "A", "components": [{"type": "Hinge", "leaf": "#a"}]})", "", {}},
        {"set to a child",
         R"({"id": "a", "name": "A", "components": [{"type": "Hinge", "leaf": "#a/L"}],
                              "children": [{"name": "L"}]})",
         "",
         {}},
        {"left out", R"({"id": "a", "name": "A", "components": [{"type": "Hinge", "stop": "#a"}]})", "", {unsetInA}},
        {"set to null", R"({"id": "a", "name": "A", "components": [{"type": "Hinge", "leaf": null}]})", "", {unsetInA}},
        {"on the second component",
         R"({"id": "a", "name": "A", "components": [{"type": "Gadget"}, {"type": "Hinge"}]})",
         "",
         {"scenes/a.json: object /A: key 'components[1].leaf': required reference to Transform is not set"}},
        {"on a child",
         R"({"id": "a", "name": "A", "children": [{"name": "C", "components": [{"type": "Hinge"}]}]})",
         "",
         {"scenes/a.json: object /A/C: key 'components[0].leaf': required reference to Transform is not set"}},
        {"set in the template",
         R"({"id": "a", "template": "templates/hinge.json"})",
         R"({"id": "h", "components": [{"type": "Hinge", "leaf": "#h"}]})",
         {}},
        {"left out by a template placed twice",
         R"({"id": "a", "template": "templates/hinge.json"}, {"id": "b", "template": "templates/hinge.json"})",
         R"({"id": "h", "components": [{"type": "Hinge"}]})",
         {unsetInTemplate}},
        {"added unset by a placement",
         R"({"id": "a", "name": "A", "template": "templates/lever.json", "components": [{"type": "Hinge"}]})",
         "",
         {unsetInA}},
    };
    for (const RequiredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own folder, so a hinge template written for one case cannot be found
        // by the next.
        test::TempContent folder;
        folder.Write("builds/main.json", R"({"scenes": ["scenes/a.json"]})");
        folder.Write("scenes/a.json", Scene(c.sceneA));
        folder.Write("templates/lever.json",
                     Scene(R"({"id": "root", "name": "Lever", "components": [{"type": "Gadget"}]})"));
        // Written only for the cases that give one; an empty text means that there is no such
        // template.
        if (*c.template_) folder.Write("templates/hinge.json", Scene(c.template_));
        Content fresh(folder.root());
        std::vector<std::string> found;
        for (const ContentError& e : CheckBuild(fresh, "main")) found.push_back(e.ToString());
        EXPECT_EQ(found, c.errors);
    }
}

TEST_F(SceneFiles, CheckWarnsAcrossTheComponentsEachFilePlaces) {
    test::TempContent folder;
    folder.Write("builds/main.json", R"({"scenes": ["scenes/a.json", "scenes/b.json", "scenes/c.json"]})");
    // Places five components: one on First, two on Second, one on Third and one through the
    // template. Three of the Tallies have the number 3, so the second and the third of them are
    // warned about. Number 4 stands alone.
    folder.Write("scenes/a.json", Scene(R"(
        {"name": "First", "components": [{"type": "Tally", "number": 3}]},
        {"name": "Second", "components": [{"type": "Gadget"}, {"type": "Tally", "number": 3}]},
        {"name": "Third", "components": [{"type": "Tally", "number": 4}]},
        {"name": "Placed", "template": "templates/t.json"})"));
    folder.Write("templates/t.json", Scene(R"({"id": "t", "components": [{"type": "Tally", "number": 3}]})"));
    // Has the number 3 as well, but it is placed by another file, so it is no duplicate.
    folder.Write("scenes/b.json", Scene(R"({"name": "Other", "components": [{"type": "Tally", "number": 3}]})"));
    // Places no Tally, so Tally's check is not run for it and it adds no entry to the counts.
    folder.Write("scenes/c.json", Scene(R"({"name": "None", "components": [{"type": "Gadget"}]})"));
    Content fresh(folder.root());
    Tally::checks.clear();
    ContentErrors warnings;
    // Warnings go to their own list; the returned errors stay empty, so duplicates alone do not
    // make a build fail.
    EXPECT_TRUE(CheckBuild(fresh, "main", &warnings).empty());
    std::vector<std::string> found;
    for (const ContentError& w : warnings) found.push_back(w.ToString());
    // Second's Tally comes after its Gadget, hence index 1. The template's copy is reported under
    // the template's file and object, although the clash arises in scenes/a.json.
    const std::vector<std::string> expected = {
        "scenes/a.json: object /Second: key 'components[1]': number 3 is also on object /First",
        "templates/t.json: object /t: key 'components[0]': number 3 is also on object /First",
    };
    EXPECT_EQ(found, expected);
    // Once for each file that places a Tally (a.json with its template's, b.json, the template
    // alone), with every component the file places.
    EXPECT_EQ(Tally::checks, (std::vector<size_t>{5, 1, 1}));
}

TEST_F(SceneFiles, ARequiredReferenceLeftUnsetStillLoads) {
    ContentErrors errors;
    // The same omission that the check of a build reports as an error must give neither a failure
    // nor an error here.
    EXPECT_TRUE(Load(Scene(R"({"name": "A", "components": [{"type": "Hinge"}]})"), &errors));
    EXPECT_TRUE(errors.empty()) << Describe(errors);
    EXPECT_NE(Root("A").GetComponent<Hinge>(), nullptr);
}

TEST_F(SceneFiles, ProjectNamesLayersAndTags) {
    // Written before the new Content below is made; the fixture's own content was created while
    // this file did not exist.
    files.Write("project.json",
                R"({"format": "keyway-project/1", "layers": {"8": "Player"}, "tags": ["Key", "hedef"]})");
    Content project(files.root());
    // Works on the fixture's world, but takes layer names and tags from the project's content.
    SceneManager withProject(world, project);
    files.Write("scenes/p.json", Scene(R"({"name": "P", "layer": "Player", "tag": "hedef"})"));
    ASSERT_TRUE(withProject.LoadScenePath("scenes/p.json"));
    // The file gives the layer by name, and the project's table turns "Player" into 8.
    EXPECT_EQ(world.FindPath("/P")->layer(), 8);
    // Two letters are swapped, so the tag is not among those the project lists and the load must
    // be refused.
    files.Write("scenes/q.json", Scene(R"({"name": "Q", "tag": "hedfe"})"));
    ContentErrors errors;
    // The index -1 is passed only to reach the third parameter, which receives the errors.
    EXPECT_FALSE(withProject.LoadScenePath("scenes/q.json", -1, &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0].key, "tag");
}

}  // namespace
}  // namespace kw
