/*
 * Keeps a tree of placements whose world values are worked out on demand. A setter changes local
 * values and marks the whole subtree dirty; the first read afterwards rebuilds the world matrix
 * and rotation, bringing dirty ancestors up to date on the way. Setters that take world values
 * convert them into the parent's space and store the result as local values, so the cache can be
 * rebuilt from those alone.
 */
#include "engine/core/Transform.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace kw {

// Goes on through children already dirty, so that their stamps grow with each change as well.
void Transform::MarkDirty() {
    ++changeStamp_;
    dirty_ = true;
    for (Transform* c : children_) c->MarkDirty();
}

void Transform::Recompute() const {
    // Scale applies first, then rotation, then translation. A child at local (1, 0, 0) under an
    // unrotated parent at (10, 0, 0) with scale 2 lands at (12, 0, 0).
    mat4 local = glm::translate(mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                 glm::scale(mat4(1.0f), localScale_);
    if (parent_) {
        localToWorld_ = parent_->localToWorld() * local;
        // Kept apart from the matrix, whose axes also carry scale and shear. Normalizing stops
        // rounding from building up along the chain.
        rotation_ = glm::normalize(parent_->rotation() * localRotation_);
    } else {
        localToWorld_ = local;
        rotation_ = localRotation_;
    }
    dirty_ = false;
}

const mat4& Transform::localToWorld() const {
    if (dirty_) Recompute();
    return localToWorld_;
}

// Inverts on each call and caches nothing, so take it once for a batch of points.
mat4 Transform::worldToLocal() const { return glm::inverse(localToWorld()); }

vec3 Transform::position() const { return vec3(localToWorld()[3]); }

quat Transform::rotation() const {
    if (dirty_) Recompute();
    return rotation_;
}

vec3 Transform::lossyScale() const {
    vec3 s = localScale_;
    for (const Transform* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}

void Transform::SetLocalPosition(vec3 p) {
    localPosition_ = p;
    MarkDirty();
}

void Transform::SetLocalRotation(quat r) {
    localRotation_ = glm::normalize(r);
    MarkDirty();
}

void Transform::SetLocalScale(vec3 s) {
    localScale_ = s;
    MarkDirty();
}

void Transform::SetPosition(vec3 p) { SetLocalPosition(parent_ ? vec3(parent_->worldToLocal() * vec4(p, 1.0f)) : p); }

// Solves parent * local = r for local.
void Transform::SetRotation(quat r) { SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * r : r); }

void Transform::SetPositionAndRotation(vec3 p, quat r) {
    // Both local values depend on the parent alone, so the subtree is marked once for the two.
    localPosition_ = parent_ ? vec3(parent_->worldToLocal() * vec4(p, 1.0f)) : p;
    localRotation_ = glm::normalize(parent_ ? glm::inverse(parent_->rotation()) * r : r);
    MarkDirty();
}

void Transform::LookAt(vec3 worldPoint, vec3 worldUp) {
    vec3 d = worldPoint - position();
    // A target at this very position gives no direction, so the rotation stays as it is.
    if (glm::length(d) > 1e-6f) SetRotation(LookRotation(d, worldUp));
}

void Transform::Translate(vec3 delta, bool relativeToSelf) {
    // TransformDirection only rotates, so delta is a world distance whatever the scale.
    SetPosition(position() + (relativeToSelf ? TransformDirection(delta) : delta));
}

void Transform::Rotate(vec3 eulerDegrees, bool relativeToSelf) {
    quat q = Euler(eulerDegrees);
    // Multiplying on the right turns about the object's own axes, on the left about the world's.
    if (relativeToSelf)
        SetLocalRotation(localRotation_ * q);
    else
        SetRotation(q * rotation());
}

vec3 Transform::TransformPoint(vec3 p) const { return vec3(localToWorld() * vec4(p, 1.0f)); }
vec3 Transform::InverseTransformPoint(vec3 p) const { return vec3(worldToLocal() * vec4(p, 1.0f)); }
// The 0 in w leaves out the translation, while the 1 used for points includes it.
vec3 Transform::TransformVector(vec3 v) const { return vec3(localToWorld() * vec4(v, 0.0f)); }
vec3 Transform::InverseTransformVector(vec3 v) const { return vec3(worldToLocal() * vec4(v, 0.0f)); }

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &ancestor) return true;
    return false;
}

Transform* Transform::GetChild(int index) const {
    return index >= 0 && index < int(children_.size()) ? children_[index] : nullptr;
}

// Takes one name per level: "A/B" looks for A among the children, then for B under it. The first
// child of a name wins and there is no way back, so a B under a second A is not found. An empty
// path gives nullptr.
Transform* Transform::Find(std::string_view path) const {
    const Transform* t = this;
    while (!path.empty() && t) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : t->children_)
            if (c->object().name() == part) {
                next = c;
                break;
            }
        t = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(t == this ? nullptr : t);
}

int Transform::GetSiblingIndex() const {
    if (!parent_) return object().world().RootIndex(object());
    auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
    return int(it - parent_->children_.begin());
}

void Transform::DetachFromParent() {
    if (!parent_) return;
    // From the back: an object ending frees its children last first, each then found at once.
    auto& siblings = parent_->children_;
    // base() of the next reverse iterator points at the found element itself, which erase needs.
    siblings.erase(std::next(std::find(siblings.rbegin(), siblings.rend(), this)).base());
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && parent->IsChildOf(*this)) return;  // would make a cycle: refused
    // Read before Reparent, as these values depend on the old parent.
    vec3 worldPos = position();
    quat worldRot = rotation();
    vec3 worldScale = lossyScale();
    object().world().Reparent(object(), parent ? &parent->object() : nullptr);
    if (keepWorld) {
        localPosition_ = parent ? vec3(parent->worldToLocal() * vec4(worldPos, 1.0f)) : worldPos;
        localRotation_ = parent ? glm::normalize(glm::inverse(parent->rotation()) * worldRot) : worldRot;
        vec3 ps = parent ? parent->lossyScale() : vec3(1);
        // Divides by the parent's size and puts its sign back: world 3 under -2 gives -1.5. A zero
        // parent scale gives 0 instead of a division by zero.
        localScale_ = worldScale / glm::max(glm::abs(ps), vec3(1e-9f)) * glm::sign(ps);
    }
    // Needed without keepWorld too: the local values then stay and the world placement changes.
    MarkDirty();
}

}  // namespace kw
