#pragma once
// Meshes in the scene: a MeshHolder says which mesh an object has, a MeshRenderer draws it.
//
// MeshHolder.mesh is the mesh asset ("builtin:cube", "meshes/ramp.json"). Game code that changes
// the geometry takes the object's own copy with EditMesh() (made from the current mesh on first
// use; every call counts as a change, and the renderer uploads the changed vertices into the same
// GPU buffers when the sizes stay the same), or gives the object a new mesh with SetMesh (a merge
// result, say).
//
// MeshRenderer draws its object's mesh lit by the scene's directional light. Its material colour
// is `color` times the colour of the shared `material` asset ("keyway-material/1", white when none):
//
//   {"format": "keyway-material/1", "color": [r, g, b, a]}      (components 0 to 1)
//
// Per-renderer colour properties (SetColor / GetColor, or "colorProperties" in a scene:
// [{"name": "_ColorProp", "color": [r, g, b, a]}]) belong to one renderer only; the property
// "_ColorProp" replaces the material colour for that renderer, so many objects can share one
// material in different colours. Vertex colours multiply the shown colour. Meshes are opaque.
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Mesh.h"
#include "engine/core/Reflect.h"

namespace kw {

struct Material {
    Color color;

    static constexpr const char* kAssetName = "material";
    static std::shared_ptr<const Material> LoadAsset(const std::string& file, std::string& error);
};

struct ColorProperty {
    std::string name;
    Color color;
    template <class V>
    void Fields(V& v) {
        v("name", name);
        v("color", color);
    }
};

class MeshHolder : public Component {
public:
    KW_COMPONENT(MeshHolder, Component)
    static void Reflect(TypeBuilder<MeshHolder>& t);

    Asset<Mesh> mesh;

    // What the object shows: its own mesh if it has one, else the asset (null when neither).
    const Mesh* current() const;
    std::shared_ptr<const Mesh> sharedMesh() const;
    // The object's own copy, for changing its vertices (and anything else); counts as a change.
    Mesh& EditMesh();
    // Makes m the object's own mesh.
    void SetMesh(Mesh m);
    // Goes back to showing the asset.
    void ResetToAsset();
    bool hasOwnMesh() const { return own_ != nullptr; }
    // Grows with every edit or assignment; the renderer uploads a mesh again when it grew.
    uint64_t revision() const { return revision_; }

private:
    std::shared_ptr<Mesh> own_;
    uint64_t revision_ = 0;
};

class MeshRenderer : public Behaviour {
public:
    KW_COMPONENT(MeshRenderer, Behaviour)
    static void Reflect(TypeBuilder<MeshRenderer>& t);

    static constexpr std::string_view kColorProperty = "_ColorProp";

    Color color;
    bool castShadows = true;
    bool receiveShadows = true;
    Asset<Material> material;

    // This renderer's own value of a colour property.
    void SetColor(const std::string& property, Color value);
    // This renderer's value of the property if it has one, else the material colour.
    Color GetColor(const std::string& property) const;
    bool HasColor(std::string_view property) const;
    // Forgets this renderer's own property values.
    void ClearColors();
    std::vector<ColorProperty> colorProperties() const { return properties_; }
    void SetColorProperties(std::vector<ColorProperty> properties);
    // The material colour, or "_ColorProp" when this renderer has it.
    Color shownColor() const;

    // The mesh holder on the same object; null when there is none.
    MeshHolder* holder() const;

    void OnEnable() override;
    void OnDisable() override;

    // Kept by the renderer between frames: the world placement it last saw and what follows from
    // it (unchanged while the transform's change stamp is). Not part of the scene.
    struct DrawCache {
        uint32_t stamp = ~0u;
        mat4 model{1.0f};
        glm::mat3 normal{1.0f};  // inverse transpose of the model matrix's linear part
        float maxScale = 1;      // the longest axis of the model matrix
        bool mirrored = false;   // a negative scale turns the mesh's winding
    };
    DrawCache& drawCache() const { return cache_; }

private:
    std::vector<ColorProperty> properties_;
    bool hasColorProp_ = false;
    Color colorProp_;
    mutable Ref<MeshHolder> holder_;
    mutable DrawCache cache_;
};

}  // namespace kw
