#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Reflect.h"
#include "engine/physics/PhysicsInternal.h"

namespace kw {

using Access = PhysicsWorldAccess;

// ---------------------------------------------------------------- helpers

bool Finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

btTransform ToBt(vec3 p, quat r) { return btTransform(ToBt(r), ToBt(p)); }

void ReportOnce(uint32_t& reported, uint32_t kind, const Component& component, const std::string& message) {
    if (reported & kind) return;
    reported |= kind;
    LogError(component.DisplayName() + ": " + message);
}

PhysicsWorld::Impl* ImplOf(const Component& c) {
    PhysicsWorld* p = PhysicsWorld::Of(c.world());
    return p ? &p->impl() : nullptr;
}

namespace {

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

bool IsIdentity(const btTransform& t) {
    return t.getOrigin().length2() < 1e-12f && std::abs(std::abs(t.getRotation().w()) - 1.0f) < 1e-7f;
}

bool SamePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

uint32_t HooksOfObject(const Object& o) {
    uint32_t h = 0;
    for (const auto& c : o.components()) h |= c->type().hooks;
    return h;
}

constexpr uint32_t kEventHooks = kHookOnTriggerEnter | kHookOnTriggerExit | kHookOnCollisionEnter;

}  // namespace

// ---------------------------------------------------------------- pair filter

bool PairAllowed(const Proxy& a, const Proxy& b, const uint32_t* collides) {
    if (!((collides[a.layer] >> b.layer) & 1u)) return false;
    if (a.body && a.body == b.body) return false;  // a body and the colliders that ride with it
    const bool aTrigger = a.kind == Proxy::kTrigger, bTrigger = b.kind == Proxy::kTrigger;
    // Solid against solid: only a dynamic body needs contacts (a capsule moves by sweeps alone).
    if (!aTrigger && !bTrigger) return a.dynamic || b.dynamic;
    // A trigger meets what moves: a body, a capsule, or a collider carried by a body.
    auto moves = [](const Proxy& p) { return p.kind == Proxy::kBody || p.kind == Proxy::kCapsule || p.body; };
    return moves(a) || moves(b);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const Proxy* pa = ProxyOf(static_cast<const btCollisionObject*>(a->m_clientObject));
    const Proxy* pb = ProxyOf(static_cast<const btCollisionObject*>(b->m_clientObject));
    return pa && pb && PairAllowed(*pa, *pb, collides);
}

// ---------------------------------------------------------------- the world

PhysicsWorld::Impl::Impl(World& w) : world(w) {
    std::fill(std::begin(collides), std::end(collides), ~0u);
    filter.collides = collides;
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setGravity(ToBt(gravity));
    // Static objects sleep and are moved by hand (with their bounds), so the step only refreshes
    // the bounds of what is awake.
    dynamics.setForceUpdateAllAabbs(false);
    collision.contacts.reserve(4);
}

PhysicsWorld::Impl::~Impl() { DetachAll(); }

void PhysicsWorld::Impl::DetachAll() {
    for (Rigidbody::Body* b : bodies) {
        hostsCalling = hosts;  // a host may leave while it hears this
        for (JointHost* h : hostsCalling)
            if (std::find(hosts.begin(), hosts.end(), h) != hosts.end()) h->BodyRemoved(b->rb.get());
        dynamics.removeRigidBody(b->rb.get());
        b->registered = false;
    }
    for (Collider::Body* cb : slots)
        if (cb && cb->inWorld) {
            dynamics.removeCollisionObject(cb->object.get());
            cb->inWorld = false;
        }
    std::vector<Rigidbody::Body*> doomedBodies;
    doomedBodies.swap(bodies);
    for (Rigidbody::Body* b : doomedBodies) Access::Of(*b->owner).reset();
    std::vector<Collider::Body*> doomed;
    doomed.swap(slots);
    colliders.clear();
    for (Collider::Body* cb : doomed)
        if (cb) Access::Of(*cb->owner).reset();
}

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {
    RegisterPhysicsTypes();
    world.SetService<PhysicsWorld>(this);
    // Components enabled before the physics existed join now: bodies first, so colliders find them.
    world.ForEachObject([&](Object& o) {
        for (const auto& c : o.components())
            if (auto* r = dynamic_cast<Rigidbody*>(c.get()); r && r->isActiveAndEnabled()) impl_->EnableBody(*r);
    });
    world.ForEachObject([&](Object& o) {
        for (const auto& c : o.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled()) impl_->EnableCollider(*col);
    });
}

PhysicsWorld::~PhysicsWorld() {
    if (impl_->world.service<PhysicsWorld>() == this) impl_->world.SetService<PhysicsWorld>(nullptr);
    // Joint hosts hear of every body while this world still answers them.
    impl_->DetachAll();
    impl_.reset();
}

PhysicsWorld* PhysicsWorld::Of(const World& world) { return world.service<PhysicsWorld>(); }

void RegisterPhysicsTypes() {
    Registry& r = Registry::Get();
    r.Of<Rigidbody>();
    r.Of<BoxCollider>();
    r.Of<SphereCollider>();
    r.Of<CapsuleCollider>();
    r.Of<MeshCollider>();
    r.Of<CharacterCapsule>();
}

void PlaceObject(Object& object, vec3 position) {
    if (auto* capsule = object.GetComponent<CharacterCapsule>(); capsule && capsule->isActiveAndEnabled())
        capsule->Teleport(position);
    else
        object.transform().SetPosition(position);
}

vec3 PhysicsWorld::gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(vec3 g) {
    if (!Finite(g)) {
        LogError("physics: gravity must be finite; kept " + std::to_string(impl_->gravity.y));
        return;
    }
    impl_->gravity = g;
    impl_->dynamics.setGravity(ToBt(g));
    for (Rigidbody::Body* b : impl_->bodies)
        if (!b->kinematic && b->gravity) b->rb->activate(true);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) {
        LogError("physics: IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                 "): layers are 0 to 31");
        return;
    }
    uint32_t* m = impl_->collides;
    uint32_t before = m[a];
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    if (m[a] != before) impl_->matrixChanged = true;
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return false;
    return !((impl_->collides[a] >> b) & 1u);
}

