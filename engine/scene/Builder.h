#pragma once
// Builds objects from parsed files into a world without waking them: first every object and
// component, then every field, so references can point anywhere in the file. The caller wakes the
// result with World::Build, or throws it away with World::Discard when errors were found.
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/scene/Content.h"
#include "engine/scene/Document.h"

namespace kw {

class Object;
class Transform;
class World;

class Builder {
public:
    Builder(World& world, Content& content, int scene, ContentErrors& errors)
        : world_(world), content_(content), scene_(scene), errors_(errors) {}

    // Places one object of a document (and its children) under parent, or at the scene's root.
    // Each document placed this way shares one scope of ids.
    Object& Place(const Document& doc, const ObjectDesc& desc, Transform* parent);
    // Reads every field given so far. Call once, after the last Place.
    void ReadFields();
    // Reports each required reference that the placed components still leave unset and each
    // content file named by a field that does not decode (a picture, a font: files otherwise read
    // only when first used). With warnings, also adds what each component's type warns about
    // (TypeInfo::warnings) and what each type warns about across all the placed components
    // (TypeInfo::placedWarnings). Call after ReadFields.
    void Check(ContentErrors* warnings = nullptr);

private:
    struct Scope {
        const std::string* file;
        std::unordered_map<std::string, Object*> ids;
    };
    struct Pending {
        Component* component;
        const FieldValue* value;
        Scope* scope;
        const ObjectDesc* desc;
    };
    struct Placed {
        Component* component;
        const std::string* file;
        const ObjectDesc* object;
        const ComponentDesc* desc;
    };
    friend class PendingReader;

    Object& PlaceIn(Scope& scope, const ObjectDesc& desc, Transform* parent);
    Scope& ScopeFor(const Document& doc);
    void AddComponents(Scope& scope, Object& o, const ObjectDesc& desc, bool overrideExisting);
    void CheckAcross(ContentErrors& warnings) const;

    World& world_;
    Content& content_;
    int scene_;
    ContentErrors& errors_;
    std::deque<Scope> scopes_;  // stable addresses for Pending
    std::unordered_map<const Document*, Scope*> documentScopes_;
    std::vector<Pending> pending_;
    std::vector<Pending> namedFiles_;  // values of fields that name content files, for Check
    std::vector<Placed> placed_;
};

}  // namespace kw
