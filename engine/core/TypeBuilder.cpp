/*
 * Converts object references and the wired calls of events to and from JSON. Reading checks each
 * call against the target's components and their registered operations, and keeps only those that
 * resolve and whose argument can be supplied, either fixed in the call or carried by the event.
 * Problems go to the FieldReader, and reading moves on to the next call. Writing produces the same
 * keys that reading accepts.
 */
#include "engine/core/TypeBuilder.h"

namespace kw {
KW_COMMON_FIELDS()
}  // namespace kw

namespace kw::detail {

// Components resolve to the object that holds them, so a reference to either is written as that
// object's path. A null target fails both casts and gives nullptr.
Object* ReferenceObject(const Tracked* target) {
    if (auto* o = dynamic_cast<const Object*>(target)) return const_cast<Object*>(o);
    if (auto* c = dynamic_cast<const Component*>(target)) return &c->object();
    return nullptr;
}

Json WriteReference(const Tracked* target) {
    Object* o = ReferenceObject(target);
    return o ? Json(o->Path()) : Json(nullptr);
}

// Sets type along with the result, so a call read without "component" still records which type it
// uses and is written back with it.
static const MethodInfo* FindOnObject(Object& o, const std::string& method, const TypeInfo*& type, FieldReader& r) {
    const MethodInfo* found = nullptr;
    for (const auto& c : o.components()) {
        const MethodInfo* m = c->type().FindMethod(method);
        if (!m) continue;
        // Only different types clash. Two components of the same type share the operation, and the
        // call records the type, not the instance.
        if (found && type != &c->type()) {
            r.Fail("several components of " + o.DisplayName() + " have operation '" + method +
                   "'; name the one meant with \"component\"");
            return nullptr;
        }
        found = m;
        type = &c->type();
    }
    if (!found) r.Fail("no component of " + o.DisplayName() + " has operation '" + method + "'");
    return found;
}

// Appends to out without clearing it, so calls already there stay.
void ReadWiredCalls(const Json& j, ArgKind eventArg, std::vector<WiredCall>& out, FieldReader& r) {
    if (!j.is_array()) {
        r.Fail("expected a list of calls, got " + DescribeJsonType(j));
        return;
    }
    for (const Json& e : j) {
        if (!e.is_object()) {
            r.Fail("expected a call {\"target\", \"method\"}, got " + DescribeJsonType(e));
            continue;
        }
        // The entry is not dropped at the first unknown key, so one read reports them all, along
        // with a missing target or method.
        bool ok = true;
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg") {
                r.Fail("unknown key '" + it.key() + "' in an event call");
                ok = false;
            }
        if (!e.contains("target") || !e["target"].is_string() || !e.contains("method") || !e["method"].is_string()) {
            r.Fail("an event call needs a \"target\" reference and a \"method\" name");
            continue;
        }
        if (!ok) continue;
        Object* target = r.ResolveObject(e["target"].get<std::string>());
        if (!target) continue;
        std::string method = e["method"].get<std::string>();
        WiredCall call;
        call.target = target;
        const MethodInfo* m = nullptr;
        if (e.contains("component")) {
            if (!e["component"].is_string()) {
                r.Fail("\"component\" must be a component type name");
                continue;
            }
            std::string typeName = e["component"].get<std::string>();
            const TypeInfo* type = Registry::Get().Find(typeName);
            if (!type) {
                r.Fail("unknown component type '" + typeName + "' in an event call");
                continue;
            }
            // Checked here because the operation is looked up on the type alone, which says
            // nothing about this target.
            if (!target->GetComponent(*type)) {
                r.Fail(target->DisplayName() + " has no " + typeName);
                continue;
            }
            m = type->FindMethod(method);
            if (!m) {
                r.Fail(typeName + " has no operation '" + method + "'");
                continue;
            }
            call.component = type;
        } else {
            m = FindOnObject(*target, method, call.component, r);
            if (!m) continue;
        }
        call.method = m;
        if (e.contains("arg")) {
            auto v = ValueFromJson(e["arg"], m->arg);
            if (!v) {
                const Json& arg = e["arg"];
                r.Fail("operation '" + method + "' takes " + ArgKindName(m->arg) + ", \"arg\" is " +
                       (arg.is_number() ? arg.dump() : DescribeJsonType(arg)));
                continue;
            }
            // An operation that takes nothing records no argument even when "arg" was given, so it
            // is not written back.
            call.hasArg = m->arg != ArgKind::None;
            call.arg = *v;
        } else if (m->arg != ArgKind::None && !ConvertValue(Value(), m->arg) && eventArg != m->arg &&
                   !(eventArg == ArgKind::Int && m->arg == ArgKind::Float)) {
            // Without a fixed "arg", a call passes if the operation takes nothing, if a default
            // Value converts to its kind, if the event carries that kind, or if an Int event meets
            // a Float operation. The reverse, a Float event on an Int operation, gets no such
            // allowance.
            r.Fail("operation '" + method + "' takes " + ArgKindName(m->arg) + " and this event carries " +
                   ArgKindName(eventArg) + "; give a fixed \"arg\"");
            continue;
        }
        out.push_back(std::move(call));
    }
}

// Optional parts are written only when set, so a call without a fixed argument has no "arg" and
// reads back as one that takes the event's value.
Json WriteWiredCalls(const std::vector<WiredCall>& calls) {
    Json a = Json::array();
    for (const WiredCall& c : calls) {
        Json e;
        e["target"] = WriteReference(c.target.Get());
        if (c.component) e["component"] = c.component->name;
        if (c.method) e["method"] = c.method->name;
        if (c.hasArg) e["arg"] = ValueToJson(c.arg);
        a.push_back(std::move(e));
    }
    return a;
}

}  // namespace kw::detail
