// Colliders and bodies joining, leaving and changing: their shapes, their place in a body's
// compound shape or in the world, and the Bullet settings of bodies.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsInternal.h"

namespace kw {

using Access = PhysicsWorldAccess;

namespace {

// Treats NaN as equal to NaN. With plain ==, a mass or drag left at NaN would differ from its
// stored copy every time, and ApplySettings would apply it again on each call.
bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// A quaternion and its negative are the same rotation, hence the absolute value of w. As w is the
// cosine of half the angle, it barely moves for small turns: a few hundredths of a degree still
// counts as no rotation.
bool IsIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-7f;
}

}  // namespace

// ---------------------------------------------------------------- colliders

void PhysicsWorld::Impl::EnableCollider(Collider& c) {
    // The Body is made on the first enable and kept through later disables, along with its slot,
    // shape and Bullet object. ForgetCollider is what ends it.
    auto& bp = Access::Of(c);
    if (!bp) {
        bp = std::make_unique<Collider::Body>();
        Collider::Body& cb = *bp;
        cb.impl = this;
        cb.owner = &c;
        if (dynamic_cast<CharacterCapsule*>(&c))
            cb.kind = ColliderKind::Character;
        else if (dynamic_cast<BoxCollider*>(&c))
            cb.kind = ColliderKind::Box;
        else if (dynamic_cast<SphereCollider*>(&c))
            cb.kind = ColliderKind::Sphere;
        else if (dynamic_cast<CapsuleCollider*>(&c))
            cb.kind = ColliderKind::Capsule;
        else if (dynamic_cast<MeshCollider*>(&c))
            cb.kind = ColliderKind::Mesh;
        else {
            // A collider type this module does not know has no shape.
            bp.reset();
            // With no Body left, DisableCollider and ForgetCollider return early for this
            // collider, and another enable repeats the type tests.
            return;
        }
        cb.slot = AllocateSlot(&cb);
    }
    Collider::Body& cb = *bp;
    if (cb.enabled) return;
    cb.listIndex = int(colliders.size());
    colliders.push_back(&cb);
    const Transform& t = c.transform();
    cb.layer = uint8_t(c.object().layer());
    cb.trigger = c.isTrigger && cb.kind != ColliderKind::Character;
    // A count that no object can have, so UpdateHooks gets past its early return and reads the
    // hooks afresh.
    cb.componentCount = ~size_t(0);
    UpdateHooks(cb);
    cb.stamp = t.changeStamp();
    // Switched back on unchanged (a collider toggled in play), it keeps the shape it had.
    ShapeKey key = KeyOf(cb, t.lossyScale());
    if (!cb.shape || !(key == cb.key)) BuildShape(cb, key);
    // Set after BuildShape on purpose: for a first shape, BuildShape ends by calling Reattach
    // itself when the collider is enabled. This way the collider is attached once, by the call
    // below, which needs the flag to be true.
    cb.enabled = true;
    Reattach(cb);
}

void PhysicsWorld::Impl::DisableCollider(Collider& c, bool deliverLeaves) {
    Collider::Body* cb = Access::Of(c).get();
    if (!cb || !cb->enabled) return;
    Detach(*cb);
    cb->enabled = false;
    // Removal by swapping: the last entry takes the freed place, so no other index changes. If
    // this collider is itself the last, it is briefly assigned to its own place, and the -1 must
    // therefore be written after last->listIndex.
    Collider::Body* last = colliders.back();
    colliders[cb->listIndex] = last;
    last->listIndex = cb->listIndex;
    colliders.pop_back();
    cb->listIndex = -1;
    // A destroyed collider leaves its volumes now, while it can still be named; a disabled one
    // leaves them at the next step unless it is back by then.
    if (deliverLeaves) ReleasePairs(cb->slot, true);
}

void PhysicsWorld::Impl::ForgetCollider(Collider& c, bool deliverLeaves) {
    auto& bp = Access::Of(c);
    if (!bp) return;
    DisableCollider(c, deliverLeaves);
    // DisableCollider returns early for a collider that was already off, whose pairs may still be
    // waiting for the next step. They have to go before the slot number is handed to another
    // collider.
    ReleasePairs(bp->slot, deliverLeaves);
    slots[bp->slot] = nullptr;
    freeSlots.push_back(bp->slot);
    bp.reset();
}

