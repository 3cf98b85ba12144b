#pragma once
// Placement of an object: a local position, rotation and scale under an optional parent.
// World values are cached and recomputed lazily after any change up the chain.
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Math.h"

namespace kw {

class Transform final : public Component {
public:
    KW_COMPONENT(Transform, Component)

    Transform* parent() const { return parent_; }
    // keepWorld keeps the world placement (position, rotation, and scale as nearly as it can).
    void SetParent(Transform* parent, bool keepWorld = true);
    Transform& root();
    bool IsChildOf(const Transform& ancestor) const;  // true for itself too

    int childCount() const { return int(children_.size()); }
    Transform* GetChild(int index) const;
    // A direct child by name, or a descendant by "A/B/C"; nullptr when absent.
    Transform* Find(std::string_view path) const;
    int GetSiblingIndex() const;
    const std::vector<Transform*>& children() const { return children_; }

    vec3 localPosition() const { return localPosition_; }
    quat localRotation() const { return localRotation_; }
    vec3 localScale() const { return localScale_; }
    vec3 localEulerAngles() const { return EulerAngles(localRotation_); }
    void SetLocalPosition(vec3 p);
    void SetLocalRotation(quat r);
    void SetLocalEulerAngles(vec3 degrees) { SetLocalRotation(Euler(degrees)); }
    void SetLocalScale(vec3 s);

    vec3 position() const;
    quat rotation() const;
    vec3 eulerAngles() const { return EulerAngles(rotation()); }
    // The world scale ignoring any shear from rotated, non-uniformly scaled parents.
    vec3 lossyScale() const;
    void SetPosition(vec3 p);
    void SetRotation(quat r);
    void SetEulerAngles(vec3 degrees) { SetRotation(Euler(degrees)); }
    void SetPositionAndRotation(vec3 p, quat r);

    vec3 forward() const { return rotation() * kForward; }
    vec3 right() const { return rotation() * kRight; }
    vec3 up() const { return rotation() * kUp; }
    void SetForward(vec3 f) { SetRotation(LookRotation(f, kUp)); }

    void LookAt(vec3 worldPoint, vec3 worldUp = kUp);
    void LookAt(const Transform& target, vec3 worldUp = kUp) { LookAt(target.position(), worldUp); }
    void Translate(vec3 delta, bool relativeToSelf = true);
    void Rotate(vec3 eulerDegrees, bool relativeToSelf = true);

    const mat4& localToWorld() const;
    mat4 worldToLocal() const;
    vec3 TransformPoint(vec3 p) const;
    vec3 InverseTransformPoint(vec3 p) const;
    vec3 TransformDirection(vec3 d) const { return rotation() * d; }
    vec3 InverseTransformDirection(vec3 d) const { return glm::inverse(rotation()) * d; }
    vec3 TransformVector(vec3 v) const;
    vec3 InverseTransformVector(vec3 v) const;

    // Grows whenever this transform's world placement changes, so followers (colliders, the
    // renderer) can tell a moved transform from a still one without comparing matrices.
    uint32_t changeStamp() const { return changeStamp_; }

private:
    friend class Object;
    friend class World;
    void MarkDirty();
    void Recompute() const;
    void DetachFromParent();

    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    vec3 localPosition_{0, 0, 0};
    quat localRotation_{1, 0, 0, 0};
    vec3 localScale_{1, 1, 1};
    uint32_t changeStamp_ = 0;
    mutable bool dirty_ = true;
    mutable mat4 localToWorld_{1.0f};
    mutable quat rotation_{1, 0, 0, 0};
};

}  // namespace kw
