/*
 * Turns parsed descriptions into unbuilt objects and then fills in their component fields. PlaceIn
 * creates the objects, records their ids and queues every field value; ReadFields later reads the
 * queue through a PendingReader, and Check examines what came of it. The queues hold pointers into
 * the documents and their descriptions, so these must stay alive and unmoved until the last step
 * is done. TemplateAsset::Instantiate runs placing and reading for one template, then builds the
 * root or discards it.
 */
#include "engine/scene/Builder.h"

#include <algorithm>

#include "engine/core/Reflect.h"
#include "engine/core/World.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {

// Feeds one field value to a component, resolving "#id/Child" within the value's own file.
class PendingReader final : public FieldReader {
public:
    PendingReader(Builder& b, const Builder::Pending& p) : b_(b), p_(p) {}

    // Only records the error with the place the value came from; reading goes on with the next
    // value.
    void Fail(std::string message) override {
        b_.errors_.push_back({*p_.scope->file, p_.desc->path, p_.value->key, std::move(message)});
    }

    // For "#door/Hinge/Pin" the id is "door" and "Hinge/Pin" is looked up below that object. Ids
    // come from the scope of the file that wrote the value, so an override cannot name ids inside
    // the template it places.
    Object* ResolveObject(std::string_view ref) override {
        if (!ref.starts_with('#') || ref.size() < 2) {
            Fail("expected a reference \"#id\" or \"#id/Child\", got \"" + std::string(ref) + "\"");
            return nullptr;
        }
        ref.remove_prefix(1);
        size_t slash = ref.find('/');
        std::string id(ref.substr(0, slash));
        auto it = p_.scope->ids.find(id);
        if (it == p_.scope->ids.end()) {
            Fail("no object with id '" + id + "' in this file");
            return nullptr;
        }
        Object* o = it->second;
        if (slash == std::string_view::npos) return o;
        std::string_view rest = ref.substr(slash + 1);
        Transform* t = o->transform().Find(rest);
        if (!t) {
            Fail("object '" + id + "' has no descendant '" + std::string(rest) + "'");
            return nullptr;
        }
        return &t->object();
    }

    Template LoadTemplate(std::string_view path) override {
        // The empty message is filled in by LoadTemplateFor if it has to report at this place.
        return Template(b_.content_.LoadTemplateFor(std::string(path), b_.errors_,
                                                    {*p_.scope->file, p_.desc->path, p_.value->key, ""}));
    }

    std::shared_ptr<const void> LoadAsset(std::string_view path, std::type_index kind, const AssetLoad& load) override {
        std::string error;
        auto a = b_.content_.LoadAsset(std::string(path), kind, load, error);
        if (!a) Fail("cannot load " + std::string(path) + (error.empty() ? "" : ": " + error));
        return a;
    }

private:
    Builder& b_;
    const Builder::Pending& p_;
};

Builder::Scope& Builder::ScopeFor(const Document& doc) {
    auto it = documentScopes_.find(&doc);
    if (it != documentScopes_.end()) return *it->second;
    // A deque keeps earlier elements in place when it grows, so the pointers held by
    // documentScopes_ and pending_ stay valid.
    Scope& s = scopes_.emplace_back(Scope{&doc.file, {}});
    documentScopes_[&doc] = &s;
    return s;
}

Object& Builder::Place(const Document& doc, const ObjectDesc& desc, Transform* parent) {
    return PlaceIn(ScopeFor(doc), desc, parent);
}

Object& Builder::PlaceIn(Scope& scope, const ObjectDesc& desc, Transform* parent) {
    Object* o;
    if (desc.placed) {
        // A copy of a template: its own objects resolve their references in a scope of their own.
        const TemplateAsset& t = *desc.placed;
        // Each placement gets a new scope, so two copies of one template can both hold the id
        // "lamp" without clashing.
        Scope& inner = scopes_.emplace_back(Scope{&t.document().file, {}});
        o = &PlaceIn(inner, t.root(), parent);
        // The inner call has already queued the template's own values, so the ones queued here are
        // read later and win.
        AddComponents(scope, *o, desc, true);
    } else {
        // The name falls back to the id, then to "Object".
        o = &world_.CreateUnbuilt(desc.name ? *desc.name : (desc.id.empty() ? "Object" : desc.id), parent, scene_);
        AddComponents(scope, *o, desc, false);
    }
    // A copy given neither name nor id keeps the name of the template's root.
    if (desc.placed && (desc.name || !desc.id.empty())) o->SetName(desc.name ? *desc.name : desc.id);
    if (desc.tag) o->SetTag(*desc.tag);
    if (desc.layer) o->SetLayer(*desc.layer);
    if (desc.active) o->SetActive(*desc.active);
    Transform& t = o->transform();
    if (desc.position) t.SetLocalPosition(*desc.position);
    if (desc.rotation) t.SetLocalEulerAngles(*desc.rotation);
    if (desc.scale) t.SetLocalScale(*desc.scale);
    // A template's root can thus be known by its own id in the inner scope and by this one in the
    // placing file.
    if (!desc.id.empty()) scope.ids[desc.id] = o;
    for (const ObjectDesc& child : desc.children) PlaceIn(scope, child, &t);
    return *o;
}

