// The type registry: entries, reading and writing fields, scene-wired events, and calls by name.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <sstream>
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

// Drives the type registry through two sample components: ReflectSample has a field of each kind
// tested, and ReflectDoor has the operations that events and calls by name reach. ReflectWorld
// puts both in a World with a TableReader, which resolves references from a fixed table and
// collects failures. Tests read JSON into a field through its FieldInfo, look at the member, or
// write it back and compare JSON. Event and call tests then compare the door's list of noted
// calls, so order and converted arguments both show.
enum class Gait { Walk, Run, Crawl };
// The names stand in the order of the values: index 1 and the name "Run" both read as Gait::Run.
KW_ENUM_NAMES(Gait, "Walk", "Run", "Crawl")

std::string Show(float v) {
    // A stream prints 2.0f as "2" and 1.5f as "1.5", which keeps the expected call texts short;
    // std::to_string would add trailing zeros.
    std::ostringstream s;
    s << v;
    return s.str();
}

// What events and calls by name reach; it notes every call it gets.
class ReflectDoor : public Behaviour {
public:
    KW_COMPONENT(ReflectDoor, Behaviour)
    std::vector<std::string> calls;
    void Open() { calls.push_back("Open"); }
    void SetLocked(bool v) { calls.push_back(std::string("SetLocked(") + (v ? "true" : "false") + ")"); }
    void SetSpeed(float v) { calls.push_back("SetSpeed(" + Show(v) + ")"); }
    void SetCount(int v) { calls.push_back("SetCount(" + std::to_string(v) + ")"); }
    void SetLabel(const std::string& v) { calls.push_back("SetLabel(" + v + ")"); }
    void MoveTo(vec3 v) { calls.push_back("MoveTo(" + Show(v.x) + "," + Show(v.y) + "," + Show(v.z) + ")"); }
    // Throws without noting a call, to show that a failing operation does not stop the ones wired
    // after it.
    void Break() { throw std::runtime_error("hinge snapped"); }
    // Wired events and FindMethod look operations up by these strings, so they must match the
    // names used in the JSON and in the call table.
    static void Reflect(TypeBuilder<ReflectDoor>& t) {
        t.Method("Open", &ReflectDoor::Open)
            .Method("SetLocked", &ReflectDoor::SetLocked)
            .Method("SetSpeed", &ReflectDoor::SetSpeed)
            .Method("SetCount", &ReflectDoor::SetCount)
            .Method("SetLabel", &ReflectDoor::SetLabel)
            .Method("MoveTo", &ReflectDoor::MoveTo)
            .Method("Break", &ReflectDoor::Break);
    }
};

// A plain record: stored as a JSON object of its own fields.
struct Motor {
    float targetVelocity = 0, force = 0;
    bool freeSpin = false;
    // The visitor gets each name with a reference to the member, so this one list serves both
    // reading and writing. A key that is not listed here is reported when a record is read.
    template <class V>
    void Fields(V& v) {
        v("targetVelocity", targetVelocity);
        v("force", force);
        v("freeSpin", freeSpin);
    }
};

class ReflectSample : public Behaviour {
public:
    KW_COMPONENT(ReflectSample, Behaviour)
    bool flag = false;
    int count = 0;
    float speed = 0;
    std::string label;
    vec2 size{0, 0};
    vec3 offset{0, 0, 0};
    Color tint;
    Gait gait = Gait::Walk;
    std::vector<float> weights;
    std::vector<Gait> gaits;
    Ref<Object> target;
    // Stored in JSON as a reference to the object; reading it looks for a ReflectDoor on that
    // object and fails if there is none.
    Ref<ReflectDoor> door;
    std::vector<Ref<Object>> stops;
    // Passes no value, so an operation that takes one can only be wired here with a fixed
    // argument.
    Event<> clicked;
    // Passes its bool to wired operations that have no fixed argument of their own.
    Event<bool> toggled;
    Motor motor;

    // The order counts: FieldKindsAndTypeNames compares the fields by position, after the
    // inherited "enabled". A field added here needs a row at the same place there.
    static void Reflect(TypeBuilder<ReflectSample>& t) {
        t.Field("flag", &ReflectSample::flag)
            .Field("count", &ReflectSample::count)
            .Field("speed", &ReflectSample::speed)
            .Field("label", &ReflectSample::label)
            .Field("size", &ReflectSample::size)
            .Field("offset", &ReflectSample::offset)
            .Field("tint", &ReflectSample::tint)
            .Field("gait", &ReflectSample::gait)
            .Field("weights", &ReflectSample::weights)
            .Field("gaits", &ReflectSample::gaits)
            .Field("target", &ReflectSample::target)
            .Field("door", &ReflectSample::door)
            .Field("stops", &ReflectSample::stops)
            .Field("clicked", &ReflectSample::clicked)
            .Field("toggled", &ReflectSample::toggled)
            .Field("motor", &ReflectSample::motor);
    }
};