void PhysicsWorld::FixedStep() {
    if (autoSimulation) Simulate(impl_->world.time().fixedDeltaTime());
}

void PhysicsWorld::Simulate(float step) {
    Impl& m = *impl_;
    if (!(step > 0) || !std::isfinite(step)) {
        if (!(m.reported & kBadStep)) {
            m.reported |= kBadStep;
            LogError("physics: Simulate needs a step above 0 seconds, got " + std::to_string(step));
        }
        return;
    }
    if (m.simulating) {
        LogError("physics: Simulate was called from inside a step or its callbacks; ignored");
        return;
    }
    m.simulating = true;
    m.Sync(step);
    m.hostsCalling = m.hosts;
    for (JointHost* h : m.hostsCalling)
        if (std::find(m.hosts.begin(), m.hosts.end(), h) != m.hosts.end()) h->BeforeStep(step);
    m.dynamics.stepSimulation(step, 0, step);
    ++m.stepCount;
    m.hostsCalling = m.hosts;
    for (JointHost* h : m.hostsCalling)
        if (std::find(m.hosts.begin(), m.hosts.end(), h) != m.hosts.end()) h->AfterStep(step);
    m.WriteBack();
    m.ScanPairs();
    m.Deliver();
    m.simulating = false;
}

// ---------------------------------------------------------------- Bullet access

btDiscreteDynamicsWorld& BulletWorld(PhysicsWorld& world) { return world.impl().dynamics; }

btRigidBody* BulletBody(Rigidbody& body) {
    auto& b = Access::Of(body);
    if (b && b->registered) return b->rb.get();
    if (body.IsDestroying() || !body.enabled() || !body.object().activeInHierarchy()) return nullptr;
    PhysicsWorld::Impl* impl = ImplOf(body);
    if (!impl) return nullptr;
    Rigidbody::Body* made = impl->EnableBody(body);
    return made ? made->rb.get() : nullptr;
}

void AddJointHost(PhysicsWorld& world, JointHost& host) {
    auto& hosts = world.impl().hosts;
    if (std::find(hosts.begin(), hosts.end(), &host) == hosts.end()) hosts.push_back(&host);
}

void RemoveJointHost(PhysicsWorld& world, JointHost& host) { std::erase(world.impl().hosts, &host); }

// ---------------------------------------------------------------- slots and lookups

uint32_t PhysicsWorld::Impl::AllocateSlot(Collider::Body* cb) {
    if (!freeSlots.empty()) {
        uint32_t s = freeSlots.back();
        freeSlots.pop_back();
        slots[s] = cb;
        return s;
    }
    slots.push_back(cb);
    return uint32_t(slots.size() - 1);
}