void PhysicsWorld::Impl::UpdateHooks(Collider::Body& cb) {
    const Object& o = cb.owner->object();
    // The component count stands in for a full look at the object, so an unchanged count costs one
    // comparison.
    if (o.components().size() == cb.componentCount) return;
    cb.componentCount = o.components().size();
    uint32_t h = HooksOfObject(o) & kEventHooks;
    if (h == cb.hooks) return;
    cb.hooks = h;
    // A collider inside a compound has no object of its own in the world, so its hooks count
    // through the body's proxy. Otherwise its own proxy carries them, joined with the body's.
    if (cb.inCompound)
        UpdateBodyProxy(*cb.rigidbody);
    else
        cb.proxy.hooks = cb.hooks | (cb.rigidbody ? cb.rigidbody->hooks : 0);
}

void PhysicsWorld::Impl::UpdateBodyProxy(Rigidbody::Body& b) {
    // layerBits gathers the layers of the body and its compound children: a body on layer 0 with a
    // child on layer 3 gives 1 | 8 = 9. Riders with their own object add neither layer nor hooks
    // here; they take the body's hooks instead. The shift needs layers from 0 to 31.
    uint32_t bits = 1u << b.layer, hooks = b.hooks;
    for (Collider::Body* cb : b.attached) {
        if (cb->inCompound) {
            bits |= 1u << cb->layer;
            hooks |= cb->hooks;
        } else {
            cb->proxy.hooks = cb->hooks | b.hooks;
        }
    }
    b.proxy.layer = b.layer;
    b.proxy.layerBits = bits;
    b.proxy.hooks = hooks;
}

// Collects the values a shape is built from, with bad ones already replaced, so that comparing two
// keys tells whether a rebuild is needed. The center is included because LocalPose and
// PlaceStandalone read it from the stored key.
ShapeKey PhysicsWorld::Impl::KeyOf(Collider::Body& cb, vec3 scale) {
    Collider& c = *cb.owner;
    ShapeKey k;
    k.kind = cb.kind;
    if (!Finite(scale)) scale = vec3(1);
    k.scale = scale;
    k.center = c.center;
    if (!Finite(k.center)) {
        ReportOnce(cb.reported, kBadCenter, c, "center must be finite; 0 is used");
        k.center = vec3(0);
    }
    auto dim = [&](float v) {
        if (std::isfinite(v) && v > 0) return v;
        ReportOnce(cb.reported, kBadSize, c, "sizes and radii must be finite and above 0; a tiny size is used");
        // A negative size is mirrored and the rest get a millimetre: -2 becomes 2, while 0, NaN
        // and infinity become 0.001.
        return std::isfinite(v) && v < 0 ? -v : 1e-3f;
    };
    switch (cb.kind) {
        case ColliderKind::Box: {
            vec3 s = static_cast<BoxCollider&>(c).size;
            k.dims = vec3(dim(s.x), dim(s.y), dim(s.z));
            break;
        }
        case ColliderKind::Sphere: k.dims = vec3(dim(static_cast<SphereCollider&>(c).radius), 0, 0); break;
        case ColliderKind::Capsule: {
            auto& cap = static_cast<CapsuleCollider&>(c);
            // The direction travels as a float in the unused third dimension; BuildShape casts it
            // back to an axis index, 0 for X, 1 for Y, and Z for the rest.
            k.dims = vec3(dim(cap.radius), dim(cap.height), float(int(cap.direction)));
            break;
        }
        case ColliderKind::Character: {
            auto& cap = static_cast<CharacterCapsule&>(c);
            k.dims = vec3(dim(cap.radius), dim(cap.height), 0);
            break;
        }
        case ColliderKind::Mesh: k.mesh = static_cast<MeshCollider&>(c).mesh.get(); break;
    }
    return k;
}

namespace {

// Keeps lengths at a millimetre or more, so a scale of 0 on one axis gives a thin shape instead of
// a degenerate one.
float Tiny(float v) { return std::max(std::abs(v), 1e-3f); }

}  // namespace

