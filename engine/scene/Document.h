#pragma once
// A scene or template file parsed and checked for shape: known keys, value kinds, component types
// and field names. Field values stay JSON until a copy is built, when each component reads them.
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/TypeInfo.h"
#include "engine/math/Math.h"
#include "engine/scene/ContentError.h"

namespace kw {

class Content;
class TemplateAsset;

struct FieldValue {
    const FieldInfo* field;
    Json value;
    std::string key;  // "components[1].closePos", for messages
};

struct ComponentDesc {
    const TypeInfo* type;
    std::vector<FieldValue> fields;
    std::string key;  // "components[1]", for messages
};

struct ObjectDesc {
    std::string id;
    std::string path;  // within its file, for messages: "/Level1/Lever"
    std::optional<std::string> name, tag;
    std::optional<int> layer;
    std::optional<bool> active;
    std::optional<vec3> position, rotation, scale;
    std::shared_ptr<const TemplateAsset> placed;  // set when the object is a copy of a template
    std::vector<ComponentDesc> components;
    std::vector<ObjectDesc> children;
};

struct Document {
    std::string file;
    std::vector<ObjectDesc> objects;
};

// Reads a scene file (isTemplate false) or a template file (exactly one object). The parts that
// could be read are returned even when errors were added, so a check can go on to find more.
std::optional<Document> ParseDocument(const Json& json, const std::string& file, bool isTemplate, Content& content,
                                      ContentErrors& errors);

}  // namespace kw