Collider::Body* PhysicsWorld::Impl::Resolve(const btCollisionObject* o, int childIndex) const {
    const Proxy* p = ProxyOf(o);
    if (!p) return nullptr;
    if (p->kind != Proxy::kBody) return p->collider;
    const Rigidbody::Body& b = *p->body;
    const btCollisionShape* s = b.rb->getCollisionShape();
    if (s == &b.empty) return nullptr;
    if (b.compound && s == b.compound.get()) {
        if (childIndex < 0 || childIndex >= b.compound->getNumChildShapes()) return nullptr;
        return static_cast<Collider::Body*>(b.compound->getChildShape(childIndex)->getUserPointer());
    }
    return static_cast<Collider::Body*>(s->getUserPointer());
}

Rigidbody::Body* PhysicsWorld::Impl::FindOwner(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->object().components())
            if (auto* r = dynamic_cast<Rigidbody*>(comp.get())) {
                auto& b = Access::Of(*r);
                if (b && b->registered && !r->IsDestroying()) return b.get();
            }
    return nullptr;
}

// ---------------------------------------------------------------- colliders

void PhysicsWorld::Impl::EnableCollider(Collider& c) {
    auto& bp = Access::Of(c);
    if (!bp) {
        bp = std::make_unique<Collider::Body>();
        Collider::Body& cb = *bp;
        cb.impl = this;
        cb.owner = &c;
        if (dynamic_cast<CharacterCapsule*>(&c)) cb.kind = ColliderKind::Character;
        else if (dynamic_cast<BoxCollider*>(&c)) cb.kind = ColliderKind::Box;
        else if (dynamic_cast<SphereCollider*>(&c)) cb.kind = ColliderKind::Sphere;
        else if (dynamic_cast<CapsuleCollider*>(&c)) cb.kind = ColliderKind::Capsule;
        else if (dynamic_cast<MeshCollider*>(&c)) cb.kind = ColliderKind::Mesh;
        else {
            // A collider type this module does not know has no shape.
            bp.reset();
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
    cb.componentCount = ~size_t(0);
    UpdateHooks(cb);
    cb.stamp = t.changeStamp();
    BuildShape(cb, KeyOf(cb, t.lossyScale()));
    cb.enabled = true;
    Reattach(cb);
}

void PhysicsWorld::Impl::DisableCollider(Collider& c, bool deliverLeaves) {
    Collider::Body* cb = Access::Of(c).get();
    if (!cb || !cb->enabled) return;
    Detach(*cb);
    cb->enabled = false;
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
    ReleasePairs(bp->slot, deliverLeaves);
    slots[bp->slot] = nullptr;
    freeSlots.push_back(bp->slot);
    bp.reset();
}

void PhysicsWorld::Impl::UpdateHooks(Collider::Body& cb) {
    const Object& o = cb.owner->object();
    if (o.components().size() == cb.componentCount) return;
    cb.componentCount = o.components().size();
    uint32_t h = HooksOfObject(o) & kEventHooks;
    if (h == cb.hooks) return;
    cb.hooks = h;
    if (cb.inCompound) UpdateBodyProxy(*cb.rigidbody);
    else cb.proxy.hooks = cb.hooks | (cb.rigidbody ? cb.rigidbody->hooks : 0);
}

void PhysicsWorld::Impl::UpdateBodyProxy(Rigidbody::Body& b) {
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

float Tiny(float v) { return std::max(std::abs(v), 1e-3f); }

}  // namespace

bool PhysicsWorld::Impl::BuildShape(Collider::Body& cb, const ShapeKey& key) {
    std::shared_ptr<MeshShape> oldMesh = cb.meshShape;
    std::unique_ptr<btCollisionShape> shape;
    const vec3 s = glm::abs(key.scale);
    switch (key.kind) {
        case ColliderKind::Box: {
            btVector3 half = ToBt(key.dims * s * 0.5f);
            half.setValue(Tiny(half.x()), Tiny(half.y()), Tiny(half.z()));
            auto box = std::make_unique<btBoxShape>(half);
            // The margin lies inside the box; keep it well within tiny boxes.
            box->setMargin(std::min(0.04f, 0.25f * half[half.minAxis()]));
            shape = std::move(box);
            break;
        }
        case ColliderKind::Sphere:
            shape = std::make_unique<btSphereShape>(Tiny(key.dims.x * std::max({s.x, s.y, s.z})));
            break;
        case ColliderKind::Capsule:
        case ColliderKind::Character: {
            int axis = key.kind == ColliderKind::Character ? 1 : int(key.dims.z);
            float across = axis == 0 ? std::max(s.y, s.z) : axis == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y);
            float r = Tiny(key.dims.x * across);
            float h = std::max(key.dims.y * s[axis], 2 * r);
            float cylinder = h - 2 * r;
            if (axis == 0) shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            else if (axis == 1) shape = std::make_unique<btCapsuleShape>(r, cylinder);
            else shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            break;
        }
        case ColliderKind::Mesh: {
            auto& mc = static_cast<const MeshCollider&>(*cb.owner);
            std::shared_ptr<MeshShape> ms;
            if (key.mesh) {
                auto it = meshes.find(key.mesh);
                if (it != meshes.end()) ms = it->second.lock();
                if (!ms) {
                    ms = std::make_shared<MeshShape>();
                    ms->mesh = mc.mesh.shared();
                    const Mesh& mesh = *ms->mesh;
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
                        part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(ms->indices.data());
                        part.m_triangleIndexStride = 3 * sizeof(uint32_t);
                        part.m_numVertices = int(mesh.vertices.size());
                        part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh.vertices.data());
                        part.m_vertexStride = sizeof(vec3);
                        part.m_indexType = PHY_INTEGER;
                        part.m_vertexType = PHY_FLOAT;
                        ms->array = std::make_unique<btTriangleIndexVertexArray>();
                        ms->array->addIndexedMesh(part, PHY_INTEGER);
                        ms->shape = std::make_unique<btBvhTriangleMeshShape>(ms->array.get(), true);
                        meshes[key.mesh] = ms;
                    }
                }
            }
            if (!ms) break;  // reported at the step, once code had the chance to give it one
            cb.meshShape = ms;
            shape = std::make_unique<btScaledBvhTriangleMeshShape>(ms->shape.get(), btVector3(Tiny(s.x), Tiny(s.y), Tiny(s.z)));
            break;
        }
    }
    cb.key = key;
    if (!shape) {
        Detach(cb);
        cb.shape.reset();
        cb.meshShape.reset();
        if (cb.object) cb.object->setCollisionShape(nullptr);
        return false;
    }
    if (key.kind != ColliderKind::Mesh) cb.meshShape.reset();
    shape->setUserPointer(&cb);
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
    btTransform bodyPose = ToBt(bt.position(), bt.rotation());
    btTransform colliderPose = ToBt(ct.TransformPoint(cb.key.center), ct.rotation());
    return bodyPose.inverseTimes(colliderPose);
}