bool PhysicsWorld::Impl::BuildShape(Collider::Body& cb, const ShapeKey& key) {
    // The old Bullet shape points into this mesh data. Holding a reference until the function
    // returns keeps the data alive while that shape is still being swapped out; locals die in
    // reverse order, so the old shape goes before it.
    std::shared_ptr<MeshShape> oldMesh = cb.meshShape;
    std::unique_ptr<btCollisionShape> shape;
    const vec3 s = glm::abs(key.scale);
    switch (key.kind) {
        case ColliderKind::Box: {
            btVector3 half = ToBt(key.dims * s * 0.5f);
            half.setValue(Tiny(half.x()), Tiny(half.y()), Tiny(half.z()));
            // A half extent of 0.5 keeps the margin at 0.04, while one of 0.01 lowers it to
            // 0.0025. The change comes at a smallest half extent of 0.16.
            auto box = std::make_unique<btBoxShape>(half);
            // The margin lies inside the box; keep it well within tiny boxes.
            box->setMargin(std::min(0.04f, 0.25f * half[half.minAxis()]));
            shape = std::move(box);
            break;
        }
        case ColliderKind::Sphere:
            // A sphere cannot be stretched, so the largest of the three scales sets the radius.
            shape = std::make_unique<btSphereShape>(Tiny(key.dims.x * std::max({s.x, s.y, s.z})));
            break;
        case ColliderKind::Capsule:
        case ColliderKind::Character: {
            int axis = key.kind == ColliderKind::Character ? 1 : int(key.dims.z);
            // The radius follows the larger scale across the axis and the height the scale along
            // it. Radius 0.5, height 2 and scale (1, 3, 2) about Y give r = 1, h = 6 and a
            // cylinder of 4, since Bullet's capsule height leaves out the two caps. A height below
            // 2r is raised to 2r, which leaves a sphere.
            float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            float r = Tiny(key.dims.x * across);
            float h = std::max(key.dims.y * s[axis], 2 * r);
            float cylinder = h - 2 * r;
            if (axis == 0)
                shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 1)
                shape = std::make_unique<btCapsuleShape>(r, cylinder);
            else
                shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            break;
        }
        case ColliderKind::Mesh: {
            auto& mc = static_cast<const MeshCollider&>(*cb.owner);
            std::shared_ptr<MeshShape> ms;
            if (key.mesh) {
                auto it = meshes.find(key.mesh);
                // The cache holds weak references: colliders using the same mesh share one
                // triangle tree, and it is freed with the last of them. An expired entry fails to
                // lock and is replaced below.
                if (it != meshes.end()) ms = it->second.lock();
                if (!ms) {
                    ms = std::make_shared<MeshShape>();
                    ms->mesh = mc.mesh.shared();
                    const Mesh& mesh = *ms->mesh;
                    // Triangles with an index beyond the vertices are dropped, as is an incomplete
                    // one at the end of a submesh. Bullet follows the indices without checking
                    // them, so a bad one would read outside the vertex array.
                    for (const auto& sub : mesh.subMeshes)
                        for (size_t i = 0; i + 2 < sub.size(); i += 3)
                            if (sub[i] < mesh.vertices.size() && sub[i + 1] < mesh.vertices.size() &&
                                sub[i + 2] < mesh.vertices.size())
                                ms->indices.insert(ms->indices.end(), {sub[i], sub[i + 1], sub[i + 2]});
                    if (ms->indices.empty()) {
                        ms.reset();
                    } else {
                        btIndexedMesh part;
                        part.m_numTriangles = int(ms->indices.size() / 3);
                        // Bullet stores these pointers and does not copy the arrays. The index and
                        // vertex vectors must not be resized or freed while the shape exists,
                        // which is why the MeshShape holds both the indices and a reference to the
                        // mesh.
                        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(ms->indices.data());
                        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
                        part.m_numVertices = int(mesh.vertices.size());
                        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
                        part.m_vertexStride = sizeof(vec3);
                        part.m_indexType = PHY_INTEGER;
                        part.m_vertexType = PHY_FLOAT;
                        ms->array = std::make_unique<btTriangleIndexVertexArray>();
                        ms->array->addIndexedMesh(part, PHY_INTEGER);
                        // This constructor builds the bounding volume tree, the costly part. The
                        // tree is unscaled, so each collider only wraps it in a light shape
                        // carrying its own scale.
                        ms->shape = std::make_unique<btBvhTriangleMeshShape>(ms->array.get(), true);
                        meshes[key.mesh] = ms;
                    }
                }
            }
            if (!ms) break;  // reported at the step, once code had the chance to give it one
            cb.meshShape = ms;
            shape = std::make_unique<btScaledBvhTriangleMeshShape>(ms->shape.get(),
                                                                   btVector3(Tiny(s.x), Tiny(s.y), Tiny(s.z)));
            break;
        }
    }
    // Stored before anything is attached, because LocalPose and PlaceStandalone take the center
    // from cb.key.
    cb.key = key;
    if (!shape) {
        // Must come before the resets: detaching rebuilds the body's compound without this child,
        // and RemoveObject still needs the old shape's bounds to wake the bodies around it.
        Detach(cb);
        cb.shape.reset();
        cb.meshShape.reset();
        if (cb.object) cb.object->setCollisionShape(nullptr);
        return false;
    }
    if (key.kind != ColliderKind::Mesh) cb.meshShape.reset();
    // On a compound, the object's user pointer leads to the body's proxy, so this pointer is the
    // way from a child shape back to its collider.
    shape->setUserPointer(&cb);
    // Bullet or the body's compound may still point to the old shape, so it lives on until the
    // function ends, after the new one has been put in place.
    std::unique_ptr<btCollisionShape> old = std::move(cb.shape);
    cb.shape = std::move(shape);
    if (cb.inCompound) {
        RebuildBodyShape(*cb.rigidbody);
    } else if (cb.object) {
        cb.object->setCollisionShape(cb.shape.get());
        if (cb.inWorld) {
            dynamics.getPairCache()->cleanProxyFromPairs(cb.object->getBroadphaseHandle(), &dispatcher);
            dynamics.updateSingleAabb(cb.object.get());
            if (!cb.trigger) NoteMoved(cb.object.get());
        }
    }
    if (cb.enabled && !old && !cb.inCompound && !cb.inWorld) Reattach(cb);  // it had no shape until now
    return true;
}

