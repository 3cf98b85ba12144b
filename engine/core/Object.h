#pragma once
// A scene object: a name, a tag, a layer, an active switch, a transform and components.
// Only the world owns objects; everything else holds Ref<Object>.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Transform.h"

namespace kw {

struct TypeInfo;

class Object final : public Tracked {
public:
    ~Object() override;

    const std::string& name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer >= 0 && layer < 32 ? layer : 0; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    World& world() const { return *world_; }
    int scene() const { return scene_; }
    bool IsDestroying() const { return destroying_; }
    // "/Root/Child/Name" from its scene root.
    std::string Path() const;
    std::string DisplayName() const override { return "object " + Path(); }

    template <class T, class... Args>
    T& AddComponent(Args&&... args);
    Component* AddComponent(const TypeInfo& type);

    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // The first component of type T on this object (the transform counts), or nullptr.
    template <class T>
    T* GetComponent() const;
    template <class T>
    void GetComponents(std::vector<T*>& out) const;
    // Depth first from this object; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    // This object, then its parents upward.
    template <class T>
    T* GetComponentInParent() const;
    Component* GetComponent(const TypeInfo& type) const;

private:
    friend class World;
    Object(World& world, std::string name);
    Component& Attach(std::unique_ptr<Component> c, const TypeInfo& type);

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    int scene_ = -1;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool built_ = false;  // false while a scene or template is still filling it in
    bool destroying_ = false;
    size_t ownerIndex_ = 0;
    int rootIndex_ = -1;  // its place among its scene's roots; -1 when it is not a root
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}

template <class T>
T* Object::GetComponent() const {
    if constexpr (std::is_same_v<T, Transform>) {
        return const_cast<Transform*>(&transform_);
    } else {
        if constexpr (std::is_base_of_v<T, Transform>)
            if (auto* t = dynamic_cast<T*>(const_cast<Transform*>(&transform_))) return t;
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) return t;
        return nullptr;
    }
}

template <class T>
void Object::GetComponents(std::vector<T*>& out) const {
    if constexpr (std::is_base_of_v<T, Transform>) out.push_back(const_cast<Transform*>(&transform_));
    for (const auto& c : components_)
        if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroying()) out.push_back(t);
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* c : transform_.children())
        if (T* t = c->object().GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* c : transform_.children()) c->object().GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Object::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->object().GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace kw