void PhysicsWorld::Impl::Detach(Collider::Body& cb) {
    if (Rigidbody::Body* b = cb.rigidbody) {
        std::erase(b->attached, &cb);
        cb.rigidbody = nullptr;
        if (cb.inCompound) {
            cb.inCompound = false;
            RebuildBodyShape(*b);
        }
    }
    RemoveObject(cb);
}

void PhysicsWorld::Impl::Reattach(Collider::Body& cb) {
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
        flags = cb.rigidbody ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        if (cb.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // What rides with a body moves every step; static things sleep until moved by hand.
        activation = cb.rigidbody ? DISABLE_DEACTIVATION : ISLAND_SLEEPING;
    }
    o.setCollisionFlags(flags);
    o.forceActivationState(activation);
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
    quat r = cb.kind == ColliderKind::Character ? kIdentity : t.rotation();
    if (!Finite(p) || !Finite(r)) {
        ReportOnce(cb.reported, kBadPose, *cb.owner, "its transform is not finite; the collider stays where it was");
        return;
    }
    cb.worldCenter = p;
    btTransform pose = ToBt(p, r);
    cb.object->setWorldTransform(pose);
    if (teleport) cb.object->setInterpolationWorldTransform(pose);
    if (cb.inWorld) dynamics.updateSingleAabb(cb.object.get());
}

void PhysicsWorld::Impl::Refilter(btCollisionObject* o) {
    if (!o || !o->getBroadphaseHandle()) return;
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
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    movedSolids.emplace_back(lo, hi);
}