btTransform PhysicsWorld::Impl::LocalPose(const Collider::Body& cb, const Rigidbody::Body& body) const {
    const Transform& bt = body.owner->transform();
    const Transform& ct = cb.owner->transform();
    // The body's scale is left out of its pose, and TransformPoint has already put it into the
    // collider's position. For a body at x = 1 with scale 2 and a child at local x = 1, the child
    // is at world x = 3 and its local pose has x = 2, in metres.
    btTransform bodyPose = ToBt(bt.position(), bt.rotation());
    btTransform colliderPose = ToBt(ct.TransformPoint(cb.key.center), ct.rotation());
    return bodyPose.inverseTimes(colliderPose);
}

void PhysicsWorld::Impl::Detach(Collider::Body& cb) {
    if (Rigidbody::Body* b = cb.rigidbody) {
        std::erase(b->attached, &cb);
        cb.rigidbody = nullptr;
        if (cb.inCompound) {
            // Cleared, and the collider taken out of the attached list, before the rebuild, so
            // that RebuildBodyShape counts only the children that remain.
            cb.inCompound = false;
            RebuildBodyShape(*b);
        }
    }
    RemoveObject(cb);
}

void PhysicsWorld::Impl::Reattach(Collider::Body& cb) {
    // Starting from the detached state lets this be called at any time, whether the owner, the
    // shape or the enabled flag has changed. A collider that is off or has no shape simply stays
    // detached.
    Detach(cb);
    if (!cb.enabled || !cb.shape) return;
    Rigidbody::Body* body = cb.kind == ColliderKind::Character ? nullptr : FindOwner(*cb.owner);
    cb.rigidbody = body;
    if (body) body->attached.push_back(&cb);
    // Mesh shapes stay objects of their own (moved with the body's transform): a triangle mesh is
    // never part of a dynamic body's shape.
    if (body && cb.kind == ColliderKind::Mesh && !body->kinematic)
        ReportOnce(cb.reported, kMeshOnDynamic, *cb.owner,
                   "a mesh collider cannot be part of a dynamic body; it only follows the body's object");
    if (body && !cb.trigger && cb.kind != ColliderKind::Mesh) {
        cb.inCompound = true;
        cb.local = LocalPose(cb, *body);
        // A pose that is not finite would spread into the compound's bounds and inertia; the
        // collider sits at the body's origin instead.
        if (!Finite(FromBt(cb.local.getOrigin())) || !Finite(FromBt(cb.local.getRotation()))) cb.local.setIdentity();
        RebuildBodyShape(*body);
    } else {
        AddObject(cb);
    }
}

