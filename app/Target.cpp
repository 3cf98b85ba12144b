/*
 * Turns a short text such as "tag:Door.hinge.angle" into a target and finds the object, component,
 * field or method it means in a World. Parsing runs left to right in stages that share one
 * position, and it consults neither the type registry nor a world, so a parsed target may still
 * name things that do not exist. Resolving starts at the base object, then walks the field steps,
 * crossing to another object wherever a step goes through a reference. Nothing found in the world
 * is kept between calls; only looked-up type descriptions are cached. Failed lookups return null
 * or false and put the reason in why when the caller passed one.
 */
#include "app/Target.h"

#include <charconv>

#include "engine/core/TypeInfo.h"
#include "engine/core/World.h"

namespace kw {
namespace {

constexpr std::string_view kTagPrefix = "tag:";

struct PartName {
    std::string_view name;
    ObjectPart part;
};
// Read in both directions, word to part and part to word. ObjectPart::None has no row, which is
// what lets it stand for "not a part word". The names must stay string literals, because
// ObjectPartName hands out their data() as a C string.
constexpr PartName kParts[] = {
    {"position", ObjectPart::Position}, {"localPosition", ObjectPart::LocalPosition},
    {"rotation", ObjectPart::Rotation}, {"localRotation", ObjectPart::LocalRotation},
    {"scale", ObjectPart::Scale},       {"active", ObjectPart::Active},
};

ObjectPart PartNamed(std::string_view word) {
    for (const PartName& p : kParts)
        if (p.name == word) return p.part;
    return ObjectPart::None;
}

// The word from pos up to the next '.' or ':' (or the end).
std::string_view WordAt(std::string_view text, size_t pos) {
    size_t end = text.find_first_of(".:", pos);
    // pos may equal the text's length, which gives an empty word, but substr throws if it lies
    // beyond. Callers pass at most one past a '.' or ':' they have just seen, so the limit holds.
    return text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
}

// Digits only, so "2" and "007" are indices while "-1" and "2a" are taken as field names.
bool IsIndex(std::string_view word) {
    if (word.empty()) return false;
    for (char ch : word)
        if (ch < '0' || ch > '9') return false;
    return true;
}

// Components that are not Behaviours have no enabled flag to ask and count as enabled.
bool Enabled(const Component& c) {
    auto* b = dynamic_cast<const Behaviour*>(&c);
    return !b || b->enabled();
}

Component* FirstEnabled(const World& world, const TypeInfo& type) {
    Component* found = nullptr;
    bool isTransform = type.cppType == typeid(Transform);
    world.ForEachObject([&](Object& o) {
        // Once something is found, the remaining objects are skipped, so the first match in the
        // world's visiting order wins.
        if (found) return;
        // A Transform is taken straight from the object's accessor instead of being searched for
        // among its components.
        if (isTransform) {
            found = &o.transform();
            return;
        }
        for (const auto& c : o.components())
            if (!c->IsDestroying() && c->type().IsA(type) && Enabled(*c)) {
                found = c.get();
                return;
            }
    });
    return found;
}

// The one component of the object whose type has what the predicate looks for. Several components
// of the same type count as one (the first is used); several types make the name ambiguous.
template <class Has>
Component* OneComponentWith(Object& o, Has has, const char* what, std::string_view name, std::string* why) {
    Component* found = nullptr;
    for (const auto& c : o.components()) {
        if (c->IsDestroying() || !has(c->type())) continue;
        // Types are compared by the address of their TypeInfo, so two components sharing one
        // description do not count as ambiguous.
        if (found && &found->type() != &c->type()) {
            if (why)
                *why = "several components of " + o.DisplayName() + " have " + what + " '" + std::string(name) + "' (" +
                       found->type().name + ", " + c->type().name + "); name the one meant with :Type";
            return nullptr;
        }
        if (!found) found = c.get();
    }
    if (!found && why) *why = "no component of " + o.DisplayName() + " has " + what + " '" + std::string(name) + "'";
    return found;
}

// Null goes through both casts and comes out as null, so ResolveObject can pass on the result of a
// failed Follow unchecked.
Object* ObjectOf(Tracked* t) {
    if (auto* c = dynamic_cast<Component*>(t)) return &c->object();
    return dynamic_cast<Object*>(t);
}

std::string FieldName(const FieldSlot& slot) {
    std::string s = slot.owner->type().name + "." + slot.field->name;
    // A negative index means the whole field; element 2 of a list reads like "Door.targets.2 on
    // /Room/Door".
    if (slot.index >= 0) s += "." + std::to_string(slot.index);
    return s + " on " + slot.owner->object().Path();
}

// The object or component a reference slot points at; nullptr with why when it is not a
// reference or is empty.
Tracked* Follow(const FieldSlot& slot, std::string* why) {
    if (!slot.field->follow) {
        if (why) *why = FieldName(slot) + " is " + slot.field->typeName + ", not a reference";
        return nullptr;
    }
    // A list of references can be followed only through one element, so this must be settled
    // before follow is called with the index.
    if (slot.field->kind == FieldKind::List && slot.index < 0) {
        if (why) *why = FieldName(slot) + " is a list; name an element by its index";
        return nullptr;
    }
    Tracked* t = slot.field->follow(*slot.owner, slot.index);
    if (!t && why) *why = FieldName(slot) + " is empty";
    return t;
}

}  // namespace

const char* ObjectPartName(ObjectPart part) {
    for (const PartName& p : kParts)
        if (p.part == part) return p.name.data();
    return "";
}

// For the trace item "/Room/Door:Hinge.targets.2:active" the base ends at position 10, the
// component Hinge at 16, the steps targets and 2 at 26, and the part at 33, the end of the text.
std::optional<Target> Target::Parse(std::string_view text, Syntax syntax, std::string& error) {
    Target t;
    t.text_ = std::string(text);
    const bool partsAllowed = syntax == Syntax::TraceItem;
    size_t pos = 0;
    // The order is the grammar: each stage starts where the previous one left pos, and the first
    // failure stops the chain with its own error text.
    if (!t.ParseBase(text, pos, error) || !t.ParseComponent(text, partsAllowed, pos, error) ||
        !t.ParseSteps(text, pos, error) || !t.ParsePart(text, partsAllowed, pos, error))
        return std::nullopt;
    if (pos != text.size()) {
        error = "unexpected '" + std::string(text.substr(pos)) + "'";
        return std::nullopt;
    }
    if (!t.Fits(syntax, error)) return std::nullopt;
    return t;
}

bool Target::ParseBase(std::string_view text, size_t& pos, std::string& error) {
    if (text.starts_with(kTagPrefix)) {
        kind_ = Kind::Tag;
        std::string_view tag = WordAt(text, kTagPrefix.size());
        if (tag.empty()) {
            error = "\"tag:\" needs a tag name";
            return false;
        }
        base_ = std::string(tag);
        pos = kTagPrefix.size() + tag.size();
    } else if (text.starts_with('/')) {
        kind_ = Kind::Path;
        // The search for the end starts at the last slash, so dots in parent names belong to the
        // path: "/Room 1.2/Door.open" gives "/Room 1.2/Door". A dot in the last object's name ends
        // the path.
        size_t end = text.find_first_of(".:", text.rfind('/'));
        std::string_view path = text.substr(0, end);
        if (path.size() < 2 || path.ends_with('/') || path.find("//") != std::string_view::npos) {
            error = "an object path names each object: \"/Root/Child\"";
            return false;
        }
        base_ = std::string(path);
        pos = path.size();
    } else {
        kind_ = Kind::Type;
        std::string_view type = WordAt(text, 0);
        if (type.empty()) {
            error = text.empty() ? "empty target" : "a target starts with a component type, \"/path\" or \"tag:\"";
            return false;
        }
        // WordAt does not stop at slashes, so "Room/Door" arrives here whole and gets a hint about
        // the leading slash instead of being looked up as a type.
        if (type.find('/') != std::string_view::npos) {
            error = "an object path starts with '/': \"/" + std::string(type) + "\"";
            return false;
        }
        base_ = std::string(type);
        pos = type.size();
    }
    return true;
}

bool Target::ParseComponent(std::string_view text, bool partsAllowed, size_t& pos, std::string& error) {
    // ":Type" names a component, unless it is a trace part ending the text.
    if (pos >= text.size() || text[pos] != ':') return true;
    std::string_view word = WordAt(text, pos + 1);
    bool atEnd = pos + 1 + word.size() == text.size();
    // Part words are reserved after a colon in every syntax, so a component type called "scale" or
    // "active" could not be named this way.
    if (PartNamed(word) != ObjectPart::None) {
        // pos stays on the colon: ParseSteps then finds no '.' and ParsePart reads the part.
        // "Door:active" therefore has a part and no component.
        if (partsAllowed && atEnd) return true;
        error =
            partsAllowed ? "':" + std::string(word) + "' must end the item" : "unexpected ':" + std::string(word) + "'";
        return false;
    }
    if (word.empty()) {
        error = "':' must be followed by a component type";
        return false;
    }
    component_ = std::string(word);
    pos += 1 + word.size();
    return true;
}

bool Target::ParseSteps(std::string_view text, size_t& pos, std::string& error) {
    while (pos < text.size() && text[pos] == '.') {
        std::string_view word = WordAt(text, pos + 1);
        if (word.empty()) {
            error = "empty field name after '.'";
            return false;
        }
        Step step;
        if (IsIndex(word)) {
            // ResolveField relies on this: the first step is always a name, so a list index there
            // always has a field before it.
            if (steps_.empty()) {
                error = "a list index (." + std::string(word) + ") must follow a list field";
                return false;
            }
            auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), step.index);
            // IsIndex has already ensured at least one digit and nothing else, so overflow is the
            // only way the conversion can fail.
            if (ec != std::errc()) {
                error = "list index " + std::string(word) + " is too large";
                return false;
            }
        } else {
            // An index step keeps its name empty, and that is how ResolveField tells the two kinds
            // of step apart.
            step.name = std::string(word);
        }
        steps_.push_back(std::move(step));
        pos += 1 + word.size();
    }
    return true;
}

