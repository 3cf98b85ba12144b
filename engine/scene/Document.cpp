/*
 * Turns a file's JSON into ObjectDesc trees, adding errors to the caller's list and carrying on
 * past a bad key or entry. ParseDocument walks the top-level keys and gives each listed object to
 * one Parser, whose Object calls itself for children and Components for component lists. Types and
 * field names are looked up in the Registry, and a "template" key goes through Content. What fails
 * to read is left unset or left out, so a returned document is complete only if the error list did
 * not grow.
 */
#include "engine/scene/Document.h"

#include "engine/core/Layers.h"
#include "engine/core/Reflect.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeBuilder.h"
#include "engine/scene/Content.h"
#include "engine/scene/TemplateAsset.h"

namespace kw {

namespace {

constexpr const char* kFieldsKey = "fields";

// Holds references to the caller's file name, content and error list, so it must not outlive the
// ParseDocument call that makes it.
class Parser {
public:
    Parser(const std::string& file, Content& content, ContentErrors& errors)
        : file_(file), content_(content), errors_(errors) {}

    void Fail(const std::string& object, std::string key, std::string message) {
        errors_.push_back({file_, object, std::move(key), std::move(message)});
    }

    // ReadNumbers writes three floats from v.x on, so x, y and z must lie side by side in vec3. A
    // wrong shape such as [1, 2] adds an error and leaves the caller's optional empty.
    std::optional<vec3> Vector(const Json& j, const std::string& object, const char* key) {
        vec3 v;
        const detail::NumbersRead read = detail::ReadNumbers(j, &v.x, 3);
        if (read == detail::NumbersRead::Read) return v;
        Fail(object, key,
             read == detail::NumbersRead::OutOfRange ? j.dump() + " has a number out of range for a float"
                                                     : "expected an array of 3 numbers, got " + DescribeJsonType(j));
        return std::nullopt;
    }

    // Fills out in place; a bad value leaves its member unset and the loop goes on, so one pass
    // can find several errors.
    void Object(const Json& j, const std::string& parentPath, size_t index, ObjectDesc& out) {
        std::string fallback = parentPath + "/[" + std::to_string(index) + "]";
        if (!j.is_object()) {
            Fail(fallback, "", "expected an object, got " + DescribeJsonType(j));
            return;
        }
        // The path in messages uses the object's name, as a designer sees it in the file.
        std::string label;
        // A string name wins over the id, even an empty one: name "" with id "lever" gives the
        // fallback, which for the third entry under /Canvas is /Canvas/[2].
        if (j.contains("name") && j["name"].is_string())
            label = j["name"].get<std::string>();
        else if (j.contains("id") && j["id"].is_string())
            label = j["id"].get<std::string>();
        out.path = label.empty() ? fallback : parentPath + "/" + label;
        const std::string& at = out.path;

        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = *it;
            if (key == "id") {
                if (v.is_string() && !v.get<std::string>().empty())
                    out.id = v.get<std::string>();
                else
                    Fail(at, key, "expected a non-empty string");
            } else if (key == "name") {
                if (v.is_string())
                    out.name = v.get<std::string>();
                else
                    Fail(at, key, "expected a string, got " + DescribeJsonType(v));
            } else if (key == "tag") {
                if (!v.is_string())
                    Fail(at, key, "expected a string, got " + DescribeJsonType(v));
                else if (!content_.IsKnownTag(v.get<std::string>()))
                    Fail(at, key, "'" + v.get<std::string>() + "' is not a tag of the project");
                else
                    out.tag = v.get<std::string>();
            } else if (key == "layer") {
                // The fit test must come before get<int>, which would narrow a larger number:
                // 4294967296 would turn into 0 and pass as a layer. A number written 3.0 is no
                // integer to the JSON library and is refused.
                if (v.is_number_integer() && detail::FitsInteger<int>(v) && v.get<int>() >= 0 &&
                    v.get<int>() < Layers::kCount) {
                    out.layer = v.get<int>();
                } else if (v.is_string() && Layers::NameToLayer(v.get<std::string>()) >= 0) {
                    out.layer = Layers::NameToLayer(v.get<std::string>());
                } else {
                    Fail(at, key,
                         v.is_string() ? "'" + v.get<std::string>() + "' is not a layer of the project"
                                       : "expected a layer name or a number 0 to 31");
                }
            } else if (key == "active") {
                if (v.is_boolean())
                    out.active = v.get<bool>();
                else
                    Fail(at, key, "expected true or false, got " + DescribeJsonType(v));
            } else if (key == "position") {
                out.position = Vector(v, at, "position");
            } else if (key == "rotation") {
                out.rotation = Vector(v, at, "rotation");
            } else if (key == "scale") {
                out.scale = Vector(v, at, "scale");
            } else if (key == "template") {
                if (!v.is_string()) {
                    Fail(at, key, "expected a template path, got " + DescribeJsonType(v));
                    continue;
                }
                // The error passed here carries only the place, its message empty. A template that
                // fails to load leaves placed null.
                out.placed = content_.LoadTemplateFor(v.get<std::string>(), errors_, {file_, at, key, ""});
            } else if (key == "components") {
                Components(v, at, out);
            } else if (key == "children") {
                if (!v.is_array()) {
                    Fail(at, key, "expected a list of objects, got " + DescribeJsonType(v));
                    continue;
                }
                // Sized once before the recursion, because each call holds references to its own
                // element and path; growing the list meanwhile would break them. An entry that is
                // no object keeps an empty slot.
                out.children.resize(v.size());
                for (size_t i = 0; i < v.size(); ++i) Object(v[i], at, i, out.children[i]);
            } else {
                Fail(at, key, "unknown key");
            }
        }
        // This runs after the children have been read, so when a parent and its child share an id,
        // the child enters it first and the error is placed at the parent.
        if (!out.id.empty()) {
            if (!ids_.insert(out.id).second) Fail(at, "id", "the id '" + out.id + "' is used twice in this file");
        }
    }