void PhysicsWorld::Impl::WakeAround(const btCollisionObject* o) {
    if (!o || !o->getCollisionShape()) return;
    struct Waker : btBroadphaseAabbCallback {
        bool process(const btBroadphaseProxy* proxy) override {
            auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (const Proxy* p = ProxyOf(other); p && p->kind == Proxy::kBody && p->dynamic) other->activate(true);
            return true;
        }
    } waker;
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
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
    btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, &b.empty, btVector3(1, 1, 1));
    b.rb = std::make_unique<btRigidBody>(info);
    b.rb->setUserPointer(&b.proxy);
    b.proxy.kind = Proxy::kBody;
    b.proxy.body = &b;
    const Transform& t = r.transform();
    btTransform pose = btTransform::getIdentity();
    if (Finite(t.position()) && Finite(t.rotation())) pose = ToBt(t.position(), t.rotation());
    else ReportOnce(b.reported, kBadPose, r, "its transform is not finite; the body starts at the origin");
    b.rb->setWorldTransform(pose);
    b.rb->setInterpolationWorldTransform(pose);
    b.stamp = t.changeStamp();
    b.layer = uint8_t(r.object().layer());
    b.hooks = HooksOfObject(r.object()) & kEventHooks;
    b.componentCount = r.object().components().size();
    b.kinematic = r.isKinematic;
    b.proxy.dynamic = !b.kinematic;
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
    for (JointHost* h : listening)
        if (std::find(hosts.begin(), hosts.end(), h) != hosts.end()) h->BodyRemoved(b.rb.get());
    dynamics.removeRigidBody(b.rb.get());
    Rigidbody::Body* last = bodies.back();
    bodies[b.listIndex] = last;
    last->listIndex = b.listIndex;
    bodies.pop_back();
    std::vector<Collider::Body*> riders;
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
    ApplyMass(b);
    if (b.kinematic) NoteMoved(&rb);
}

namespace {

btVector3 InertiaOf(const Rigidbody::Body& b, float mass) {
    const btCollisionShape* shape = b.rb->getCollisionShape();
    btVector3 inertia(mass / 6, mass / 6, mass / 6);  // no collider: a 1 m cube
    if (shape == &b.empty) return inertia;
    if (!b.compound || shape != b.compound.get()) {
        shape->calculateLocalInertia(mass, inertia);
        return inertia;
    }
    // Mass shared by volume; each child's inertia turned into the body's frame and moved to its
    // centre (parallel axes), diagonal terms only.
    const btCompoundShape& c = *b.compound;
    float total = 0;
    for (int i = 0; i < c.getNumChildShapes(); ++i) {
        btVector3 lo, hi;
        c.getChildShape(i)->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 e = hi - lo;
        total += std::max(e.x() * e.y() * e.z(), 1e-9f);
    }
    inertia.setZero();
    for (int i = 0; i < c.getNumChildShapes(); ++i) {
        btVector3 lo, hi;
        c.getChildShape(i)->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 e = hi - lo;
        float m = mass * std::max(e.x() * e.y() * e.z(), 1e-9f) / total;
        btVector3 own;
        c.getChildShape(i)->calculateLocalInertia(m, own);
        const btTransform& t = c.getChildTransform(i);
        const btMatrix3x3& rot = t.getBasis();
        btVector3 d = t.getOrigin();
        for (int k = 0; k < 3; ++k) {
            float turned = 0;
            for (int j = 0; j < 3; ++j) turned += rot[k][j] * rot[k][j] * own[j];
            inertia[k] += turned + m * (d.length2() - d[k] * d[k]);
        }
    }
    for (int k = 0; k < 3; ++k) inertia[k] = std::max(inertia[k], 1e-6f * mass);
    return inertia;
}

}  // namespace