bool Target::ParsePart(std::string_view text, bool partsAllowed, size_t& pos, std::string& error) {
    if (pos >= text.size() || text[pos] != ':') return true;
    // Takes all the remaining text, not one word, so anything after a part, as in
    // "Door.angle:scale.x", makes it an unknown part.
    std::string_view word = text.substr(pos + 1);
    part_ = PartNamed(word);
    if (part_ == ObjectPart::None || !partsAllowed) {
        error = partsAllowed ? "unknown part ':" + std::string(word) +
                                   "' (expected :position, :localPosition, :rotation, :localRotation, :scale "
                                   "or :active)"
                             : "unexpected ':" + std::string(word) + "'";
        return false;
    }
    pos = text.size();
    return true;
}

// Checks what the stages cannot judge alone: whether the text as a whole suits its use. A part
// needs no check for targets and fields, since ParsePart has already refused it there.
bool Target::Fits(Syntax syntax, std::string& error) const {
    switch (syntax) {
        case Syntax::Target:
            if (!steps_.empty()) {
                error = "expected a target (a component type, \"/path\" or \"tag:NAME\"), not a field";
                return false;
            }
            break;
        case Syntax::Field:
            if (steps_.empty()) {
                error = "expected a field: TARGET.field";
                return false;
            }
            break;
        case Syntax::TraceItem:
            if (steps_.empty() && part_ == ObjectPart::None) {
                error = "names no value: add .field or a part such as :position or :active";
                return false;
            }
            break;
    }
    return true;
}

