/*
 * Connects a collider component to the physics world and answers two geometric questions about it:
 * which body it belongs to and which of its points is nearest to a given one. The enable, disable
 * and destroy hooks pass the collider on to the world's implementation, and the last two reach it
 * through the shared body_ record. ClosestPoint works from the component's own fields and
 * transform, not from the physics engine's shape, so it also answers for a collider that is in no
 * world.
 */
#include "engine/physics/Collider.h"

#include <limits>

#include "engine/core/TypeBuilder.h"
#include "engine/physics/PhysicsInternal.h"

namespace kw {

using Access = PhysicsWorldAccess;

Collider::Collider() = default;

Collider::~Collider() {
    // body_ is freed only after this destructor's body returns, so the record still exists during
    // the call. The derived shape is already gone by then: a dynamic_cast to BoxCollider and the
    // like would fail here.
    if (body_ && body_->impl) body_->impl->ForgetCollider(*this, false);
}

void Collider::Reflect(TypeBuilder<Collider>& t) {
    t.Field("center", &Collider::center).Field("isTrigger", &Collider::isTrigger);
}

void Collider::OnEnable() {
    if (PhysicsWorld::Impl* impl = ImplOf(*this)) impl->EnableCollider(*this);
}

void Collider::OnDisable() {
    if (body_ && body_->impl) body_->impl->DisableCollider(*this, IsDestroying());
}

void Collider::OnDestroy() {
    if (body_ && body_->impl) body_->impl->ForgetCollider(*this, true);
}

Rigidbody* Collider::attachedRigidbody() const {
    // An enabled record with no rigidbody means a static collider, so null is returned at once
    // without walking up the parents.
    if (body_ && body_->enabled) return body_->rigidbody ? body_->rigidbody->owner : nullptr;
    // Not in a physics world: the body it would belong to.
    for (const Transform* t = &transform(); t; t = t->parent())
        if (auto* r = t->object().GetComponent<Rigidbody>(); r && r->isActiveAndEnabled()) return r;
    return nullptr;
}

namespace {

vec3 ClosestOnSegment(vec3 a, vec3 b, vec3 p) {
    vec3 ab = b - a;
    float len2 = glm::dot(ab, ab);
    // The two ends coincide when a capsule is no longer than its two caps; t is then 0 instead of
    // 0/0.
    float t = len2 > 0 ? std::clamp(glm::dot(p - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    return a + ab * t;
}

vec3 ClosestOnTriangle(vec3 p, vec3 a, vec3 b, vec3 c) {
    // Regions of the triangle's corners, edges and face in turn.
    vec3 ab = b - a, ac = c - a, ap = p - a;
    float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
    if (d1 <= 0 && d2 <= 0) return a;
    vec3 bp = p - b;
    float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
    if (d3 >= 0 && d4 <= d3) return b;
    // va, vb and vc are the unnormalised weights of a, b and c; one at or below 0 puts p's
    // projection on or beyond the opposite edge. With a=(0,0,0), b=(4,0,0), c=(0,4,0) and
    // p=(1,-2,0), d1=4, d3=-12 and vc=-128, so the edge ab gives 4/16 of the way: (1,0,0).
    float vc = d1 * d4 - d3 * d2;
    if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
    vec3 cp = p - c;
    float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
    if (d6 >= 0 && d5 <= d6) return c;
    float vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
    float va = d3 * d6 - d5 * d4;
    if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
    // Only the face is left. For the same triangle and p=(1,1,3), va=128 and vb=vc=64, giving
    // (1,1,0).
    float denom = 1.0f / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

float Positive(float v) { return std::isfinite(v) && v != 0 ? std::abs(v) : 1e-3f; }

}  // namespace

vec3 Collider::ClosestPoint(vec3 point) const {
    if (!Finite(point)) return point;
    const Transform& t = transform();
    // Mirrored objects have negative scale, which would turn the box's clamp range inside out and
    // make radii negative.
    vec3 s = glm::abs(t.lossyScale());
    vec3 c = Finite(center) ? center : vec3(0);
    vec3 world = t.TransformPoint(c);
    quat rot = t.rotation();
    if (auto* box = dynamic_cast<const BoxCollider*>(this)) {
        vec3 half = vec3(Positive(box->size.x), Positive(box->size.y), Positive(box->size.z)) * s * 0.5f;
        // Only the rotation is undone, because half already contains the scale.
        vec3 local = glm::inverse(rot) * (point - world);
        return world + rot * glm::clamp(local, -half, half);
    }
    if (auto* sphere = dynamic_cast<const SphereCollider*>(this)) {
        float r = Positive(sphere->radius) * std::max({s.x, s.y, s.z});
        vec3 d = point - world;
        float len = glm::length(d);
        // Past the test len exceeds r, which is not negative, so the division is never by zero.
        return len <= r ? point : world + d * (r / len);
    }
    float r = 0, h = 0;
    vec3 axis = kUp;
    if (auto* cap = dynamic_cast<const CapsuleCollider*>(this)) {
        // The enum's order X, Y, Z must match the vector indices, since s[a] reads the scale along
        // the capsule. Direction X with scale (3,1,2), radius 0.5 and height 2 gives r=1, h=6 and
        // a half segment of 2.
        int a = int(cap->direction);
        float across = a == 0 ? std::max(s.y, s.z) : a == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
        r = Positive(cap->radius) * across;
        h = std::max(Positive(cap->height) * s[a], 2 * r);
        axis = rot * (a == 0 ? kRight : a == 1 ? kUp : kForward);
    } else if (auto* character = dynamic_cast<const CharacterCapsule*>(this)) {
        r = Positive(character->radius) * std::max(s.x, s.z);
        h = std::max(Positive(character->height) * s.y, 2 * r);
        axis = kUp;  // the character's capsule always stands upright
    } else if (auto* mc = dynamic_cast<const MeshCollider*>(this)) {
        if (!mc->mesh) return point;
        const Mesh& m = *mc->mesh;
        const mat4& toWorld = t.localToWorld();
        vec3 best = point;
        float bestDistance = std::numeric_limits<float>::infinity();
        for (const auto& sub : m.subMeshes)
            for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                // A triangle with an index past the vertices is skipped whole; if none is usable,
                // best is still the query point.
                if (sub[i] >= m.vertices.size() || sub[i + 1] >= m.vertices.size() || sub[i + 2] >= m.vertices.size())
                    continue;
                vec3 a = vec3(toWorld * vec4(m.vertices[sub[i]], 1));
                vec3 b = vec3(toWorld * vec4(m.vertices[sub[i + 1]], 1));
                vec3 cc = vec3(toWorld * vec4(m.vertices[sub[i + 2]], 1));
                vec3 q = ClosestOnTriangle(point, a, b, cc);
                float d = glm::distance(q, point);
                if (d < bestDistance) {
                    bestDistance = d;
                    best = q;
                }
            }
        return best;
    } else {
        return point;
    }
    // h was raised to at least 2r above, so half is never negative; at exactly 2r the capsule acts
    // as a sphere.
    float half = h * 0.5f - r;
    vec3 onAxis = ClosestOnSegment(world - axis * half, world + axis * half, point);
    vec3 d = point - onAxis;
    float len = glm::length(d);
    return len <= r ? point : onAxis + d * (r / len);
}

// ---------------------------------------------------------------- records

Object& Collision::object() const { return collider->object(); }
Transform& Collision::transform() const { return collider->transform(); }
// Looked up at each call, so the answer follows later changes of parent or body.
Rigidbody* RaycastHit::rigidbody() const { return collider ? collider->attachedRigidbody() : nullptr; }
Transform* RaycastHit::transform() const { return collider ? &collider->transform() : nullptr; }

void BoxCollider::Reflect(TypeBuilder<BoxCollider>& t) { t.Field("size", &BoxCollider::size); }

void SphereCollider::Reflect(TypeBuilder<SphereCollider>& t) { t.Field("radius", &SphereCollider::radius); }

void CapsuleCollider::Reflect(TypeBuilder<CapsuleCollider>& t) {
    t.Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
}

void MeshCollider::Reflect(TypeBuilder<MeshCollider>& t) { t.Field("mesh", &MeshCollider::mesh); }

}  // namespace kw