void PhysicsWorld::Impl::ApplyMass(Rigidbody::Body& b) {
    btRigidBody& rb = *b.rb;
    if (b.kinematic) {
        rb.setMassProps(0, btVector3(0, 0, 0));
        rb.setCollisionFlags((rb.getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                             btCollisionObject::CF_KINEMATIC_OBJECT);
        rb.forceActivationState(DISABLE_DEACTIVATION);
        rb.setLinearVelocity(btVector3(0, 0, 0));
        rb.setAngularVelocity(btVector3(0, 0, 0));
    } else {
        float mass = b.owner->mass;
        if (!(mass > 0) || !std::isfinite(mass)) {
            ReportOnce(b.reported, kBadMass, *b.owner, "mass must be above 0 for a dynamic body; 1 is used");
            mass = 1;
        }
        rb.setMassProps(mass, InertiaOf(b, mass));
        rb.setCollisionFlags(rb.getCollisionFlags() &
                             ~(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_KINEMATIC_OBJECT));
        if (rb.getActivationState() == DISABLE_DEACTIVATION) rb.forceActivationState(ACTIVE_TAG);
        rb.activate(true);
    }
    rb.updateInertiaTensor();
    b.proxy.dynamic = !b.kinematic;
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
    if (!SameFloat(r.drag, b.drag) || !SameFloat(r.angularDrag, b.angularDrag) || step != b.dampingStep) {
        b.drag = r.drag;
        b.angularDrag = r.angularDrag;
        b.dampingStep = step;
        // Drag slows a body by 1 / (1 + drag x step) each step; Bullet damps by (1 - d)^step.
        auto damping = [&](float drag) {
            if (!(drag > 0) || !std::isfinite(drag)) return 0.0f;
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
        rb.setLinearVelocity(rb.getLinearVelocity() * linear);
        rb.setAngularVelocity(rb.getAngularVelocity() * angular);
    }
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Impl::Sync(float step) {
    movedSolids.clear();
    if (matrixChanged) {
        matrixChanged = false;
        for (Collider::Body* cb : colliders)
            if (cb->inWorld) Refilter(cb->object.get());
        for (Rigidbody::Body* b : bodies) Refilter(b->rb.get());
    }
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
    for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i], step);
}

void PhysicsWorld::Impl::SyncCollider(Collider::Body& cb) {
    Collider& c = *cb.owner;
    const Transform& t = c.transform();
    const uint32_t stamp = t.changeStamp();
    bool moved = stamp != cb.stamp;
    UpdateHooks(cb);
    ShapeKey key = KeyOf(cb, moved ? t.lossyScale() : cb.key.scale);
    bool reattach = false;
    const bool trigger = c.isTrigger && cb.kind != ColliderKind::Character;
    if (trigger != cb.trigger) {
        cb.trigger = trigger;
        reattach = true;
    }
    if (moved && cb.kind != ColliderKind::Character && FindOwner(c) != cb.rigidbody) reattach = true;
    if (!(key == cb.key)) {
        moved = moved || !(key.center == cb.key.center);
        BuildShape(cb, key);
    }
    if (!cb.shape && cb.kind == ColliderKind::Mesh)
        ReportOnce(cb.reported, kNoMesh, c, "has no mesh with triangles; it collides with nothing");
    const uint8_t layer = uint8_t(c.object().layer());
    if (layer != cb.layer) {
        cb.layer = layer;
        if (cb.inCompound) {
            UpdateBodyProxy(*cb.rigidbody);
        } else if (cb.inWorld) {
            cb.proxy.layer = layer;
            cb.proxy.layerBits = 1u << layer;
            Refilter(cb.object.get());
        }
    }
    cb.stamp = stamp;
    if (reattach) {
        Reattach(cb);
    } else if (moved) {
        if (cb.inCompound) {
            btTransform local = LocalPose(cb, *cb.rigidbody);
            const bool finite = Finite(FromBt(local.getOrigin())) && Finite(FromBt(local.getRotation()));
            if (finite && !SamePose(local, cb.local)) {
                cb.local = local;
                RebuildBodyShape(*cb.rigidbody);
            }
        } else if (cb.inWorld) {
            const bool resting = cb.object->getActivationState() == ISLAND_SLEEPING;
            if (resting) WakeAround(cb.object.get());
            PlaceStandalone(cb, true);
            if (resting) WakeAround(cb.object.get());
            if (!cb.trigger && cb.kind != ColliderKind::Character) NoteMoved(cb.object.get());
        }
    }
}

void PhysicsWorld::Impl::SyncBody(Rigidbody::Body& b, float step) {
    Rigidbody& r = *b.owner;
    btRigidBody& rb = *b.rb;
    const Object& o = r.object();
    if (o.components().size() != b.componentCount) {
        b.componentCount = o.components().size();
        uint32_t h = HooksOfObject(o) & kEventHooks;
        if (h != b.hooks) {
            b.hooks = h;
            UpdateBodyProxy(b);
        }
    }
    if (uint8_t layer = uint8_t(o.layer()); layer != b.layer) {
        b.layer = layer;
        UpdateBodyProxy(b);
        Refilter(&rb);
    }
    ApplySettings(b, step);
    const Transform& t = r.transform();
    const uint32_t stamp = t.changeStamp();
    if (stamp != b.stamp || b.hasMovePosition || b.hasMoveRotation) {
        vec3 p = b.hasMovePosition ? b.movePosition : t.position();
        quat q = b.hasMoveRotation ? b.moveRotation : t.rotation();
        if (Finite(p) && Finite(q)) {
            btTransform pose = ToBt(p, glm::normalize(q));
            rb.setWorldTransform(pose);
            // A kinematic body moves there during the step (and pushes what is in the way); a
            // dynamic one is put there and keeps its velocity.
            if (!b.kinematic) {
                rb.setInterpolationWorldTransform(pose);
                rb.activate(true);
                b.hasMovePosition = b.hasMoveRotation = false;
            } else {
                NoteMoved(&rb);
            }
            dynamics.updateSingleAabb(&rb);
        } else {
            ReportOnce(b.reported, kBadPose, r, "its transform is not finite; the body stays where it was");
            b.hasMovePosition = b.hasMoveRotation = false;
        }
        b.stamp = stamp;
    }
    b.stepVelocity = FromBt(rb.getLinearVelocity());
}

void PhysicsWorld::Impl::WriteBack() {
    for (Rigidbody::Body* b : bodies) {
        btRigidBody& rb = *b->rb;
        if (b->kinematic) {
            if (!b->hasMovePosition && !b->hasMoveRotation) continue;
            b->hasMovePosition = b->hasMoveRotation = false;
        } else if (!rb.isActive()) {
            continue;  // asleep: nothing moved
        }
        const btTransform& pose = rb.getWorldTransform();
        vec3 p = FromBt(pose.getOrigin());
        quat q = FromBt(pose.getRotation());
        Transform& t = b->owner->transform();
        if (!Finite(p) || !Finite(q)) {
            // Never hand a broken pose to the scene: put the body back where its object is.
            ReportOnce(b->reported, kBadPose, *b->owner, "the simulation gave a non-finite pose; the body was reset");
            rb.setWorldTransform(ToBt(t.position(), t.rotation()));
            rb.setInterpolationWorldTransform(rb.getWorldTransform());
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        t.SetPositionAndRotation(p, q);
        b->stamp = t.changeStamp();
        for (Collider::Body* cb : b->attached)
            if (cb->inCompound) cb->stamp = cb->owner->transform().changeStamp();
    }
}

vec3 PhysicsWorld::Impl::StepVelocity(const Proxy& p) const {
    if (p.kind == Proxy::kBody) return p.body->stepVelocity;
    if (p.kind == Proxy::kCapsule) return static_cast<const CharacterCapsule*>(p.collider->owner)->velocity();
    return p.body ? p.body->stepVelocity : vec3(0);
}

void PhysicsWorld::Impl::ScanPairs() {
    current.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        if (count == 0) continue;
        const Proxy* pa = ProxyOf(m->getBody0());
        const Proxy* pb = ProxyOf(m->getBody1());
        if (!pa || !pb) continue;
        const bool trigger = pa->kind == Proxy::kTrigger || pb->kind == Proxy::kTrigger;
        int point = 0;
        if (trigger) {
            // Overlapping, not merely near: the deepest point must be inside.
            float deepest = 0;
            point = -1;
            for (int k = 0; k < count; ++k)
                if (m->getContactPoint(k).getDistance() < deepest) {
                    deepest = m->getContactPoint(k).getDistance();
                    point = k;
                }
            if (point < 0) continue;
        } else if (!((pa->hooks | pb->hooks) & kHookOnCollisionEnter)) {
            continue;  // nobody listens
        }
        const btManifoldPoint& cp = m->getContactPoint(point);
        Collider::Body* ca = Resolve(m->getBody0(), cp.m_index0);
        Collider::Body* cb = Resolve(m->getBody1(), cp.m_index1);
        if (!ca || !cb || ca == cb) continue;
        PairRecord r;
        r.a = ca->slot;
        r.b = cb->slot;
        r.key = r.a < r.b ? (uint64_t(r.a) << 32 | r.b) : (uint64_t(r.b) << 32 | r.a);
        r.manifold = i;
        r.trigger = trigger;
        current.push_back(r);
    }
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end(), [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
                  current.end());

    auto collider = [&](uint32_t slot) -> Collider* { return slot < slots.size() && slots[slot] ? slots[slot]->owner : nullptr; };
    auto exit = [&](const PairRecord& r) {
        if (!r.trigger) return;
        Collider *a = collider(r.a), *b = collider(r.b);
        if (!a || !b) return;
        PendingEvent& e = events.emplace_back();
        e.type = PendingEvent::kTriggerExit;
        e.a = a;
        e.b = b;
        e.contactCount = 0;
    };
    auto enter = [&](const PairRecord& r) {
        Collider *a = collider(r.a), *b = collider(r.b);
        if (!a || !b) return;
        PendingEvent& e = events.emplace_back();
        e.a = a;
        e.b = b;
        e.contactCount = 0;
        if (r.trigger) {
            e.type = PendingEvent::kTriggerEnter;
            return;
        }
        e.type = PendingEvent::kCollisionEnter;
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(r.manifold);
        // The manifold's first object is a's collision object.
        const bool aFirst = Resolve(m->getBody0(), m->getContactPoint(0).m_index0) == slots[r.a];
        const Proxy& pa = *ProxyOf(aFirst ? m->getBody0() : m->getBody1());
        const Proxy& pb = *ProxyOf(aFirst ? m->getBody1() : m->getBody0());
        e.relativeVelocity = StepVelocity(pb) - StepVelocity(pa);
        for (int k = 0; k < m->getNumContacts() && k < 4; ++k) {
            const btManifoldPoint& cp = m->getContactPoint(k);
            ContactPoint& c = e.contacts[e.contactCount++];
            c.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
            vec3 normal = FromBt(cp.m_normalWorldOnB);  // from body 1 toward body 0
            c.normal = aFirst ? normal : -normal;
            c.separation = cp.getDistance();
        }
    };
    size_t i = 0, j = 0;
    while (i < previous.size() || j < current.size()) {
        if (j == current.size() || (i < previous.size() && previous[i].key < current[j].key)) {
            exit(previous[i++]);
        } else if (i == previous.size() || current[j].key < previous[i].key) {
            enter(current[j++]);
        } else {
            if (previous[i].trigger != current[j].trigger) {
                exit(previous[i]);
                enter(current[j]);
            }
            ++i;
            ++j;
        }
    }
    previous.swap(current);
}

void PhysicsWorld::Impl::Deliver() {
    if (events.empty()) return;
    delivering = true;
    // Leaves first, so an object that steps from one volume into another ends up inside the new one.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < events.size(); ++k) {
            const PendingEvent& e = events[k];
            if ((e.type == PendingEvent::kTriggerExit) != (pass == 0)) continue;
            Collider* a = e.a.Get();
            Collider* b = e.b.Get();
            if (!a || !b) continue;
            if (e.type == PendingEvent::kCollisionEnter) {
                DeliverCollision(*a, *b, e, false);
                if (e.a.Get() && e.b.Get()) DeliverCollision(*b, *a, e, true);
            } else {
                const bool enter = e.type == PendingEvent::kTriggerEnter;
                DeliverTrigger(*a, *b, enter);
                if (e.a.Get() && e.b.Get()) DeliverTrigger(*b, *a, enter);
            }
        }
    events.clear();
    delivering = false;
}