const TypeInfo* Target::Type(const std::string& name, const TypeInfo*& cache) const {
    // Only a successful lookup is remembered. An unknown name is searched for again on the next
    // call, so a type registered later is still found.
    if (!cache) cache = Registry::Get().Find(name);
    return cache;
}

// The result points into this target's own strings and is valid only as long as they are. Field
// names are not checked, since they depend on the objects met when resolving.
const std::string* Target::UnknownType() const {
    if (kind_ == Kind::Type && !Type(base_, baseType_)) return &base_;
    if (!component_.empty() && !Type(component_, componentType_)) return &component_;
    return nullptr;
}

Object* Target::ResolveBase(const World& world, Component** component, std::string* why) const {
    // Cleared first, so it is null after a failure. It is also null after success when a path or
    // tag came without ":Type", which tells callers they may search all the object's components.
    if (component) *component = nullptr;
    Object* o = nullptr;
    Component* c = nullptr;
    switch (kind_) {
        case Kind::Type: {
            const TypeInfo* type = Type(base_, baseType_);
            if (!type) {
                if (why) *why = "no component type '" + base_ + "' is registered";
                return nullptr;
            }
            c = FirstEnabled(world, *type);
            if (!c) {
                if (why) *why = "no enabled " + base_ + " in the loaded scenes";
                return nullptr;
            }
            o = &c->object();
            break;
        }
        case Kind::Path:
            o = world.FindPath(base_);
            if (!o || o->IsDestroying()) {
                if (why) *why = "no object " + base_ + " in the loaded scenes";
                return nullptr;
            }
            break;
        case Kind::Tag:
            o = world.FindWithTag(base_);
            if (!o) {
                if (why) *why = "no active object tagged '" + base_ + "'";
                return nullptr;
            }
            break;
    }
    // With "Door:Hinge" the first enabled Door only selects the object; the Hinge on that same
    // object then replaces it as the component.
    if (!component_.empty()) {
        const TypeInfo* type = Type(component_, componentType_);
        if (!type) {
            if (why) *why = "no component type '" + component_ + "' is registered";
            return nullptr;
        }
        c = o->GetComponent(*type);
        if (!c) {
            if (why) *why = o->DisplayName() + " has no " + component_;
            return nullptr;
        }
    }
    if (component) *component = c;
    return o;
}

