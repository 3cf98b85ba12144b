#pragma once
// Colliders: shapes on an object, placed by its transform (scale included). A collider under a
// Rigidbody (on its object or a parent, the nearest enabled one) is part of that body; otherwise it
// is static and follows its transform when moved. A trigger collider reports overlaps instead of
// colliding; on a body it rides along with it.
//
// Sizes and radii must be above 0: anything else is reported once and taken as its magnitude (or
// 1 mm). A sphere scales by the largest axis of its object's scale, a capsule's radius by the
// larger of the two axes across it.
#include <memory>

#include "engine/core/Mesh.h"
#include "engine/core/Reflect.h"

namespace kw {

class Rigidbody;
class PhysicsWorld;

class Collider : public Behaviour {
public:
    KW_COMPONENT(Collider, Behaviour)
    Collider();  // out of line, with the destructor: Body is complete only in the physics module
    ~Collider() override;

    vec3 center{0, 0, 0};
    bool isTrigger = false;

    // The body this collider belongs to, if any.
    Rigidbody* attachedRigidbody() const;
    // The point of this collider nearest to point (point itself when inside).
    vec3 ClosestPoint(vec3 point) const;

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;  // volumes it is in hear it leave

    static void Reflect(TypeBuilder<Collider>& t);

    // Physics internals: the shape's handle in the physics world.
    struct Body;
    Body* body() const { return body_.get(); }

protected:
    friend struct PhysicsWorldAccess;
    std::unique_ptr<Body> body_;
};

class BoxCollider : public Collider {
public:
    KW_COMPONENT(BoxCollider, Collider)
    vec3 size{1, 1, 1};
    static void Reflect(TypeBuilder<BoxCollider>& t);
};

class SphereCollider : public Collider {
public:
    KW_COMPONENT(SphereCollider, Collider)
    float radius = 0.5f;
    static void Reflect(TypeBuilder<SphereCollider>& t);
};

enum class CapsuleDirection { X, Y, Z };
KW_ENUM_NAMES(CapsuleDirection, "X", "Y", "Z")

class CapsuleCollider : public Collider {
public:
    KW_COMPONENT(CapsuleCollider, Collider)
    float radius = 0.5f;
    float height = 2.0f;  // end to end, caps included
    CapsuleDirection direction = CapsuleDirection::Y;
    static void Reflect(TypeBuilder<CapsuleCollider>& t);
};

// A static triangle mesh (on a body it follows its transform; it never is part of a dynamic body's
// shape, and saying so is reported once). Every sub-mesh collides.
class MeshCollider : public Collider {
public:
    KW_COMPONENT(MeshCollider, Collider)
    Asset<Mesh> mesh;
    static void Reflect(TypeBuilder<MeshCollider>& t);
};

}  // namespace kw
