/*
 * Runs one world's physics on Bullet and turns what touched during a step into trigger and
 * collision callbacks. Simulate fixes the order: Sync pushes transforms, shapes, layers and
 * settings into Bullet, the joint hosts are called on either side of the Bullet step, WriteBack
 * copies poses to the transforms, ScanPairs compares this step's pairs with the last step's and
 * queues events, and Deliver sends them. Colliders are named by slot number in pair records, so a
 * pair can be matched between steps without holding pointers. Transform change stamps tell Sync
 * what was moved from outside, and WriteBack records its own writes in them so they are not read
 * back as moves.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/MissingReference.h"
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

// Null when the component's world has no physics service, so callers must check.
PhysicsWorld::Impl* ImplOf(const Component& c) {
    PhysicsWorld* p = PhysicsWorld::Of(c.world());
    return p ? &p->impl() : nullptr;
}

namespace {

// Within about 1e-6 units and nearly the same rotation. The inner abs is there because q and -q
// are one rotation: their dot is -1, which becomes 1 and passes. A NaN fails both comparisons and
// so counts as a different pose.
bool SamePose(const btTransform& a, const btTransform& b) {
    return (a.getOrigin() - b.getOrigin()).length2() < 1e-12f &&
           std::abs(std::abs(a.getRotation().dot(b.getRotation())) - 1.0f) < 1e-7f;
}

}  // namespace

// ---------------------------------------------------------------- pair filter

bool PairAllowed(const Proxy& a, const Proxy& b, const uint32_t* collides) {
    // Row a, bit b: for layers 3 and 5 this reads bit 5 of collides[3]. One lookup is enough
    // because IgnoreLayerCollision writes both halves of the matrix.
    if (!((collides[a.layer] >> b.layer) & 1u)) return false;
    // The null test matters: two colliders without a body both hold nullptr and must not count as
    // sharing one.
    if (a.body && a.body == b.body) return false;  // a body and the colliders that ride with it
    const bool aTrigger = a.kind == Proxy::kTrigger, bTrigger = b.kind == Proxy::kTrigger;
    // Solid against solid: only a dynamic body needs contacts (a capsule moves by sweeps alone).
    if (!aTrigger && !bTrigger) return a.dynamic || b.dynamic;
    // A trigger meets what moves: a body, a capsule, or a collider carried by a body.
    auto moves = [](const Proxy& p) { return p.kind == Proxy::kBody || p.kind == Proxy::kCapsule || p.body; };
    // A trigger against a static collider with no body ends here as false, and so do two triggers
    // that no body carries.
    return moves(a) || moves(b);
}

// Bullet asks this when it adds a pair, not on each step, so a changed layer or matrix takes
// effect on existing pairs through Refilter. An object without a Proxy pairs with nothing.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
    const Proxy* pa = ProxyOf(static_cast<const btCollisionObject*>(a->m_clientObject));
    const Proxy* pb = ProxyOf(static_cast<const btCollisionObject*>(b->m_clientObject));
    return pa && pb && PairAllowed(*pa, *pb, collides);
}

// ---------------------------------------------------------------- the world

PhysicsWorld::Impl::Impl(World& w) : world(w) {
    // All bits set: every layer collides with every layer until IgnoreLayerCollision clears some.
    // The filter keeps a pointer to this array, so it reads later edits directly.
    std::fill(std::begin(collides), std::end(collides), ~0u);
    filter.collides = collides;
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setGravity(ToBt(gravity));
    // Static objects sleep and are moved by hand (with their bounds), so the step only refreshes
    // the bounds of what is awake.
    dynamics.setForceUpdateAllAabbs(false);
    // Matches the four contacts a PendingEvent can hold, so DeliverCollision's resize does not
    // allocate during play.
    collision.contacts.reserve(4);
    // Room for the touching pairs and events of a busy level up front, so the first crowded step
    // of a run does not grow them during play.
    constexpr size_t kPairCapacity = 512;
    previous.reserve(kPairCapacity);
    current.reserve(kPairCapacity);
    events.reserve(kPairCapacity);
}

// After ~PhysicsWorld this is the second DetachAll; the first left the lists empty, so there is
// nothing more to do.
PhysicsWorld::Impl::~Impl() { DetachAll(); }

// The order matters: hosts hear of each body while it is still in the Bullet world and can drop
// what they built on it, then the Bullet objects are taken out, and last the records that own them
// are freed.
void PhysicsWorld::Impl::DetachAll() {
    for (Rigidbody::Body* b : bodies) {
        hostsCalling = hosts;  // a host may leave while it hears this
        for (JointHost* h : hostsCalling)
            if (h) h->BodyRemoved(b->rb.get());
        dynamics.removeRigidBody(b->rb.get());
        b->registered = false;
    }
    for (Collider::Body* cb : slots)
        if (cb && cb->inWorld) {
            dynamics.removeCollisionObject(cb->object.get());
            cb->inWorld = false;
        }
    // The list is emptied before the first record is freed, so it never points at a freed one.
    // Bodies go before colliders because a compound refers to child shapes that the collider
    // records own.
    std::vector<Rigidbody::Body*> doomedBodies;
    doomedBodies.swap(bodies);
    for (Rigidbody::Body* b : doomedBodies) Access::Of(*b->owner).reset();
    // Walks slots rather than colliders, since a disabled collider keeps its slot and its record
    // until it is destroyed.
    std::vector<Collider::Body*> doomed;
    doomed.swap(slots);
    colliders.clear();
    for (Collider::Body* cb : doomed)
        if (cb) Access::Of(*cb->owner).reset();
}

PhysicsWorld::PhysicsWorld(World& world) : impl_(std::make_unique<Impl>(world)) {
    RegisterPhysicsTypes();
    // Set before any component joins, because ImplOf finds this world through the service.
    world.SetService<PhysicsWorld>(this);
    // Components enabled before the physics existed join now: bodies first, so colliders find them.
    world.ForEachObject([&](Object& o) {
        for (const auto& c : o.components())
            if (auto* r = dynamic_cast<Rigidbody*>(c.get()); r && r->isActiveAndEnabled()) impl_->EnableBody(*r);
    });
    world.ForEachObject([&](Object& o) {
        for (const auto& c : o.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->isActiveAndEnabled())
                impl_->EnableCollider(*col);
    });
}

PhysicsWorld::~PhysicsWorld() {
    // Another PhysicsWorld may have taken over the service since; then it is left alone.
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

// An enabled capsule is moved through its own Teleport. Anything else just gets a new transform
// position, which the next Sync notices by its change stamp.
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
    // The step passes over sleeping bodies, so those that gravity acts on are woken. Kinematic
    // bodies and those with gravity off have no reason to wake.
    for (Rigidbody::Body* b : impl_->bodies)
        if (!b->kinematic && b->gravity) b->rb->activate(true);
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) {
        LogError("physics: IgnoreLayerCollision(" + std::to_string(a) + ", " + std::to_string(b) +
                 "): layers are 0 to 31");
        return;
    }
    // Both halves are written to keep the matrix symmetric: ignoring 3 and 5 clears bit 5 of
    // collides[3] and bit 3 of collides[5]. With a equal to b both writes hit the same bit.
    uint32_t* m = impl_->collides;
    uint32_t before = m[a];
    if (ignore) {
        m[a] &= ~(1u << b);
        m[b] &= ~(1u << a);
    } else {
        m[a] |= 1u << b;
        m[b] |= 1u << a;
    }
    // Pairs that already exist are refiltered at the next Sync, once for however many edits came
    // before it. A call that changes nothing costs nothing there.
    if (m[a] != before) impl_->matrixChanged = true;
}

// A layer out of range answers false, without the error that IgnoreLayerCollision logs.
bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
    if (a < 0 || a >= Layers::kCount || b < 0 || b >= Layers::kCount) return false;
    return !((impl_->collides[a] >> b) & 1u);
}

void PhysicsWorld::FixedStep() {
    if (autoSimulation) Simulate(impl_->world.time().fixedDeltaTime());
}

void PhysicsWorld::Simulate(float step) {
    Impl& m = *impl_;
    // Written as !(step > 0) so that NaN is refused too. The message is logged once per world;
    // ReportOnce needs a component, and there is none here.
    if (!(step > 0) || !std::isfinite(step)) {
        if (!(m.reported & kBadStep)) {
            m.reported |= kBadStep;
            LogError("physics: Simulate needs a step above 0 seconds, got " + std::to_string(step));
        }
        return;
    }
    // The flag stays set through Deliver, so a callback cannot start a second step that would
    // refill the pair and event lists while they are being read.
    if (m.simulating) {
        LogError("physics: Simulate was called from inside a step or its callbacks; ignored");
        return;
    }
    m.simulating = true;
    m.Sync(step);
    // Hosts are called from a copy, because one may add or remove hosts while it runs.
    // RemoveJointHost nulls its entry in the copy, hence the null test.
    m.hostsCalling = m.hosts;
    for (JointHost* h : m.hostsCalling)
        if (h) h->BeforeStep(step);
    // Zero substeps makes Bullet advance by the whole step at once, with no leftover time and no
    // interpolated poses.
    m.dynamics.stepSimulation(step, 0, step);
    ++m.stepCount;
    // Copied afresh, so a host that joined during BeforeStep does get this AfterStep.
    m.hostsCalling = m.hosts;
    for (JointHost* h : m.hostsCalling)
        if (h) h->AfterStep(step);
    // Before the events go out, so callbacks see transforms where the step left them.
    m.WriteBack();
    m.ScanPairs();
    m.Deliver();
    m.simulating = false;
}

// ---------------------------------------------------------------- Bullet access

btDiscreteDynamicsWorld& BulletWorld(PhysicsWorld& world) { return world.impl().dynamics; }

// May be asked for a body that is enabled but not registered yet; it is then registered on the
// spot. Null when the body is being destroyed, disabled or inactive, or its world has no physics.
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
    // Adding a host twice has no effect, so it is called once per round.
    if (std::find(hosts.begin(), hosts.end(), &host) == hosts.end()) hosts.push_back(&host);
}

void RemoveJointHost(PhysicsWorld& world, JointHost& host) {
    auto& impl = world.impl();
    std::erase(impl.hosts, &host);
    // A host that leaves while the hosts are being called is not called after it left.
    std::replace(impl.hostsCalling.begin(), impl.hostsCalling.end(), &host, static_cast<JointHost*>(nullptr));
}

// ---------------------------------------------------------------- slots and lookups

uint32_t PhysicsWorld::Impl::AllocateSlot(Collider::Body* cb) {
    // Slot numbers are reused, so pairs naming a slot must leave previous before it is freed (see
    // ReleasePairs); otherwise the new collider would inherit the old one's overlaps.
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
    // Standalone objects name their collider directly, and childIndex is ignored for them.
    if (p->kind != Proxy::kBody) return p->collider;
    const Rigidbody::Body& b = *p->body;
    const btCollisionShape* s = b.rb->getCollisionShape();
    // A body with no solid collider carries the empty shape, which stands for no collider.
    if (s == &b.empty) return nullptr;
    if (b.compound && s == b.compound.get()) {
        if (childIndex < 0 || childIndex >= b.compound->getNumChildShapes()) return nullptr;
        return static_cast<Collider::Body*>(b.compound->getChildShape(childIndex)->getUserPointer());
    }
    // Neither empty nor compound: the body uses one collider's shape directly, and that shape's
    // user pointer names the collider.
    return static_cast<Collider::Body*>(s->getUserPointer());
}

// The nearest registered Rigidbody, starting at the collider's own object and going up. One that
// is disabled or being destroyed is passed over and the search goes on to its ancestors.
Rigidbody::Body* PhysicsWorld::Impl::FindOwner(const Collider& c) const {
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->object().components())
            if (auto* r = dynamic_cast<Rigidbody*>(comp.get())) {
                auto& b = Access::Of(*r);
                if (b && b->registered && !r->IsDestroying()) return b.get();
            }
    return nullptr;
}

// ---------------------------------------------------------------- the step

void PhysicsWorld::Impl::Sync(float step) {
    // Cleared here and not after the step, so the list stays readable until the next step begins.
    movedSolids.clear();
    if (matrixChanged) {
        matrixChanged = false;
        // Colliders inside a compound have no collision object of their own; their body is
        // refiltered for them below.
        for (Collider::Body* cb : colliders)
            if (cb->inWorld) Refilter(cb->object.get());
        for (Rigidbody::Body* b : bodies) Refilter(b->rb.get());
    }
    // Colliders first: they may rebuild their body's shape or change its proxy, and SyncBody then
    // works on the finished body.
    for (size_t i = 0; i < colliders.size(); ++i) SyncCollider(*colliders[i]);
    for (size_t i = 0; i < bodies.size(); ++i) SyncBody(*bodies[i], step);
}

void PhysicsWorld::Impl::SyncCollider(Collider::Body& cb) {
    Collider& c = *cb.owner;
    const Transform& t = c.transform();
    const uint32_t stamp = t.changeStamp();
    bool moved = stamp != cb.stamp;
    UpdateHooks(cb);
    // The world scale is worked out again only after the transform changed; otherwise the scale in
    // the last key still holds.
    ShapeKey key = KeyOf(cb, moved ? t.lossyScale() : cb.key.scale);
    bool reattach = false;
    // A character capsule ignores isTrigger.
    const bool trigger = c.isTrigger && cb.kind != ColliderKind::Character;
    if (trigger != cb.trigger) {
        cb.trigger = trigger;
        reattach = true;
    }
    // The search up the parents is costly, so it runs only when the change stamp moved, which is
    // also how a new parent is noticed.
    if (moved && cb.kind != ColliderKind::Character && FindOwner(c) != cb.rigidbody) reattach = true;
    if (!(key == cb.key)) {
        // A new centre shifts the collider even though its transform stood still, so it has to be
        // placed again.
        moved = moved || !(key.center == cb.key.center);
        BuildShape(cb, key);
    }
    if (!cb.shape && cb.kind == ColliderKind::Mesh && !(cb.reported & kNoMesh)) {
        cb.reported |= kNoMesh;
        ReportMisconfigured(c, "has no mesh with triangles; it collides with nothing");
    }
    const uint8_t layer = uint8_t(c.object().layer());
    if (layer != cb.layer) {
        cb.layer = layer;
        // A child shape's layer shows only in its body's proxy; a standalone object has its own
        // proxy and pairs to bring up to date.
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
            // A child that rides along with its body gets a new stamp but keeps its pose relative
            // to the body. SamePose catches that and saves a rebuild of the shape. A non-finite
            // pose is dropped and the last good one stays.
            btTransform local = LocalPose(cb, *cb.rigidbody);
            const bool finite = Finite(FromBt(local.getOrigin())) && Finite(FromBt(local.getRotation()));
            if (finite && !SamePose(local, cb.local)) {
                cb.local = local;
                RebuildBodyShape(*cb.rigidbody);
            }
        } else if (cb.inWorld) {
            // Woken twice on purpose: before the move for what rested on it at the old place,
            // after it for what it now touches at the new one.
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
    // The overridden hooks are read again when the number of components changes, which spares a
    // walk over them on each step.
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
    // A pending MovePosition or MoveRotation wins over the transform, each on its own: with only a
    // position pending, the rotation still comes from the transform.
    if (stamp != b.stamp || b.hasMovePosition || b.hasMoveRotation) {
        vec3 p = b.hasMovePosition ? b.movePosition : t.position();
        quat q = b.hasMoveRotation ? b.moveRotation : t.rotation();
        if (Finite(p) && Finite(q)) {
            btTransform pose = ToBt(p, glm::normalize(q));
            rb.setWorldTransform(pose);
            // A kinematic body moves there during the step (and pushes what is in the way); a
            // dynamic one is put there and keeps its velocity.
            if (!b.kinematic) {
                // The interpolation pose follows for a dynamic body so that the jump is not taken
                // for motion. A kinematic body keeps the old one, and Bullet derives its velocity
                // from the difference: 0.1 units in a 0.02 second step make 5 units per second.
                rb.setInterpolationWorldTransform(pose);
                rb.activate(true);
                b.hasMovePosition = b.hasMoveRotation = false;
            } else {
                // The pending flags stay set here, because WriteBack uses them to tell that this
                // body's transform has to be written.
                NoteMoved(&rb);
            }
            // With forced bounds updates off, the step refreshes only what is awake, so the bounds
            // are brought to the new pose by hand.
            dynamics.updateSingleAabb(&rb);
        } else {
            ReportOnce(b.reported, kBadPose, r, "its transform is not finite; the body stays where it was");
            b.hasMovePosition = b.hasMoveRotation = false;
        }
        // Recorded after a refused pose too, so the same broken transform is not tried again on
        // each step.
        b.stamp = stamp;
    }
    // Taken before the solver changes it, so collision events report the speed of approach and not
    // what is left after the impact.
    b.stepVelocity = FromBt(rb.getLinearVelocity());
}

void PhysicsWorld::Impl::WriteBack() {
    for (Rigidbody::Body* b : bodies) {
        btRigidBody& rb = *b->rb;
        if (b->kinematic) {
            // Without a pending move the transform drove the kinematic body, so there is nothing
            // to write back.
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
            // The velocities are cleared as well, since a broken one would spoil the pose again in
            // the next step.
            rb.setLinearVelocity(btVector3(0, 0, 0));
            rb.setAngularVelocity(btVector3(0, 0, 0));
            continue;
        }
        t.SetPositionAndRotation(p, q);
        // Writing the transform changed its stamp. Recording the new one keeps the next Sync from
        // taking this write for a move made by the game.
        b->stamp = t.changeStamp();
        // Compound children moved along with the body and need nothing more. Other attached
        // colliders keep their old stamp, so the next Sync places them at the body's new pose.
        for (Collider::Body* cb : b->attached)
            if (cb->inCompound) cb->stamp = cb->owner->transform().changeStamp();
    }
}

vec3 PhysicsWorld::Impl::StepVelocity(const Proxy& p) const {
    if (p.kind == Proxy::kBody) return p.body->stepVelocity;
    if (p.kind == Proxy::kCapsule) return static_cast<const CharacterCapsule*>(p.collider->owner)->velocity();
    // A collider carried by a body moves at that body's speed; one without a body stands still.
    return p.body ? p.body->stepVelocity : vec3(0);
}

void PhysicsWorld::Impl::ScanPairs() {
    current.clear();
    const int n = dispatcher.getNumManifolds();
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int count = m->getNumContacts();
        // A manifold can outlive its contacts while the bounds still overlap.
        if (count == 0) continue;
        const Proxy* pa = ProxyOf(m->getBody0());
        const Proxy* pb = ProxyOf(m->getBody1());
        if (!pa || !pb) continue;
        const bool trigger = pa->kind == Proxy::kTrigger || pb->kind == Proxy::kTrigger;
        int point = 0;
        if (trigger) {
            // Overlapping, not merely near: the deepest point must be inside.
            float deepest = 0;
            // Contact distances are negative inside: 0.01, -0.02 and -0.05 pick the third point,
            // while distances that are all zero or above leave -1 and the pair is not recorded.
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
        // The smaller slot goes in the high half, so slots 7 and 2 give 2 << 32 | 7 whichever
        // object Bullet lists first, and the pair matches between steps.
        r.key = r.a < r.b ? (uint64_t(r.a) << 32 | r.b) : (uint64_t(r.b) << 32 | r.a);
        r.manifold = i;
        r.trigger = trigger;
        current.push_back(r);
    }
    // Sorted for the merge below. Duplicates go, so two colliders that meet in several manifolds
    // still make one event.
    std::sort(current.begin(), current.end());
    current.erase(std::unique(current.begin(), current.end(),
                              [](const PairRecord& x, const PairRecord& y) { return x.key == y.key; }),
                  current.end());

    auto collider = [&](uint32_t slot) -> Collider* {
        return slot < slots.size() && slots[slot] ? slots[slot]->owner : nullptr;
    };
    auto exit = [&](const PairRecord& r) {
        // Solid contacts end without an event; only triggers report leaving.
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
            // Halfway between the two surface points, which differ by the contact's separation.
            c.point = FromBt((cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f);
            vec3 normal = FromBt(cp.m_normalWorldOnB);  // from body 1 toward body 0
            c.normal = aFirst ? normal : -normal;
            c.separation = cp.getDistance();
        }
    };
    size_t i = 0, j = 0;
    // Merges two sorted lists: with previous keys 1 and 4 and current keys 4 and 6, 1 exits, 4
    // goes on without an event and 6 enters.
    while (i < previous.size() || j < current.size()) {
        if (j == current.size() || (i < previous.size() && previous[i].key < current[j].key)) {
            exit(previous[i++]);
        } else if (i == previous.size() || current[j].key < previous[i].key) {
            enter(current[j++]);
        } else {
            // isTrigger was switched while the two touched: the old kind of contact ends and the
            // new kind begins.
            if (previous[i].trigger != current[j].trigger) {
                exit(previous[i]);
                enter(current[j]);
            }
            ++i;
            ++j;
        }
    }
    // Swapping keeps the capacity of both lists. The manifold indices in previous are stale from
    // here on and are not read again.
    previous.swap(current);
}

void PhysicsWorld::Impl::Deliver() {
    if (events.empty()) return;
    delivering = true;
    // Leaves first, so an object that steps from one volume into another ends up inside the new one.
    for (int pass = 0; pass < 2; ++pass)
        for (size_t k = 0; k < events.size(); ++k) {
            // A reference into events, so nothing may add to the list while callbacks run.
            const PendingEvent& e = events[k];
            if ((e.type == PendingEvent::kTriggerExit) != (pass == 0)) continue;
            // An earlier callback may have destroyed either collider; the event is then dropped.
            // The same test stands between the two sides below.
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
        // The other collider is looked up again for each behaviour, since the one called before
        // may have destroyed it.
        world.SendToObject(o, hook, [&](Behaviour& b) {
            if (Collider* c = otherRef.Get()) {
                if (enter)
                    b.OnTriggerEnter(*c);
                else
                    b.OnTriggerExit(*c);
            }
        });
    };
    send(self.object());
    // A body hears what its colliders on other objects meet.
    if (!selfRef.Get() || !otherRef.Get()) return;
    // Skipped when the body is on the collider's own object, which would otherwise hear the event
    // twice.
    if (Rigidbody* rb = self.attachedRigidbody(); rb && &rb->object() != &self.object()) send(rb->object());
}

void PhysicsWorld::Impl::DeliverCollision(Collider& self, Collider& other, const PendingEvent& e, bool flip) {
    Ref<Collider> selfRef(self), otherRef(other);
    auto fill = [&](Collision& col) {
        col.collider = &other;
        col.rigidbody = other.attachedRigidbody();
        // The second side sees the same contact from the other end: (0, -5, 0) becomes (0, 5, 0)
        // and the normals turn round, while points and separations stay.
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
    // Collected first and delivered after the erase, because a callback may itself disable or
    // destroy colliders and so change previous or slots.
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