void PhysicsWorld::Impl::AddObject(Collider::Body& cb) {
    if (cb.inWorld || !cb.shape) return;
    if (!cb.object) cb.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *cb.object;
    o.setCollisionShape(cb.shape.get());
    o.setUserPointer(&cb.proxy);
    Proxy& p = cb.proxy;
    p.collider = &cb;
    p.body = cb.rigidbody;
    p.dynamic = false;
    p.layer = cb.layer;
    p.layerBits = 1u << cb.layer;
    p.hooks = cb.hooks | (cb.rigidbody ? cb.rigidbody->hooks : 0);
    int flags;
    int activation;
    if (cb.kind == ColliderKind::Character) {
        p.kind = Proxy::kCapsule;
        flags = btCollisionObject::CF_KINEMATIC_OBJECT;
        activation = DISABLE_DEACTIVATION;
    } else {
        p.kind = cb.trigger ? Proxy::kTrigger : Proxy::kStatic;
        // An object that rides with a body is moved by code, so Bullet must see it as kinematic;
        // without a body it is static. A trigger also gets no contact response: overlaps are
        // found, but nothing is pushed.
        flags = cb.rigidbody ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (cb.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // What rides with a body moves every step; static things sleep until moved by hand.
        activation = cb.rigidbody ? DISABLE_DEACTIVATION : ISLAND_SLEEPING;
    }
    o.setCollisionFlags(flags);
    o.forceActivationState(activation);
    // The pose is set before the object is added, so it enters the broadphase with the right
    // bounds. As inWorld is still false, PlaceStandalone skips its own bounds update.
    PlaceStandalone(cb, true);
    dynamics.addCollisionObject(&o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    cb.inWorld = true;
    if (p.kind == Proxy::kStatic || p.kind == Proxy::kTrigger) WakeAround(&o);
    if (p.kind != Proxy::kTrigger) NoteMoved(&o);
}

void PhysicsWorld::Impl::RemoveObject(Collider::Body& cb) {
    if (!cb.inWorld) return;
    cb.inWorld = false;
    WakeAround(cb.object.get());  // what rested on it falls
    dynamics.removeCollisionObject(cb.object.get());
}

void PhysicsWorld::Impl::PlaceStandalone(Collider::Body& cb, bool teleport) {
    if (!cb.object) return;
    const Transform& t = cb.owner->transform();
    vec3 p = t.TransformPoint(cb.key.center);
    // A character capsule stays upright however its object is turned.
    quat r = cb.kind == ColliderKind::Character ? kIdentity : t.rotation();
    if (!Finite(p) || !Finite(r)) {
        ReportOnce(cb.reported, kBadPose, *cb.owner, "its transform is not finite; the collider stays where it was");
        return;
    }
    cb.worldCenter = p;
    btTransform pose = ToBt(p, r);
    cb.object->setWorldTransform(pose);
    // A teleport overwrites the interpolation pose too, so no movement is left between the old
    // place and the new one.
    if (teleport) cb.object->setInterpolationWorldTransform(pose);
    if (cb.inWorld) dynamics.updateSingleAabb(cb.object.get());
}

void PhysicsWorld::Impl::Refilter(btCollisionObject* o) {
    if (!o || !o->getBroadphaseHandle()) return;
    // Removing and adding again makes the broadphase find the object's pairs anew. For a rigid
    // body, addRigidBody also picks the collision group from its present static or kinematic
    // flags, so those must be set first.
    if (btRigidBody* rb = btRigidBody::upcast(o)) {
        dynamics.removeRigidBody(rb);
        dynamics.addRigidBody(rb);
    } else {
        dynamics.removeCollisionObject(o);
        dynamics.addCollisionObject(o, btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    }
}

void PhysicsWorld::Impl::NoteMoved(const btCollisionObject* o) {
    if (!o || !o->getCollisionShape()) return;
    btVector3 lo, hi;
    // The box is taken at the object's current pose, so the pose must be set before this is
    // called.
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    movedSolids.emplace_back(lo, hi);
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject* o) {
    if (!o || !o->getCollisionShape()) return;
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            // Only dynamic bodies are woken; the search goes on through the rest.
            if (const Proxy* p = ProxyOf(other); p && p->kind == Proxy::kBody && p->dynamic) other->activate(true);
            return true;
        }
    } waker;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    // Bodies at rest may be slightly apart from what holds them, so the box is grown by 5 cm on
    // each side.
    btVector3 pad(0.05f, 0.05f, 0.05f);
    broadphase.aabbTest(lo - pad, hi + pad, waker);
}

// ---------------------------------------------------------------- bodies

Rigidbody::Body* PhysicsWorld::Impl::EnableBody(Rigidbody& r) {
    auto& bp = Access::Of(r);
    if (bp && bp->registered) return bp.get();
    bp = std::make_unique<Rigidbody::Body>();
    Rigidbody::Body& b = *bp;
    b.impl = this;
    b.owner = &r;
    // Mass 1 and the empty shape are placeholders that let the Bullet body be constructed;
    // ApplyMass and RebuildBodyShape set the real values.
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &b.empty, btVector3(1, 1, 1));
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b.proxy);
    b.proxy.kind = Proxy::kBody;
    b.proxy.body = &b;
    const Transform& t = r.transform();
    btTransform pose = btTransform::getIdentity();
    if (Finite(t.position()) && Finite(t.rotation()))
        pose = ToBt(t.position(), t.rotation());
    else
        ReportOnce(b.reported, kBadPose, r, "its transform is not finite; the body starts at the origin");
    b.rb->setWorldTransform(pose);
    b.rb->setInterpolationWorldTransform(pose);
    b.stamp = t.changeStamp();
    b.layer = uint8_t(r.object().layer());
    b.hooks = HooksOfObject(r.object()) & kEventHooks;
    b.componentCount = r.object().components().size();
    b.kinematic = r.isKinematic;
    b.proxy.dynamic = !b.kinematic;
    // The body is not in the broadphase yet, so ApplySettings records mass and gravity without
    // applying them. ApplyMass must follow it to use them, and come before addRigidBody, which
    // sorts bodies by their static and kinematic flags.
    ApplySettings(b, world.time().fixedDeltaTime());
    ApplyMass(b);
    UpdateBodyProxy(b);
    dynamics.addRigidBody(b.rb.get());
    b.registered = true;
    b.listIndex = int(bodies.size());
    bodies.push_back(&b);
    // Colliders already enabled below it that no nearer body claims become its shape.
    scratchColliders.clear();
    r.object().GetComponentsInChildren<Collider>(scratchColliders);
    for (Collider* c : scratchColliders) {
        auto& cb = Access::Of(*c);
        if (cb && cb->enabled && cb->kind != ColliderKind::Character && FindOwner(*c) == &b) Reattach(*cb);
    }
    scratchColliders.clear();
    return &b;
}