// Resolves references from a fixed table and keeps every failure it is told about.
class TableReader : public FieldReader {
public:
    // Plain pointers that own nothing; they are good only while the World keeps the objects.
    std::map<std::string, Object*> objects;
    std::vector<std::string> failures;

    // Failures are collected instead of thrown, so that reading goes on and a test can count them.
    void Fail(std::string message) override { failures.push_back(std::move(message)); }
    // A miss is reported here and then returned as nullptr. The caller must not report it again,
    // since the bad-read tests expect exactly one failure.
    Object* ResolveObject(std::string_view reference) override {
        auto it = objects.find(std::string(reference));
        if (it != objects.end()) return it->second;
        Fail("nothing is called " + std::string(reference));
        return nullptr;
    }
    // No sample field holds a template or an asset, so a call to either loader shows up as a
    // failure.
    Template LoadTemplate(std::string_view path) override {
        Fail("no template " + std::string(path));
        return {};
    }
    std::shared_ptr<const void> LoadAsset(std::string_view path, std::type_index, const AssetLoad&) override {
        Fail("no asset " + std::string(path));
        return nullptr;
    }
};

struct ReflectWorld {
    // Declared before the World, so the capture is in place while the World is built and is still
    // there when it is torn down.
    LogCapture log;
    World world;
    // These pointers do not own anything. Once an object has been destroyed and flushed, its
    // pointer and its entries in the reader's table must not be used.
    Object* doorObject;
    ReflectDoor* door;
    Object* plain;
    ReflectSample* sample;
    TableReader reader;

    ReflectWorld() {
        doorObject = &world.CreateObject("Door");
        door = &doorObject->AddComponent<ReflectDoor>();
        plain = &world.CreateObject("Plain");
        sample = &world.CreateObject("Sample").AddComponent<ReflectSample>();
        // Each object has two keys: the tests' own JSON uses "#door", while references are written
        // as paths such as "/Door" and have to resolve when read back.
        reader.objects = {{"#door", doorObject}, {"#plain", plain}, {"/Door", doorObject}, {"/Plain", plain}};
    }
    // An unknown name throws, so a misspelled field in a case table fails its test with a message
    // instead of going through a null pointer.
    const FieldInfo& FieldOf(std::string_view name) const {
        const FieldInfo* f = sample->type().FindField(name);
        if (!f) throw std::runtime_error("no field " + std::string(name));
        return *f;
    }
    void Read(std::string_view field, const Json& value) { FieldOf(field).read(*sample, value, reader); }
    Json Write(std::string_view field) const { return FieldOf(field).write(*sample); }
};

// ---------------------------------------------------------------- entries

TEST(CoreReflect, OneEntryPerTypeFoundByNameAndByType) {
    const TypeInfo& info = Registry::Get().Of<ReflectSample>();
    // Asking twice must give the same address, because types are compared by their entry, as the
    // base check below does.
    EXPECT_EQ(&Registry::Get().Of<ReflectSample>(), &info);
    EXPECT_EQ(Registry::Get().Find("ReflectSample"), &info);
    EXPECT_EQ(Registry::Get().Find(typeid(ReflectSample)), &info);
    EXPECT_EQ(Registry::Get().Find("NoSuchType"), nullptr);
    EXPECT_EQ(info.name, "ReflectSample");
    EXPECT_EQ(info.base, &Registry::Get().Of<Behaviour>());
    EXPECT_TRUE(info.IsA(Registry::Get().Of<Component>()));
    EXPECT_FALSE(info.IsA(Registry::Get().Of<ReflectDoor>()));
    EXPECT_TRUE(info.isBehaviour);
    // Transform is a component without being a Behaviour, which shows that the flag tells the two
    // apart.
    EXPECT_FALSE(Registry::Get().Of<Transform>().isBehaviour);
    ASSERT_TRUE(info.create);
    // The cast proves that the factory makes the registered type and not merely some component;
    // the instance lives only to the end of this statement.
    EXPECT_NE(dynamic_cast<ReflectSample*>(info.create().get()), nullptr);
    ASSERT_FALSE(info.fields.empty());
    EXPECT_EQ(info.fields.front().name, "enabled") << "base fields first";
}