void PhysicsWorld::Impl::DeliverTrigger(Collider& self, Collider& other, bool enter) {
    Ref<Collider> selfRef(self), otherRef(other);
    const Hook hook = enter ? kHookOnTriggerEnter : kHookOnTriggerExit;
    auto send = [&](Object& o) {
        world.SendToObject(o, hook, [&](Behaviour& b) {
            if (Collider* c = otherRef.Get()) {
                if (enter) b.OnTriggerEnter(*c);
                else b.OnTriggerExit(*c);
            }
        });
    };
    send(self.object());
    // A body hears what its colliders on other objects meet.
    if (!selfRef.Get() || !otherRef.Get()) return;
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->object() != &self.object()) send(rb->object());
}

void PhysicsWorld::Impl::DeliverCollision(Collider& self, Collider& other, const PendingEvent& e, bool flip) {
    Ref<Collider> selfRef(self), otherRef(other);
    auto fill = [&](Collision& col) {
        col.collider = &other;
        col.rigidbody = other.attachedRigidbody();
        col.relativeVelocity = flip ? -e.relativeVelocity : e.relativeVelocity;
        col.contacts.resize(size_t(e.contactCount));
        for (int k = 0; k < e.contactCount; ++k) {
            col.contacts[k] = e.contacts[k];
            if (flip) col.contacts[k].normal = -col.contacts[k].normal;
        }
    };
    auto send = [&](Object& o) {
        world.SendToObject(o, kHookOnCollisionEnter, [&](Behaviour& b) {
            if (!otherRef.Get()) return;
            fill(collision);  // refilled per call: a callback may keep or change nothing of it
            b.OnCollisionEnter(collision);
        });
    };
    send(self.object());
    if (!selfRef.Get() || !otherRef.Get()) return;
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->object() != &self.object()) send(rb->object());
}

void PhysicsWorld::Impl::ReleasePairs(uint32_t slot, bool deliver) {
    std::vector<std::pair<Ref<Collider>, Ref<Collider>>> exits;
    std::erase_if(previous, [&](const PairRecord& r) {
        if (r.a != slot && r.b != slot) return false;
        if (deliver && r.trigger && slots[r.a] && slots[r.b]) exits.emplace_back(slots[r.a]->owner, slots[r.b]->owner);
        return true;
    });
    for (auto& [a, b] : exits) {
        if (a.Get() && b.Get()) DeliverTrigger(*a.Get(), *b.Get(), false);
        if (a.Get() && b.Get()) DeliverTrigger(*b.Get(), *a.Get(), false);
    }
}

}  // namespace kw
