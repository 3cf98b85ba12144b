#pragma once
// A parsed template file; every copy is built from it.
#include "engine/core/Template.h"
#include "engine/scene/Document.h"

namespace kw {

class Content;

class TemplateAsset final : public TemplateSource {
public:
    TemplateAsset(std::string path, Document doc, Content& content)
        : path_(std::move(path)), doc_(std::move(doc)), content_(content) {}

    const std::string& path() const override { return path_; }
    const ObjectDesc& root() const { return doc_.objects.front(); }
    const Document& document() const { return doc_; }
    // Builds a copy; logs the errors and returns nullptr if a reference in it cannot be resolved.
    Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const override;

private:
    std::string path_;
    Document doc_;
    Content& content_;
};

}  // namespace kw