TEST(CoreReflect, FieldKindsAndTypeNames) {
    const TypeInfo& info = Registry::Get().Of<ReflectSample>();
    struct Expected {
        const char* name;
        FieldKind kind;
        const char* typeName;
    };
    const Expected expected[] = {
        {"enabled", FieldKind::Bool, "bool"},
        {"flag", FieldKind::Bool, "bool"},
        {"count", FieldKind::Int, "int"},
        {"speed", FieldKind::Float, "float"},
        {"label", FieldKind::String, "string"},
        {"size", FieldKind::Vector, "vec2"},
        {"offset", FieldKind::Vector, "vec3"},
        {"tint", FieldKind::Color, "colour"},
        {"gait", FieldKind::Enum, "enumeration"},
        {"weights", FieldKind::List, "list of float"},
        {"gaits", FieldKind::List, "list of enumeration"},
        {"target", FieldKind::Reference, "reference to object"},
        {"door", FieldKind::Reference, "reference to ReflectDoor"},
        {"stops", FieldKind::List, "list of reference to object"},
        {"clicked", FieldKind::Event, "event"},
        {"toggled", FieldKind::Event, "event"},
        {"motor", FieldKind::Record, "record"},
    };
    // Must stop the test on a mismatch, because the loop below indexes both lists up to the
    // expected size.
    ASSERT_EQ(info.fields.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].name);
        EXPECT_EQ(info.fields[i].name, expected[i].name);
        EXPECT_EQ(info.fields[i].kind, expected[i].kind);
        EXPECT_EQ(info.fields[i].typeName, expected[i].typeName);
    }
    EXPECT_EQ(info.FindField("missing"), nullptr);
}

// ---------------------------------------------------------------- reading fields

struct ReadCase {
    const char* name;
    const char* field;
    const char* json;
    // Gets the whole ReflectWorld and not just the sample, so that a reference case can compare
    // with the door or the plain object.
    std::function<void(const ReflectWorld&)> check;
};
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.field << " = " << c.json; }

class ReflectRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ReflectRead, StoresTheValue) {
    const ReadCase& c = GetParam();
    ReflectWorld w;
    w.Read(c.field, Json::parse(c.json));
    // The message after << is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(w.reader.failures.empty()) << w.reader.failures.front();
    c.check(w);
}

