/*
 * Keeps what an object draws: which mesh, in which colour, with which shadow flags, and loads
 * material files. MeshHolder shows its own copy in preference to the asset and raises a revision
 * at each change, which tells the GPU side to upload again. MeshRenderer mirrors one special
 * colour property outside its list, so that shownColor needs no search by name. Enabling and
 * disabling move it in and out of the world's list, which the frame's drawing walks.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Files.h"
#include "engine/core/TypeBuilder.h"
#include "engine/core/World.h"

namespace kw {

namespace {

Color Multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

}  // namespace

std::shared_ptr<const Material> Material::LoadAsset(const std::string& file, std::string& error) {
    auto parsed = ReadJsonFile(file, file, error);
    if (!parsed) return nullptr;
    const Json& j = *parsed;
    if (!j.is_object() || !j.contains("format") || j["format"] != "keyway-material/1") {
        error = file + ": not a material file (\"format\" must be \"keyway-material/1\")";
        return nullptr;
    }
    // The colour starts at its default, so a file with only "format" is accepted. A key other than
    // "format" and "color" refuses the file, so a misspelt one is reported.
    auto m = std::make_shared<Material>();
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "format") continue;
        if (it.key() != "color") {
            error = file + ": unknown key \"" + it.key() + "\"";
            return nullptr;
        }
        const detail::NumbersRead read = detail::ReadColor(*it, m->color);
        if (read == detail::NumbersRead::WrongShape) {
            error = file + ": \"color\" must be [r, g, b, a]";
            return nullptr;
        }
        if (read == detail::NumbersRead::OutOfRange) {
            error = file + ": \"color\": colour components are 0 to 1, got " + it->dump();
            return nullptr;
        }
    }
    return m;
}

// ---- MeshHolder

void MeshHolder::Reflect(TypeBuilder<MeshHolder>& t) { t.Field("mesh", &MeshHolder::mesh); }

const Mesh* MeshHolder::current() const { return own_ ? own_.get() : mesh.get(); }

std::shared_ptr<const Mesh> MeshHolder::sharedMesh() const {
    if (own_) return own_;
    return mesh.shared();
}

Mesh& MeshHolder::EditMesh() {
    // The first call copies the asset, or starts empty without one, so the shared asset stays
    // untouched. Writing through a reference kept from an earlier call does not raise the
    // revision, so a mesh already uploaded would not be refreshed.
    if (!own_) own_ = std::make_shared<Mesh>(mesh ? *mesh : Mesh{});
    ++revision_;
    return *own_;
}

void MeshHolder::SetMesh(Mesh m) {
    own_ = std::make_shared<Mesh>(std::move(m));
    ++revision_;
}

void MeshHolder::ResetToAsset() {
    own_.reset();
    ++revision_;
}

// ---- MeshRenderer

void MeshRenderer::Reflect(TypeBuilder<MeshRenderer>& t) {
    t.Field("color", &MeshRenderer::color)
        .Field("castShadows", &MeshRenderer::castShadows)
        .Field("receiveShadows", &MeshRenderer::receiveShadows)
        .Field("material", &MeshRenderer::material)
        .Property("colorProperties", &MeshRenderer::colorProperties, &MeshRenderer::SetColorProperties);
}

void MeshRenderer::SetColor(const std::string& property, Color value) {
    // The special property is stored twice: here for shownColor, and below in the list that
    // GetColor and colorProperties read.
    if (property == kColorProperty) {
        hasColorProp_ = true;
        colorProp_ = value;
    }
    for (ColorProperty& p : properties_)
        if (p.name == property) {
            p.color = value;
            return;
        }
    properties_.push_back({property, value});
}

Color MeshRenderer::GetColor(const std::string& property) const {
    for (const ColorProperty& p : properties_)
        if (p.name == property) return p.color;
    return material ? Multiply(color, material->color) : color;
}

bool MeshRenderer::HasColor(std::string_view property) const {
    for (const ColorProperty& p : properties_)
        if (p.name == property) return true;
    return false;
}

void MeshRenderer::ClearColors() {
    properties_.clear();
    hasColorProp_ = false;
}

void MeshRenderer::SetColorProperties(std::vector<ColorProperty> properties) {
    ClearColors();
    // Going through SetColor keeps the mirrored colour in step and merges repeated names, the last
    // one winning.
    for (const ColorProperty& p : properties) SetColor(p.name, p.color);
}

Color MeshRenderer::shownColor() const {
    if (hasColorProp_) return colorProp_;
    return material ? Multiply(color, material->color) : color;
}

MeshHolder* MeshRenderer::holder() const {
    // The holder found is remembered, and looked up again once it is gone or being destroyed.
    MeshHolder* h = holder_.Get();
    if (!h || h->IsDestroying()) {
        h = GetComponent<MeshHolder>();
        holder_ = h;
    }
    return h;
}

void MeshRenderer::OnEnable() { world().enabled<MeshRenderer>().Add(*this); }
void MeshRenderer::OnDisable() { world().enabled<MeshRenderer>().RemoveUnordered(*this); }

}  // namespace kw