void PhysicsWorld::Impl::DisableBody(Rigidbody& r) {
    auto& bp = Access::Of(r);
    if (!bp || !bp->registered) return;
    Rigidbody::Body& b = *bp;
    b.registered = false;
    const std::vector<JointHost*> listening = hosts;  // a host may leave while it hears this
    // Going through a copy keeps the loop valid when hosts changes, and the search skips a host
    // that left during an earlier call. They are told while the Bullet body still exists and is in
    // the world.
    for (JointHost* h : listening)
        if (std::find(hosts.begin(), hosts.end(), h) != hosts.end()) h->BodyRemoved(b.rb.get());
    dynamics.removeRigidBody(b.rb.get());
    Rigidbody::Body* last = bodies.back();
    bodies[b.listIndex] = last;
    last->listIndex = b.listIndex;
    bodies.pop_back();
    std::vector<Collider::Body*> riders;
    // The list is taken away and the links are cleared by hand, so the later Reattach calls find
    // nothing to detach from this body and do not rebuild its shape once per collider. All riders
    // are cut loose before the first finds its new place.
    riders.swap(b.attached);
    for (Collider::Body* cb : riders) {
        cb->rigidbody = nullptr;
        cb->inCompound = false;
        RemoveObject(*cb);
    }
    // Its colliders go to the next body up, or become static where they are.
    for (Collider::Body* cb : riders)
        if (cb->enabled && !cb->owner->IsDestroying()) Reattach(*cb);
    bp.reset();
}