// For "Door.hinge.angle" the first step finds the field hinge on the Door, and the second follows
// that reference and finds angle on what it points at. The last field itself is not followed, and
// out is written only on success.
bool Target::ResolveField(const World& world, FieldSlot& out, std::string* why) const {
    Component* c = nullptr;
    Object* o = ResolveBase(world, &c, why);
    if (!o) return false;
    if (steps_.empty()) {
        if (why) *why = "names no field";
        return false;
    }
    FieldSlot slot;
    for (const Step& step : steps_) {
        if (step.name.empty()) {
            // The second condition refuses an index into an element, as in "targets.1.2", because
            // a slot holds only one index.
            if (slot.field->kind != FieldKind::List || slot.index >= 0) {
                if (why) *why = FieldName(slot) + " is " + slot.field->typeName + ", not a list";
                return false;
            }
            slot.index = step.index;
            continue;
        }
        const FieldInfo* f = nullptr;
        bool mayLookAround = false;  // a component named by the target must have the field itself
        if (slot.field) {
            Tracked* t = Follow(slot, why);
            if (!t) return false;
            c = dynamic_cast<Component*>(t);
            o = ObjectOf(t);
            // A reference to a transform or an object means "that object": any of its components.
            mayLookAround = !c || c == &o->transform();
        } else {
            mayLookAround = !c;
        }
        // The component at hand is tried first, even a transform, so a transform's own field wins
        // over a field of the same name on its neighbours.
        if (c) f = c->type().FindField(step.name);
        if (!f) {
            if (!mayLookAround) {
                if (why) *why = c->DisplayName() + " has no field '" + step.name + "'";
                return false;
            }
            c = OneComponentWith(
                *o, [&](const TypeInfo& type) { return type.FindField(step.name) != nullptr; }, "field", step.name,
                why);
            if (!c) return false;
            f = c->type().FindField(step.name);
        }
        // The index goes back to -1, the whole field, so that an index used on the previous list
        // does not carry over.
        slot = FieldSlot{c, f, -1};
    }
    out = slot;
    return true;
}

// With field steps the last field must itself be a reference, and the object it leads to is the
// result; a reference to a component gives the object that owns it.
Object* Target::ResolveObject(const World& world, std::string* why) const {
    if (steps_.empty()) return ResolveBase(world, nullptr, why);
    FieldSlot slot;
    if (!ResolveField(world, slot, why)) return nullptr;
    return ObjectOf(Follow(slot, why));
}

Component* Target::ResolveMethod(const World& world, std::string_view method, const MethodInfo** found,
                                 std::string* why) const {
    Component* c = nullptr;
    Object* o = ResolveBase(world, &c, why);
    if (!o) return nullptr;
    // A component named by the target must have the method itself; only a bare path or tag
    // searches the object's components, where two types offering it make the call ambiguous.
    if (!c) {
        c = OneComponentWith(
            *o, [&](const TypeInfo& type) { return type.FindMethod(method) != nullptr; }, "operation", method, why);
        if (!c) return nullptr;
    }
    const MethodInfo* m = c->type().FindMethod(method);
    if (!m) {
        if (why) *why = c->type().name + " has no operation '" + std::string(method) + "'";
        return nullptr;
    }
    if (found) *found = m;
    return c;
}

}  // namespace kw
