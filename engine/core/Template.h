#pragma once
// An object stored as a model (a template file), copied into the world at run time.
// The scene module supplies the source; the core only asks it for copies.
#include <memory>
#include <string>

#include "engine/math/Math.h"

namespace kw {

class Object;
class Transform;
class World;

class TemplateSource {
public:
    virtual ~TemplateSource() = default;
    virtual const std::string& path() const = 0;
    // A fully woken copy: under parent (keeping the template's local placement) or at the root of
    // the active scene; position and rotation, when given, are world values for the copy's root.
    virtual Object* Instantiate(World& world, Transform* parent, const vec3* position, const quat* rotation) const = 0;
};

class Template {
public:
    Template() = default;
    explicit Template(std::shared_ptr<const TemplateSource> source) : source_(std::move(source)) {}
    explicit operator bool() const { return source_ != nullptr; }
    const std::string& path() const;
    const TemplateSource* source() const { return source_.get(); }

private:
    std::shared_ptr<const TemplateSource> source_;
};

inline const std::string& Template::path() const {
    static const std::string none;
    return source_ ? source_->path() : none;
}

}  // namespace kw