void PhysicsWorld::Impl::RebuildBodyShape(Rigidbody::Body& b) {
    int n = 0;
    Collider::Body* single = nullptr;
    for (Collider::Body* cb : b.attached)
        if (cb->inCompound) {
            ++n;
            single = cb;
        }
    // The rigid body still points to the old compound, which is kept until the new shape is set
    // and the cached pairs are cleared.
    std::unique_ptr<btCompoundShape> old = std::move(b.compound);
    btCollisionShape* shape;
    if (n == 0) {
        shape = &b.empty;
    } else if (n == 1 && IsIdentity(single->local)) {
        shape = single->shape.get();  // one centred collider: its own shape, no compound to walk
    } else {
        b.compound = std::make_unique<btCompoundShape>(true, n);
        for (Collider::Body* cb : b.attached)
            if (cb->inCompound) b.compound->addChildShape(cb->local, cb->shape.get());
        shape = b.compound.get();
    }
    btRigidBody& rb = *b.rb;
    rb.setCollisionShape(shape);
    if (rb.getBroadphaseHandle()) {
        // Cached pair algorithms were made for the old shape.
        dynamics.getPairCache()->cleanProxyFromPairs(rb.getBroadphaseHandle(), &dispatcher);
        dynamics.updateSingleAabb(&rb);
    }
    UpdateBodyProxy(b);
    // Inertia depends on the shape, so it is worked out again after each rebuild. For a dynamic
    // body this also wakes it.
    ApplyMass(b);
    if (b.kinematic) NoteMoved(&rb);
}

// Shares the mass among the children by the volume of their bounding boxes and sums their inertias
// about the body's origin, which Bullet takes as the centre of mass. Mass 2 on two unit cubes at x
// = -1 and x = 1 gives each 1 and an own inertia of 1/6: about X the sum is 1/3, about Y and Z 2 x
// (1/6 + 1) = 7/3.
btVector3 CompoundInertia(const btCompoundShape& c, float mass) {
    auto volume = [&](int i) {
        btVector3 lo, hi;
        c.getChildShape(i)->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 e = hi - lo;
        // The floor keeps the total above 0, as it is divided by below.
        return std::max(e.x() * e.y() * e.z(), 1e-9f);
    };
    float total = 0;
    for (int i = 0; i < c.getNumChildShapes(); ++i) total += volume(i);
    btVector3 inertia(0, 0, 0);
    for (int i = 0; i < c.getNumChildShapes(); ++i) {
        float m = mass * volume(i) / total;
        btVector3 own;
        c.getChildShape(i)->calculateLocalInertia(m, own);
        const btMatrix3x3& rot = c.getChildTransform(i).getBasis();
        btVector3 d = c.getChildTransform(i).getOrigin();
        for (int k = 0; k < 3; ++k) {
            float turned = 0;
            // This is the diagonal of the child's inertia turned into the body's axes. The other
            // terms are dropped, since Bullet takes three values only. The next line adds the
            // share from the child's distance to each axis.
            for (int j = 0; j < 3; ++j) turned += rot[k][j] * rot[k][j] * own[j];
            inertia[k] += turned + m * (d.length2() - d[k] * d[k]);
        }
    }
    // Bullet takes an inertia of 0 to mean that the body cannot turn about that axis.
    for (int k = 0; k < 3; ++k) inertia[k] = std::max(inertia[k], 1e-6f * mass);
    return inertia;
}

namespace {

btVector3 InertiaOf(const Rigidbody::Body& b, float mass) {
    const btCollisionShape* shape = b.rb->getCollisionShape();
    // A cube of side 1 has m / 12 x (1 + 1) = m / 6 about each axis, so 6 kg gives 1.
    btVector3 inertia(mass / 6, mass / 6, mass / 6);  // no collider: a 1 m cube
    if (shape == &b.empty) return inertia;
    if (!b.compound || shape != b.compound.get()) {
        shape->calculateLocalInertia(mass, inertia);
        return inertia;
    }
    return CompoundInertia(*b.compound, mass);
}

}  // namespace

