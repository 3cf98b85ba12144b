#pragma once
// Names of things in a running world, as timelines and traces write them. Parsed once, resolved
// whenever they are used, since what they name may appear and vanish during a run.
//
//   TARGET        "MenuManager"          the first enabled instance of a component type, in the
//                                        loaded scenes in hierarchy order
//                 "/Canvas/Pause"        an object by path from a scene root (active or not)
//                 "tag:Player"           the first active object with the tag
//                 "/Canvas/Pause:PausePanel", "MenuManager:AudioSource"
//                                        a component of that object
//   TARGET_FIELD  TARGET + ".field", then ".field" through reference fields and ".3" into lists:
//                 "GameManager.Levels.3", "ControlSetup.zoneLook.magnitudeMultiplier"
//   trace parts   TARGET or TARGET_FIELD naming an object, component or transform, then
//                 ":position", ":localPosition", ":rotation", ":localRotation", ":scale", ":active"
//
// A path ends at the first '.' or ':' after its last '/', so names with dots are fine anywhere
// but in the last name of a path. When a field follows a target that names only an object, the
// field belongs to the one component of that object that has it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw {

class Component;
class Object;
class World;
struct FieldInfo;
struct MethodInfo;
struct TypeInfo;

// What a trace item reads from the object it names.
enum class ObjectPart { None, Position, LocalPosition, Rotation, LocalRotation, Scale, Active };

// A field of a live component, possibly one element of a list field.
struct FieldSlot {
    Component* owner = nullptr;
    const FieldInfo* field = nullptr;
    int index = -1;  // list element, or -1 for the whole field
};

class Target {
public:
    enum class Syntax {
        Target,     // TARGET only
        Field,      // TARGET_FIELD
        TraceItem,  // TARGET_FIELD, or TARGET / TARGET_FIELD with a part
    };
    enum class Kind { Type, Path, Tag };
    struct Step {
        std::string name;  // a field, or empty for a list index
        int index = -1;
    };

    // Nullopt with a message (without the text itself) when the text does not fit the syntax.
    static std::optional<Target> Parse(std::string_view text, Syntax syntax, std::string& error);

    const std::string& text() const { return text_; }
    Kind kind() const { return kind_; }
    const std::string& base() const { return base_; }            // type name, path or tag
    const std::string& component() const { return component_; }  // ":Type", or empty
    const std::vector<Step>& steps() const { return steps_; }
    ObjectPart part() const { return part_; }
    // The first component type it names that is not registered; nullptr when all are.
    const std::string* UnknownType() const;

    // The object of the TARGET and the component it names (when it names one). With why, a reason
    // is written when nothing is found; without, nothing allocates.
    Object* ResolveBase(const World& world, Component** component = nullptr, std::string* why = nullptr) const;
    // The field at the end of the steps.
    bool ResolveField(const World& world, FieldSlot& out, std::string* why = nullptr) const;
    // The object named: the TARGET's, or the one the reference at the end of the steps points at.
    Object* ResolveObject(const World& world, std::string* why = nullptr) const;
    // The component of the TARGET to call an operation on: the one named, or the one component of
    // the object that has the operation.
    Component* ResolveMethod(const World& world, std::string_view method, const MethodInfo** found,
                             std::string* why = nullptr) const;

private:
    // The parts of the text in order, each from pos on: the base (a type, "/path" or "tag:NAME"),
    // a ":Type", the ".field" and ".3" steps, a trace part. Each moves pos past what it read, or
    // writes error and returns false.
    bool ParseBase(std::string_view text, size_t& pos, std::string& error);
    bool ParseComponent(std::string_view text, bool partsAllowed, size_t& pos, std::string& error);
    bool ParseSteps(std::string_view text, size_t& pos, std::string& error);
    bool ParsePart(std::string_view text, bool partsAllowed, size_t& pos, std::string& error);
    // Whether what was read is what the syntax asks for.
    bool Fits(Syntax syntax, std::string& error) const;
    const TypeInfo* Type(const std::string& name, const TypeInfo*& cache) const;

    std::string text_;
    Kind kind_ = Kind::Type;
    std::string base_;
    std::string component_;
    std::vector<Step> steps_;
    ObjectPart part_ = ObjectPart::None;
    mutable const TypeInfo* baseType_ = nullptr;  // looked up when first needed: types register lazily
    mutable const TypeInfo* componentType_ = nullptr;
};

const char* ObjectPartName(ObjectPart part);

}  // namespace kw