    // Bad entries are skipped, so positions in out.components can differ from the file. The prefix
    // keeps the file's index: with entry 0 bad, entry 1 lands first in the list but is still
    // called components[1].
    void Components(const Json& list, const std::string& at, ObjectDesc& out) {
        if (!list.is_array()) {
            Fail(at, "components", "expected a list of components, got " + DescribeJsonType(list));
            return;
        }
        for (size_t i = 0; i < list.size(); ++i) {
            const Json& c = list[i];
            std::string prefix = "components[" + std::to_string(i) + "]";
            if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
                Fail(at, prefix, "expected a component {\"type\": \"Name\", ...}");
                continue;
            }
            std::string typeName = c["type"].get<std::string>();
            const TypeInfo* type = Registry::Get().Find(typeName);
            if (!type) {
                Fail(at, prefix + ".type", "unknown component type '" + typeName + "'");
                continue;
            }
            // A type without a create function cannot be made from a file. Transform is refused by
            // its C++ type; position, rotation and scale are keys of the object itself.
            if (!type->create || type->cppType == typeid(Transform)) {
                Fail(at, prefix + ".type", "'" + typeName + "' cannot be added to an object");
                continue;
            }
            ComponentDesc desc{type, {}, prefix};
            auto addField = [&](const std::string& name, const Json& value, const std::string& key) {
                const FieldInfo* f = type->FindField(name);
                if (!f) {
                    Fail(at, key, typeName + " has no field '" + name + "'");
                    return;
                }
                desc.fields.push_back({f, value, key});
            };
            for (auto it = c.begin(); it != c.end(); ++it) {
                if (it.key() == "type") continue;
                // "fields": {...} names fields that the entry's own keys cannot, such as one
                // called "type".
                if (it.key() == kFieldsKey && !type->FindField(kFieldsKey)) {
                    if (!it->is_object()) {
                        Fail(at, prefix + "." + kFieldsKey,
                             "expected an object of field values, got " + DescribeJsonType(*it));
                        continue;
                    }
                    for (auto f = it->begin(); f != it->end(); ++f)
                        addField(f.key(), *f, prefix + "." + kFieldsKey + "." + f.key());
                    continue;
                }
                addField(it.key(), *it, prefix + "." + it.key());
            }
            out.components.push_back(std::move(desc));
        }
    }

private:
    const std::string& file_;
    Content& content_;
    ContentErrors& errors_;
    // Ids seen so far in the whole file, at every depth, not just among siblings.
    std::set<std::string> ids_;
};

}  // namespace

std::optional<Document> ParseDocument(const Json& json, const std::string& file, bool isTemplate, Content& content,
                                      ContentErrors& errors) {
    Parser p(file, content, errors);
    if (!json.is_object()) {
        p.Fail("", "", "expected an object with \"format\" and \"objects\"");
        return std::nullopt;
    }
    Document doc;
    doc.file = file;
    bool sawObjects = false;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (it.key() == "format") {
            if (*it != "keyway-scene/1") p.Fail("", "format", "expected \"keyway-scene/1\"");
        } else if (it.key() == "objects") {
            sawObjects = true;
            if (!it->is_array()) {
                p.Fail("", "objects", "expected a list of objects, got " + DescribeJsonType(*it));
                continue;
            }
            doc.objects.resize(it->size());
            for (size_t i = 0; i < it->size(); ++i) p.Object((*it)[i], "", i, doc.objects[i]);
        } else {
            p.Fail("", it.key(), "unknown key");
        }
    }
    if (isTemplate && sawObjects && doc.objects.size() != 1)
        p.Fail("", "objects",
               "a template holds exactly one object, this one has " + std::to_string(doc.objects.size()));
    if (isTemplate && !sawObjects) p.Fail("", "objects", "a template holds exactly one object");
    // A template of two objects has both parsed before it is refused, so their own errors are
    // listed too. A template that is returned has exactly one entry in objects.
    if (isTemplate && doc.objects.size() != 1) return std::nullopt;
    return doc;
}

}  // namespace kw