void PhysicsWorld::Impl::ApplyMass(Rigidbody::Body& b) {
    btRigidBody& rb = *b.rb;
    if (b.kinematic) {
        // Mass 0 makes Bullet mark the body as static, so the flags are corrected after this call
        // and not before.
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        float mass = b.owner->mass;
        // Written as a negated comparison so that NaN is caught as well.
        if (!(mass > 0) || !std::isfinite(mass)) {
            ReportOnce(b.reported, kBadMass, *b.owner, "mass must be above 0 for a dynamic body; 1 is used");
            mass = 1;
        }
        rb.setMassProps(mass, InertiaOf(b, mass));
        rb.setCollisionFlags(rb.getCollisionFlags() &
                             ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        // A body that was kinematic would otherwise never sleep again. Bullet's plain setter does
        // not leave this state, so the change is forced.
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    b.proxy.dynamic = !b.kinematic;
    // setGravity turns the acceleration into a force using the body's mass, so it has to follow
    // setMassProps. The flag keeps Bullet from putting the world's gravity back when a body that
    // ignores it is added again.
    if (b.gravity && !b.kinematic) {
        rb.setFlags(rb.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(ToBt(gravity));
    } else {
        rb.setFlags(rb.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        rb.setGravity(btVector3(0, 0, 0));
    }
}

void PhysicsWorld::Impl::ApplySettings(Rigidbody::Body& b, float step) {
    Rigidbody& r = *b.owner;
    btRigidBody& rb = *b.rb;
    bool massChanged = false;
    if (r.isKinematic != b.kinematic) {
        b.kinematic = r.isKinematic;
        massChanged = true;
        if (rb.getBroadphaseHandle()) {
            ApplyMass(b);
            // Mass and gravity are compared after this, so a change in either still leads to a
            // second ApplyMass with the new values.
            massChanged = false;
            Refilter(&rb);  // which pairs it needs depends on it
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
        }
    }
    if (!SameFloat(r.mass, b.mass)) {
        b.mass = r.mass;
        massChanged = true;
    }
    if (r.useGravity != b.gravity) {
        b.gravity = r.useGravity;
        massChanged = true;
        rb.activate(true);
    }
    if (massChanged && rb.getBroadphaseHandle()) ApplyMass(b);
    // The step length is part of the damping formula, so a new step needs new damping even when
    // the drag is the same.
    if (!SameFloat(r.drag, b.drag) || !SameFloat(r.angularDrag, b.angularDrag) || step != b.dampingStep) {
        b.drag = r.drag;
        b.angularDrag = r.angularDrag;
        b.dampingStep = step;
        // Drag slows a body by 1 / (1 + drag x step) each step; Bullet damps by (1 - d)^step.
        auto damping = [&](float drag) {
            if (!(drag > 0) || !std::isfinite(drag)) return 0.0f;
            // With drag 1 and a step of 0.02, a step should keep 1 / 1.02 = 0.980 of the speed.
            // The result is 1 - 0.980^50, about 0.63, and Bullet's (1 - 0.63)^0.02 gives the 0.980
            // back. The step must be above 0.
            return std::clamp(1.0f - std::pow(1.0f / (1.0f + drag * step), 1.0f / step), 0.0f, 1.0f);
        };
        rb.setDamping(damping(r.drag), damping(r.angularDrag));
    }
    if (r.constraints != b.constraints) {
        b.constraints = r.constraints;
        int c = r.constraints;
        auto free = [&](int bit) { return (c & bit) ? 0.0f : 1.0f; };
        btVector3 linear(free(kFreezePositionX), free(kFreezePositionY), free(kFreezePositionZ));
        btVector3 angular(free(kFreezeRotationX), free(kFreezeRotationY), free(kFreezeRotationZ));
        rb.setLinearFactor(linear);
        rb.setAngularFactor(angular);
        // The factors act on forces and impulses still to come, so speed the body already has
        // along a frozen axis is removed here. Free axes are multiplied by 1 and keep theirs.
        rb.setLinearVelocity(rb.getLinearVelocity() * linear);
        rb.setAngularVelocity(rb.getAngularVelocity() * angular);
    }
}

}  // namespace kw