INSTANTIATE_TEST_SUITE_P(
    CoreReflect, ReflectRead,
    testing::Values(
        ReadCase{"Bool", "flag", "true", [](const ReflectWorld& w) { EXPECT_TRUE(w.sample->flag); }},
        ReadCase{"Int", "count", "-12", [](const ReflectWorld& w) { EXPECT_EQ(w.sample->count, -12); }},
        ReadCase{"FloatFromInteger", "speed", "2", [](const ReflectWorld& w) { EXPECT_EQ(w.sample->speed, 2.0f); }},
        ReadCase{"Float", "speed", "0.25", [](const ReflectWorld& w) { EXPECT_EQ(w.sample->speed, 0.25f); }},
        ReadCase{"String", "label", "\"exit\"", [](const ReflectWorld& w) { EXPECT_EQ(w.sample->label, "exit"); }},
        ReadCase{"Vec2", "size", "[1, 2]", [](const ReflectWorld& w) { EXPECT_EQ(w.sample->size, vec2(1, 2)); }},
        ReadCase{"Vec3", "offset", "[1, -2, 3.5]",
                 [](const ReflectWorld& w) { EXPECT_EQ(w.sample->offset, vec3(1, -2, 3.5f)); }},
        ReadCase{"Colour", "tint", "[0.5, 0.25, 0, 1]",
                 [](const ReflectWorld& w) {
                     // The extra parentheses keep the commas inside the braces from splitting the
                     // macro's arguments.
                     EXPECT_EQ(w.sample->tint, (Color{0.5f, 0.25f, 0, 1}));
                 }},
        ReadCase{"EnumByName", "gait", "\"Crawl\"",
                 [](const ReflectWorld& w) { EXPECT_EQ(w.sample->gait, Gait::Crawl); }},
        ReadCase{"EnumByIndex", "gait", "1", [](const ReflectWorld& w) { EXPECT_EQ(w.sample->gait, Gait::Run); }},
        ReadCase{"ListOfFloat", "weights", "[1, 2.5, -3]",
                 [](const ReflectWorld& w) {
                     EXPECT_EQ(w.sample->weights, (std::vector<float>{1, 2.5f, -3}));
                 }},
        ReadCase{"ListOfEnum", "gaits", "[\"Run\", \"Walk\"]",
                 [](const ReflectWorld& w) {
                     EXPECT_EQ(w.sample->gaits, (std::vector<Gait>{Gait::Run, Gait::Walk}));
                 }},
        ReadCase{"EmptyList", "weights", "[]", [](const ReflectWorld& w) { EXPECT_TRUE(w.sample->weights.empty()); }},
        ReadCase{"ObjectReference", "target", "\"#door\"",
                 [](const ReflectWorld& w) { EXPECT_EQ(w.sample->target.Get(), w.doorObject); }},
        ReadCase{"ComponentReference", "door", "\"#door\"",
                 [](const ReflectWorld& w) { EXPECT_EQ(w.sample->door.Get(), w.door); }},
        ReadCase{"NullReference", "target", "null", [](const ReflectWorld& w) { EXPECT_FALSE(w.sample->target); }},
        ReadCase{"ListOfReferences", "stops", "[\"#plain\", \"#door\"]",
                 [](const ReflectWorld& w) {
                     // Stops this check before the indexing below if an element is missing.
                     ASSERT_EQ(w.sample->stops.size(), 2u);
                     EXPECT_EQ(w.sample->stops[0].Get(), w.plain);
                     EXPECT_EQ(w.sample->stops[1].Get(), w.doorObject);
                     const FieldInfo& f = w.FieldOf("stops");
                     // follow gives the object behind one entry of a reference field; index 2 is
                     // past the two entries and gives null instead of failing.
                     EXPECT_EQ(f.follow(*w.sample, 1), w.doorObject);
                     EXPECT_EQ(f.follow(*w.sample, 2), nullptr);
                 }},
        ReadCase{"RecordSomeFields", "motor", R"({"targetVelocity": 2, "freeSpin": true})",
                 [](const ReflectWorld& w) {
                     EXPECT_EQ(w.sample->motor.targetVelocity, 2);
                     EXPECT_EQ(w.sample->motor.force, 0) << "a field left out keeps its value";
                     EXPECT_TRUE(w.sample->motor.freeSpin);
                 }},
        ReadCase{"PropertyThroughItsSetter", "enabled", "false",
                 [](const ReflectWorld& w) {
                     // Reading goes through the property's setter, so the component's active state
                     // has to change along with the flag.
                     EXPECT_FALSE(w.sample->enabled());
                     EXPECT_FALSE(w.sample->isActiveAndEnabled());
                 }}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

struct BadReadCase {
    const char* name;
    const char* field;
    const char* json;
    const char* failure;  // part of the reported failure
};
void PrintTo(const BadReadCase& c, std::ostream* os) { *os << c.field << " = " << c.json; }

class ReflectBadRead : public testing::TestWithParam<BadReadCase> {};

TEST_P(ReflectBadRead, IsReportedAndLeavesTheFieldAlone) {
    const BadReadCase& c = GetParam();
    ReflectWorld w;
    // These values differ from the defaults, so a failed read that reset its field would show as a
    // change. A motor case starts from the defaults.
    w.sample->flag = true;
    w.sample->count = 5;
    w.sample->speed = 1.5f;
    w.sample->label = "kept";
    w.sample->offset = {4, 5, 6};
    w.sample->gait = Gait::Run;
    w.sample->target = w.plain;
    w.sample->door = w.door;
    // Comparing the written JSON before and after lets one check serve every kind of field.
    Json before = w.Write(c.field);
    w.Read(c.field, Json::parse(c.json));
    // Exactly one: a fault must not be reported both where it is found and again by the code
    // around it.
    ASSERT_EQ(w.reader.failures.size(), 1u);
    EXPECT_NE(w.reader.failures[0].find(c.failure), std::string::npos) << w.reader.failures[0];
    EXPECT_EQ(w.Write(c.field), before);
}

// EnumBeyondAnInt uses 2^32 + 1, which would become 1 if cut to 32 bits. That is Run, the value
// the field already has, so only the reported failure tells a refusal from a silent cut.
INSTANTIATE_TEST_SUITE_P(
    CoreReflect, ReflectBadRead,
    testing::Values(BadReadCase{"BoolFromNumber", "flag", "1", "expected true or false, got an integer"},
                    BadReadCase{"IntFromFraction", "count", "1.5", "expected an integer, got a number"},
                    BadReadCase{"IntFromString", "count", "\"3\"", "expected an integer, got a string"},
                    BadReadCase{"FloatFromString", "speed", "\"fast\"", "expected a number, got a string"},
                    BadReadCase{"StringFromNumber", "label", "3", "expected a string, got an integer"},
                    BadReadCase{"VectorTooShort", "offset", "[1, 2]", "expected an array of 3 numbers"},
                    BadReadCase{"VectorOfStrings", "offset", "[1, \"a\", 3]", "expected an array of 3 numbers"},
                    BadReadCase{"EnumUnknownName", "gait", "\"Fly\"", "'Fly' is not one of Walk, Run, Crawl"},
                    BadReadCase{"EnumOutOfRange", "gait", "3", "one of the enumeration's values"},
                    BadReadCase{"EnumBeyondAnInt", "gait", "4294967297", "one of the enumeration's values"},
                    BadReadCase{"ReferenceFromNumber", "target", "5", "expected a reference"},
                    BadReadCase{"ReferenceToNothing", "target", "\"#nowhere\"", "nothing is called #nowhere"},
                    BadReadCase{"ReferenceWithoutTheComponent", "door", "\"#plain\"",
                                "object /Plain has no ReflectDoor"},
                    BadReadCase{"RecordFromList", "motor", "[1, 2]", "expected an object of the record's fields"},
                    BadReadCase{"RecordUnknownField", "motor", R"({"speed": 1})", "the record has no field 'speed'"},
                    BadReadCase{"RecordFieldOfTheWrongKind", "motor", R"({"freeSpin": 1})", "expected true or false"}),
    [](const testing::TestParamInfo<BadReadCase>& info) { return std::string(info.param.name); });

TEST(CoreReflect, ABadListElementIsReportedAndTheRestRead) {
    ReflectWorld w;
    w.Read("weights", Json::parse("[1, \"two\", 3]"));
    ASSERT_EQ(w.reader.failures.size(), 1u);
    EXPECT_NE(w.reader.failures[0].find("expected a number, got a string"), std::string::npos);
    // The bad element keeps its place, so 3 stays at index 2 and does not move up. What the bad
    // place holds is left unchecked.
    ASSERT_EQ(w.sample->weights.size(), 3u);
    EXPECT_EQ(w.sample->weights[0], 1);
    EXPECT_EQ(w.sample->weights[2], 3);
}

// ---------------------------------------------------------------- writing fields

TEST(CoreReflect, WritesEveryKindAsJson) {
    ReflectWorld w;
    ReflectSample& s = *w.sample;
    s.flag = true;
    s.count = 3;
    s.speed = 0.5f;
    s.label = "hi";
    s.size = {1, 2};
    s.offset = {1, 2, 3};
    s.tint = {0.25f, 0.5f, 0.75f, 1};
    s.gait = Gait::Crawl;
    s.weights = {1, 2};
    s.gaits = {Gait::Run};
    s.target = w.doorObject;
    s.door = w.door;
    s.stops = {w.plain};
    EXPECT_EQ(w.Write("enabled"), Json(true));
    EXPECT_EQ(w.Write("flag"), Json(true));
    EXPECT_EQ(w.Write("count"), Json(3));
    // 0.5 is exact in both float and double, so the comparison needs no tolerance; the colour
    // values below are chosen the same way.
    EXPECT_EQ(w.Write("speed"), Json(0.5));
    EXPECT_EQ(w.Write("label"), Json("hi"));
    EXPECT_EQ(w.Write("size"), Json::parse("[1, 2]"));
    EXPECT_EQ(w.Write("offset"), Json::parse("[1, 2, 3]"));
    EXPECT_EQ(w.Write("tint"), Json::parse("[0.25, 0.5, 0.75, 1]"));
    EXPECT_EQ(w.Write("gait"), Json("Crawl"));
    EXPECT_EQ(w.Write("weights"), Json::parse("[1, 2]"));
    EXPECT_EQ(w.Write("gaits"), Json::parse("[\"Run\"]"));
    EXPECT_EQ(w.Write("target"), Json("/Door"));
    // A component reference writes as the path of its object, just like an object reference. The
    // field's own type picks the component on reading.
    EXPECT_EQ(w.Write("door"), Json("/Door"));
    EXPECT_EQ(w.Write("stops"), Json::parse("[\"/Plain\"]"));
    // An event with nothing wired writes as an empty list, not as null.
    EXPECT_EQ(w.Write("clicked"), Json::array());
    s.motor.force = 3;
    EXPECT_EQ(w.Write("motor"), Json::parse(R"({"targetVelocity": 0, "force": 3, "freeSpin": false})"));

    w.world.Destroy(*w.doorObject);
    // Destroy only marks the door; the references die when this frame ends, and only then do they
    // write as null.
    RunFrame(w.world);
    EXPECT_EQ(w.Write("target"), Json(nullptr)) << "a dead reference writes as null";
    EXPECT_EQ(w.Write("door"), Json(nullptr));
}

TEST(CoreReflect, WrittenFieldsReadBackTheSame) {
    ReflectWorld w;
    // The first call takes the event's value and the second has a fixed argument, so both forms
    // have to survive the round trip.
    w.Read("toggled", Json::parse(R"([{"target": "#door", "method": "SetLocked"},
                                      {"target": "#door", "method": "SetSpeed", "arg": 2}])"));
    w.Read("offset", Json::parse("[1, 2, 3]"));
    w.Read("gaits", Json::parse("[\"Crawl\", \"Walk\"]"));
    w.Read("door", Json("#door"));
    w.Read("stops", Json::parse("[\"#door\", \"#plain\"]"));
    w.Read("motor", Json::parse(R"({"force": 1.5, "freeSpin": true})"));
    // Stops here on a failed read; otherwise the loops below would compare defaults with defaults
    // and prove little.
    ASSERT_TRUE(w.reader.failures.empty()) << w.reader.failures.front();

    // Goes through every field of the type, the inherited one included, so a field added to the
    // sample is covered without changing this test.
    Json written = Json::object();
    for (const FieldInfo& f : w.sample->type().fields) written[f.name] = f.write(*w.sample);
    ReflectSample& copy = w.world.CreateObject("Copy").AddComponent<ReflectSample>();
    // Here references arrive as paths such as "/Door", not as the "#door" first read, and resolve
    // through the table's path entries.
    for (const FieldInfo& f : copy.type().fields) f.read(copy, written[f.name], w.reader);
    ASSERT_TRUE(w.reader.failures.empty()) << w.reader.failures.front();
    for (const FieldInfo& f : copy.type().fields) EXPECT_EQ(f.write(copy), written[f.name]) << f.name;

    // Equal JSON alone would not show that the copied calls still work, so the copy's event is
    // invoked and the door's notes checked.
    copy.toggled.Invoke(true);
    EXPECT_EQ(w.door->calls, (std::vector<std::string>{"SetLocked(true)", "SetSpeed(2)"}));
}

// ---------------------------------------------------------------- events

TEST(CoreReflect, WiredCallsPassTheEventValueOrTheirFixedArgument) {
    ReflectWorld w;
    // Invoked with true, the first call passes the event's value on and the second its fixed
    // false. Open takes no argument and drops the value. Only the third entry names its component;
    // for the others the operation's name is enough to find it on the door.
    w.Read("toggled", Json::parse(R"([{"target": "#door", "method": "SetLocked"},
                                      {"target": "#door", "method": "SetLocked", "arg": false},
                                      {"target": "#door", "component": "ReflectDoor", "method": "Open"},
                                      {"target": "#door", "method": "SetLabel", "arg": "hello"}])"));
    // This event has no value to give, so MoveTo depends entirely on its fixed argument, converted
    // from a list of three numbers.
    w.Read("clicked", Json::parse(R"([{"target": "#door", "method": "MoveTo", "arg": [1, 2, 3]}])"));
    ASSERT_TRUE(w.reader.failures.empty()) << w.reader.failures.front();
    w.sample->toggled.Invoke(true);
    w.sample->clicked.Invoke();
    // Calls run in the order they are listed.
    EXPECT_EQ(w.door->calls, (std::vector<std::string>{"SetLocked(true)", "SetLocked(false)", "Open", "SetLabel(hello)",
                                                       "MoveTo(1,2,3)"}));
    EXPECT_TRUE(w.log.errors().empty());
}

struct BadEventCase {
    const char* name;
    const char* json;
    const char* failure;
};
void PrintTo(const BadEventCase& c, std::ostream* os) { *os << c.json; }

class ReflectBadEvent : public testing::TestWithParam<BadEventCase> {};

TEST_P(ReflectBadEvent, IsReportedAndTheCallLeftOut) {
    const BadEventCase& c = GetParam();
    ReflectWorld w;
    w.Read("toggled", Json::parse(c.json));
    ASSERT_EQ(w.reader.failures.size(), 1u);
    EXPECT_NE(w.reader.failures[0].find(c.failure), std::string::npos) << w.reader.failures[0];
    // An entry that failed is left out altogether, so invoking the event later cannot run a
    // half-built call.
    EXPECT_TRUE(w.sample->toggled.wiredCalls().empty());
}

// The number cases sit outside the argument's type: 3e10 exceeds the int maximum of 2147483647,
// 18446744073709551615 fits only an unsigned 64-bit integer, and 1e300 exceeds the largest float,
// about 3.4e38. EventValueDoesNotFit gives no argument, so the event's bool would have to become a
// float, which is refused while reading and not left for the first invoke.
INSTANTIATE_TEST_SUITE_P(
    CoreReflect, ReflectBadEvent,
    testing::Values(
        BadEventCase{"NotAList", R"({"target": "#door"})", "expected a list of calls"},
        BadEventCase{"NoMethod", R"([{"target": "#door"}])", "needs a \"target\" reference and a \"method\" name"},
        BadEventCase{"UnknownKey", R"([{"target": "#door", "method": "Open", "when": 1}])", "unknown key 'when'"},
        BadEventCase{"UnknownMethod", R"([{"target": "#door", "method": "Slam"}])", "has operation 'Slam'"},
        BadEventCase{"UnknownComponent", R"([{"target": "#door", "component": "NoSuchHinge", "method": "Open"}])",
                     "unknown component type 'NoSuchHinge'"},
        BadEventCase{"ComponentNotThere", R"([{"target": "#plain", "component": "ReflectDoor", "method": "Open"}])",
                     "object /Plain has no ReflectDoor"},
        BadEventCase{"ArgumentOfTheWrongKind", R"([{"target": "#door", "method": "SetSpeed", "arg": "fast"}])",
                     "operation 'SetSpeed' takes float"},
        BadEventCase{"WholeNumberTooLargeForInt", R"([{"target": "#door", "method": "SetCount", "arg": 3e10}])",
                     "operation 'SetCount' takes int"},
        BadEventCase{"IntArgumentBeyondAnyInteger",
                     R"([{"target": "#door", "method": "SetCount", "arg": 18446744073709551615}])",
                     "operation 'SetCount' takes int"},
        BadEventCase{"FloatArgumentBeyondAFloat", R"([{"target": "#door", "method": "SetSpeed", "arg": 1e300}])",
                     "operation 'SetSpeed' takes float"},
        BadEventCase{"EventValueDoesNotFit", R"([{"target": "#door", "method": "SetSpeed"}])", "give a fixed \"arg\""},
        BadEventCase{"TargetMissing", R"([{"target": "#gone", "method": "Open"}])", "nothing is called #gone"}),
    [](const testing::TestParamInfo<BadEventCase>& info) { return std::string(info.param.name); });

TEST(CoreReflect, WiredCallsToDestroyedTargetsAreSkipped) {
    ReflectWorld w;
    w.Read("clicked", Json::parse(R"([{"target": "#door", "method": "Open"}])"));
    int heard = 0;
    // A listener added in code does not depend on the door, so it must still be heard when the
    // wired call is skipped.
    w.sample->clicked.AddListener([&] { ++heard; });
    w.world.Destroy(*w.doorObject);
    RunFrame(w.world);
    w.sample->clicked.Invoke();
    EXPECT_EQ(heard, 1);
    // Skipping a dead target is normal and silent, unlike an operation that throws.
    EXPECT_TRUE(w.log.errors().empty());
}

TEST(CoreReflect, AFailingWiredCallIsLoggedAndTheOthersRun) {
    ReflectWorld w;
    w.Read("clicked",
           Json::parse(R"([{"target": "#door", "method": "Break"}, {"target": "#door", "method": "Open"}])"));
    int heard = 0;
    w.sample->clicked.AddListener([&] { ++heard; });
    w.sample->clicked.Invoke();
    // Break comes first in the list, so Open being noted shows that the exception did not end the
    // round.
    EXPECT_EQ(w.door->calls, (std::vector<std::string>{"Open"}));
    EXPECT_EQ(heard, 1);
    // The log entry has to name the operation, the component with its path, and the exception's
    // own text.
    EXPECT_TRUE(w.log.HasError({"Break", "ReflectDoor on /Door", "hinge snapped"}));
}

TEST(CoreReflect, RuntimeListenersAddedAndRemovedEvenDuringInvoke) {
    Event<bool> event;
    std::vector<std::string> heard;
    // Declared ahead because the lambdas capture these ids by reference, and an id is known only
    // once AddListener has returned.
    int b = 0, c = 0;
    int a = event.AddListener([&](bool v) {
        heard.push_back(std::string("a") + (v ? "1" : "0"));
        event.RemoveListener(b);  // removing a later listener skips it in this very call
    });
    b = event.AddListener([&](bool) { heard.push_back("b"); });
    c = event.AddListener([&](bool) {
        heard.push_back("c");
        event.RemoveListener(c);  // removing itself while running
    });
    event.AddListener([&](bool) { heard.push_back("d"); });
    EXPECT_EQ(event.listenerCount(), 4);
    event.Invoke(true);
    // The first listener removes b before its turn, c runs and then removes itself, and d must
    // still get its turn although the list changed twice on the way.
    EXPECT_EQ(heard, (std::vector<std::string>{"a1", "c", "d"}));
    // Of the four, b and c are gone, which leaves the first listener and d.
    EXPECT_EQ(event.listenerCount(), 2);
    heard.clear();
    event.RemoveListener(a);
    event.Invoke(false);
    EXPECT_EQ(heard, (std::vector<std::string>{"d"}));
    event.RemoveAllListeners();
    EXPECT_EQ(event.listenerCount(), 0);
    heard.clear();
    event.Invoke(true);
    EXPECT_TRUE(heard.empty());
}

TEST(CoreReflect, ListenersAddedDuringInvokeJoinAfterItAndCallingCopiesNothing) {
    Event<> event;
    std::vector<std::string> heard;
    event.AddListener([&] {
        heard.push_back("a");
        // True only on the very first call, so "late" is added once; in the second round the list
        // already holds two entries at this point.
        if (heard.size() == 1) event.AddListener([&] { heard.push_back("late"); });
    });
    event.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"a"})) << "a listener added during a call waits for the next one";
    event.Invoke();
    EXPECT_EQ(heard, (std::vector<std::string>{"a", "a", "late"}));

    struct Counted {
        int* copies;
        Counted(int* c) : copies(c) {}
        // Declaring a copy constructor suppresses the implicit move constructor, so a move would
        // also land here and be counted.
        Counted(const Counted& o) : copies(o.copies) { ++*copies; }
        void operator()() const {}
    };
    int copies = 0;
    Event<> counted;
    counted.AddListener(Counted(&copies));
    // Storing the listener may copy it, so the count is taken after adding and only later copies
    // fail the test.
    const int afterAdding = copies;
    for (int i = 0; i < 3; ++i) counted.Invoke();
    EXPECT_EQ(copies, afterAdding) << "calls must not copy the listener (that could allocate every frame)";
}

// ---------------------------------------------------------------- calling by name

struct CallCase {
    const char* name;
    const char* method;
    // Value{} stands for no argument at all, reported as "nothing" when the operation needs one.
    Value arg;
    const char* call;   // what the door notes; empty when refused
    const char* error;  // part of the refusal
};
void PrintTo(const CallCase& c, std::ostream* os) { *os << c.name; }

class ReflectCall : public testing::TestWithParam<CallCase> {};

TEST_P(ReflectCall, ConvertsOrRefusesTheArgument) {
    const CallCase& c = GetParam();
    ReflectWorld w;
    const MethodInfo* m = w.door->type().FindMethod(c.method);
    // Must stop here when the name is not found, since the pointer is dereferenced in the call
    // below.
    ASSERT_NE(m, nullptr);
    std::string error;
    bool ok = CallMethod(*w.door, *m, c.arg, &error);
    if (std::string(c.call).empty()) {
        EXPECT_FALSE(ok);
        // A refusal has to come before the operation runs; returning false after calling it would
        // not be enough.
        EXPECT_TRUE(w.door->calls.empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    } else {
        EXPECT_TRUE(ok) << error;
        EXPECT_EQ(w.door->calls, (std::vector<std::string>{c.call}));
    }
}

// Conversions pass only when nothing is lost: 4.0 becomes the int 4, but 4.5 has a fraction, and
// 3e9 is whole yet above the int maximum of 2147483647. As a bool, 1 is accepted and 2 refused,
// and a bool does not turn into a float. A vec2 becomes a vec3 with z = 0, while a single float is
// not spread over the three components.
INSTANTIATE_TEST_SUITE_P(
    CoreReflect, ReflectCall,
    testing::Values(CallCase{"NoArgument", "Open", Value{}, "Open", ""},
                    CallCase{"NoArgumentIgnoresAValue", "Open", Value{true}, "Open", ""},
                    CallCase{"Float", "SetSpeed", Value{1.5f}, "SetSpeed(1.5)", ""},
                    CallCase{"IntToFloat", "SetSpeed", Value{3}, "SetSpeed(3)", ""},
                    CallCase{"WholeFloatToInt", "SetCount", Value{4.0f}, "SetCount(4)", ""},
                    CallCase{"FractionToInt", "SetCount", Value{4.5f}, "", "operation SetCount takes int, got float"},
                    CallCase{"HugeFloatToInt", "SetCount", Value{3e9f}, "", "takes int, got float"},
                    CallCase{"OneToBool", "SetLocked", Value{1}, "SetLocked(true)", ""},
                    CallCase{"TwoToBool", "SetLocked", Value{2}, "", "takes bool, got int"},
                    CallCase{"StringToBool", "SetLocked", Value{std::string("yes")}, "", "takes bool, got string"},
                    CallCase{"BoolToFloat", "SetSpeed", Value{true}, "", "takes float, got bool"},
                    CallCase{"NothingToFloat", "SetSpeed", Value{}, "", "takes float, got nothing"},
                    CallCase{"String", "SetLabel", Value{std::string("exit")}, "SetLabel(exit)", ""},
                    CallCase{"IntToString", "SetLabel", Value{7}, "", "takes string, got int"},
                    CallCase{"Vec2ToVec3", "MoveTo", Value{vec2(1, 2)}, "MoveTo(1,2,0)", ""},
                    CallCase{"FloatToVec3", "MoveTo", Value{1.0f}, "", "takes vec3, got float"}),
    [](const testing::TestParamInfo<CallCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kw