void Builder::AddComponents(Scope& scope, Object& o, const ObjectDesc& desc, bool overrideExisting) {
    for (const ComponentDesc& c : desc.components) {
        Component* target = nullptr;
        // A plain object gets a new component for every entry, even two of one type. An override
        // goes to the first component of exactly that type, and adds one only if there is none.
        if (overrideExisting)
            for (const auto& existing : o.components())
                if (&existing->type() == c.type) {
                    target = existing.get();
                    break;
                }
        if (!target) {
            target = o.AddComponent(*c.type);
            // Only new components are listed, so an overridden one is checked once and reported
            // under the file that added it.
            placed_.push_back({target, scope.file, &desc, &c});
        }
        for (const FieldValue& v : c.fields) pending_.push_back({target, &v, &scope, &desc});
    }
}

void Builder::ReadFields() {
    // Template fields come first in the list, the overrides of the placing file after them.
    for (const Pending& p : pending_) {
        PendingReader reader(*this, p);
        try {
            p.value->field->read(*p.component, p.value->value, reader);
        } catch (const std::exception& e) {
            // An exception becomes an ordinary content error, and the remaining fields are still
            // read.
            reader.Fail(e.what());
        }
        if (!p.value->field->fileKind.empty()) namedFiles_.push_back(p);
    }
    pending_.clear();
}

void Builder::Check(ContentErrors* warnings) {
    std::vector<std::string> said;
    for (const Placed& p : placed_) {
        const TypeInfo& type = p.component->type();
        for (const FieldInfo& f : type.fields)
            if (f.required && !f.follow(*p.component, 0))
                errors_.push_back(
                    {*p.file, p.object->path, p.desc->key + "." + f.name, "required " + f.typeName + " is not set"});
        if (!warnings || !type.warnings) continue;
        // The list is reused, so it is cleared to keep one component's warnings from being
        // reported under the next.
        said.clear();
        type.warnings(*p.component, said);
        for (std::string& w : said) warnings->push_back({*p.file, p.object->path, p.desc->key, std::move(w)});
    }
    if (warnings) CheckAcross(*warnings);
    for (const Pending& p : namedFiles_) {
        if (!p.value->value.is_string()) continue;  // reported by ReadFields
        const std::string path = p.value->value.get<std::string>();
        std::string why;
        if (!path.empty() && !content_.CheckFile(p.value->field->fileKind, path, why))
            errors_.push_back({*p.scope->file, p.desc->path, p.value->key, "cannot load " + path + ": " + why});
    }
}

void Builder::CheckAcross(ContentErrors& warnings) const {
    PlacedComponents all;
    std::vector<const TypeInfo*> types;
    for (const Placed& p : placed_) {
        all.push_back(p.component);
        const TypeInfo& type = p.component->type();
        // Each type is asked once however many of its components were placed, and it sees the
        // components of all types.
        if (type.placedWarnings && std::find(types.begin(), types.end(), &type) == types.end()) types.push_back(&type);
    }
    // Finds where the component was written by its address; a component that is not in placed_
    // gets no warning.
    const PlacedWarning warn = [&](const Component& about, std::string warning) {
        for (const Placed& p : placed_)
            if (p.component == &about)
                return warnings.push_back({*p.file, p.object->path, p.desc->key, std::move(warning)});
    };
    for (const TypeInfo* type : types) type->placedWarnings(all, warn);
}

Object* TemplateAsset::Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const {
    ContentErrors errors;
    // A copy joins its parent's scene, or the active scene when it has no parent.
    Builder builder(world, content_, parent ? parent->object().scene() : world.activeScene(), errors);
    Object& root = builder.Place(doc_, doc_.objects.front(), parent);
    builder.ReadFields();
    // One error rejects the whole copy: all errors are reported, the objects are discarded and the
    // caller gets null.
    if (!errors.empty()) {
        for (const ContentError& e : errors) world.ReportContentError(e.ToString());
        world.Discard(root);
        return nullptr;
    }
    // The caller's pose replaces the template's before Build, so components wake with the final
    // one.
    if (position) root.transform().SetPosition(*position);
    if (rotation) root.transform().SetRotation(*rotation);
    world.Build(root);
    return &root;
}

}  // namespace kw
