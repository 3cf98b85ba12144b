// Ray casts, sphere casts, overlaps and closest points on the physics world, plus debug lines.
#include <algorithm>
#include <cmath>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/physics/PhysicsInternal.h"

namespace kw {

namespace {

// Rays and casts without an end reach this far; farther the hit fractions lose their millimetres.
constexpr float kFarthest = 10000.0f;

// UseGlobal reads queriesHitTriggers when the query is made, so flipping the switch affects the
// next call. A value that is neither Collide nor UseGlobal leaves triggers out.
bool TriggersFor(const PhysicsWorld& w, QueryTriggers t) {
    return t == QueryTriggers::Collide || (t == QueryTriggers::UseGlobal && w.queriesHitTriggers);
}

// A usable ray: finite origin, a direction that can be normalised and a positive reach.
bool PrepareRay(vec3 origin, vec3& direction, float& maxDistance) {
    // An infinite maxDistance passes here and is cut to kFarthest below; NaN has to be caught
    // before std::min sees it.
    if (!Finite(origin) || !Finite(direction) || std::isnan(maxDistance) || !(maxDistance > 0)) return false;
    float len = glm::length(direction);
    // Finite components can still have an infinite length: around 1e30 their squares overflow a
    // float. Such a direction is refused along with the zero one.
    if (!(len > 1e-12f) || !std::isfinite(len)) return false;
    // Both arguments are rewritten for the caller. With a unit direction and a finite reach, hit
    // fraction times maxDistance is a distance in world units.
    direction /= len;
    maxDistance = std::min(maxDistance, kFarthest);
    return true;
}

// Bullet puts a compound's child index and a mesh's triangle index in the same field, so the
// number alone does not tell which one it is. A hit without shape info gives -1.
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

// Collects ray hits in one of two ways: the nearest one in closest, or one per collider in *out
// when all is set. The caller fills origin, the unit direction and length before rayTest, because
// hits are computed from them. The filter is held by reference and must outlive the cast.
struct RayCallback : btCollisionWorld::RayResultCallback {
    RayCallback(const PhysicsWorld::Impl& impl, const QueryFilter& filter, bool all)
        : impl(impl), filter(filter), all(all) {}
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    bool all;
    vec3 origin{0}, direction{0};
    float length = 0;
    // Must be set when all is true, since addSingleResult then writes through it unchecked.
    std::vector<RaycastHit>* out = nullptr;
    RaycastHit closest;

    // Replaces Bullet's own group and mask test. It judges the whole object; the collider that was
    // really hit is judged later in addSingleResult.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        Collider::Body* cb = impl.Resolve(r.m_collisionObject, ChildIndex(r.m_localShapeInfo));
        // Returning the fraction unchanged makes a refused collider transparent: the ray goes on
        // and can still hit what lies behind it.
        if (!cb || !filter.AcceptsCollider(*cb)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        RaycastHit hit;
        // The fraction is a share of the whole ray: 0.25 on a ray of length 40 gives distance 10,
        // and the point lies 10 along the direction from the origin.
        hit.distance = r.m_hitFraction * length;
        hit.point = origin + direction * hit.distance;
        hit.normal = glm::normalize(FromBt(n));
        hit.collider = cb->owner;
        // In this mode m_closestHitFraction is never lowered, or Bullet would drop the farther
        // hits. m_collisionObject stays unset too, so hasHit() says nothing here and the result is
        // read from *out.
        if (all) {
            // One hit per collider (a mesh reports each triangle it crosses): the nearest.
            for (RaycastHit& h : *out)
                if (h.collider == hit.collider) {
                    if (hit.distance < h.distance) h = hit;
                    return m_closestHitFraction;
                }
            out->push_back(hit);
            return m_closestHitFraction;
        }
        if (r.m_hitFraction <= m_closestHitFraction) {
            // Lowering the fraction lets Bullet skip everything farther away, and hasHit() tests
            // m_collisionObject, so both must be set together with closest.
            m_closestHitFraction = r.m_hitFraction;
            m_collisionObject = r.m_collisionObject;
            closest = hit;
        }
        return m_closestHitFraction;
    }
};

// Keeps the earliest accepted hit of a moving shape. Sweep lets Bullet feed it, while SweepAmong
// also feeds it hits from CastConvex, so both apply the same rules. direction must have unit
// length, because minApproach is compared with a cosine.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
    SweepCallback(const PhysicsWorld::Impl& impl, const QueryFilter& filter) : impl(impl), filter(filter) {}
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    btVector3 direction{0, 0, 0};
    // The dot product of two unit vectors lies between -1 and 1, so -2 accepts hits from every
    // side.
    float minApproach = -2;
    SweepHit hit;
    bool found = false;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        Collider::Body* cb = impl.Resolve(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
        if (!cb || !filter.AcceptsCollider(*cb)) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        // A normal this short has no usable direction and could not be normalised, so the hit is
        // dropped.
        if (n.length2() < 1e-12f) return m_closestHitFraction;
        n.normalize();
        // Moving straight down, a floor with an upward normal scores 1 and an upright wall scores
        // 0. With minApproach 0.1 the wall is skipped, and as the fraction is not lowered, the
        // floor beyond it can still be found.
        if (-n.dot(direction) < minApproach) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        found = true;
        hit.fraction = r.m_hitFraction;
        // Despite the field's name the point is taken as a world position, with no transform
        // applied.
        hit.point = FromBt(r.m_hitPointLocal);
        hit.normal = FromBt(n);
        hit.collider = cb;
        hit.object = r.m_hitCollisionObject;
        return m_closestHitFraction;
    }
};

// Overlaps of a query shape: each collider once.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
    OverlapCallback(const PhysicsWorld::Impl& impl, const QueryFilter& filter, const btCollisionObject& probe,
                    std::vector<Collider*>* out)
        : impl(impl), filter(filter), probe(probe), out(out) {}
    const PhysicsWorld::Impl& impl;
    const QueryFilter& filter;
    const btCollisionObject& probe;
    // May be null when only the count matters. The count then rises with each accepted contact, so
    // one collider can add several; it serves as a yes or no, not as a number of colliders.
    std::vector<Collider*>* out;
    int count = 0;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int indexA,
                             const btCollisionObjectWrapper* b, int, int indexB) override {
        if (cp.getDistance() > 0) return 0;  // near, not overlapping
        // Bullet may hand over the probe as either side of the pair, so the other side and its
        // index are chosen by comparing addresses.
        const bool probeFirst = a->getCollisionObject() == &probe;
        const btCollisionObjectWrapper* other = probeFirst ? b : a;
        // A compound's child arrives as its own shape; a mesh's triangles as temporary ones.
        auto* cb = static_cast<Collider::Body*>(other->getCollisionShape()->getUserPointer());
        if (!cb) cb = impl.Resolve(other->getCollisionObject(), probeFirst ? indexB : indexA);
        if (!cb || !filter.AcceptsCollider(*cb)) return 0;
        if (out) {
            // A collider can touch the probe at several contact points but is listed once. The
            // search covers the whole list, including entries that were there before the query.
            if (std::find(out->begin(), out->end(), cb->owner) != out->end()) return 0;
            out->push_back(cb->owner);
        }
        ++count;
        return 0;
    }
};

int Overlap(PhysicsWorld::Impl& impl, const btCollisionShape& shape, const btTransform& pose, const QueryFilter& filter,
            std::vector<Collider*>* out) {
    // The probe lives only for this call and is never added to the world. Bullet takes a non-const
    // shape pointer, hence the cast.
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btCollisionShape*>(&shape));
    probe.setWorldTransform(pose);
    size_t before = out ? out->size() : 0;
    OverlapCallback callback(impl, filter, probe, out);
    impl.dynamics.contactTest(&probe, callback);
    // With a list the result is the number of distinct colliders added; without one it is the raw
    // contact count.
    return out ? int(out->size() - before) : callback.count;
}

// Sets only the mask and the trigger choice; the other filter fields keep their defaults.
QueryFilter MakeFilter(const PhysicsWorld& w, uint32_t mask, QueryTriggers triggers) {
    QueryFilter f;
    f.mask = mask;
    f.triggers = TriggersFor(w, triggers);
    return f;
}

}  // namespace

// The coarse test for a whole collision object, run before any shape is examined. An object
// without a Proxy is refused, as is the one named by ignore. A body that passes may still have the
// collider that was hit refused by AcceptsCollider.
bool QueryFilter::Accepts(const btCollisionObject* o) const {
    const Proxy* p = ProxyOf(o);
    if (!p || o == ignore) return false;
    if (p->kind == Proxy::kTrigger && !triggers) return false;
    // A body is tested by a set of layers, anything else by the single bit of its layer. With bits
    // 3 and 5 set (8 + 32 = 40), a body passes a mask of 32.
    uint32_t bits = p->kind == Proxy::kBody ? p->layerBits : 1u << p->layer;
    if (!(bits & mask)) return false;
    // Row `layer` of the matrix holds one bit per other layer: for an object on layer 5, bit 5 of
    // that row must be set. A null matrix skips the test.
    if (collides && !((collides[layer] >> p->layer) & 1u)) return false;
    // Leaves out whatever hangs below the carrier in the transform hierarchy.
    if (carrier) {
        const Component* owner = p->kind == Proxy::kBody ? static_cast<const Component*>(p->body->owner)
                                                         : static_cast<const Component*>(p->collider->owner);
        if (owner && owner->transform().IsChildOf(*carrier)) return false;
    }
    return true;
}

// Sweeps through the whole world and keeps the earliest hit. from and to need different origins,
// because the direction is normalised from their difference. hit is written only on success, and
// its fraction is a share of the path from one to the other.
bool Sweep(PhysicsWorld::Impl& impl, const btConvexShape& shape, const btTransform& from, const btTransform& to,
           const QueryFilter& filter, SweepHit& hit, float minApproach) {
    SweepCallback callback(impl, filter);
    callback.direction = (to.getOrigin() - from.getOrigin()).normalized();
    callback.minApproach = minApproach;
    impl.dynamics.convexSweepTest(&shape, from, to, callback, 0);
    if (!callback.found) return false;
    hit = callback.hit;
    return true;
}

namespace {

// Conservative advancement of a convex shape moving without turning: steps forward by the
// distance left over the approach speed until within `reach`. One pair detector serves every
// step, so each distance query starts from the last separating axis.
bool CastConvex(const btConvexShape& moving, const btTransform& from, const btVector3& motion,
                const btConvexShape& target, const btTransform& at, float limit, float reach, float& fraction,
                btVector3& normal, btVector3& point) {
    btVoronoiSimplexSolver simplex;
    // Gives a distance for shapes that already overlap. It is negative, so with a reach of 0 or
    // more the loop below is skipped and the hit lands at fraction 0.
    btGjkEpaPenetrationDepthSolver depth;
    btGjkPairDetector gjk(&moving, &target, &simplex, &depth);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = from;
    input.m_transformB = at;
    btPointCollector closest;
    gjk.getClosestPoints(input, closest, nullptr);
    if (!closest.m_hasResult) return false;
    // Counts in shares of motion, not in length. With a gap of 2 and a motion of 10 straight at
    // the target, approach is 10 and lambda becomes 0.2; the next query finds the gap closed and
    // 0.2 is the fraction.
    float lambda = 0;
    for (int iteration = 0; closest.m_distance > reach; ++iteration) {
        const float approach = -motion.dot(closest.m_normalOnBInWorld);  // the normal points toward the moving shape
        // A shape that slides past or moves away never arrives, and dividing by its approach would
        // be meaningless. The cap of 32 rounds ends slow grazing cases as a miss.
        if (approach <= SIMD_EPSILON || iteration == 32) return false;
        lambda += closest.m_distance / approach;
        // limit is the best fraction so far, so a target that can only be reached later is given
        // up early.
        if (lambda > limit) return false;
        input.m_transformA.setOrigin(from.getOrigin() + motion * lambda);
        // Cleared so that an old result is not taken for a new one. The collector accepts only a
        // smaller distance than it holds, so a step that brings the shapes no closer also ends as
        // a miss.
        closest.m_hasResult = false;
        gjk.getClosestPoints(input, closest, nullptr);
        if (!closest.m_hasResult) return false;
    }
    if (motion.dot(closest.m_normalOnBInWorld) >= 0) return false;  // touching, but moving apart
    fraction = lambda;
    normal = closest.m_normalOnBInWorld;
    point = closest.m_pointInWorld;
    return true;
}

}  // namespace

// Fills out with the accepted objects whose broad-phase boxes touch lo..hi, and returns their
// number or -1 when more than max qualify. out needs room for max pointers. The boxes are coarse,
// so a listed object need not touch the region itself.
int GatherObjects(PhysicsWorld::Impl& impl, const btVector3& lo, const btVector3& hi, const QueryFilter& filter,
                  btCollisionObject** out, int max) {
    struct Gather : btBroadphaseAabbCallback {
        const QueryFilter* filter;
        btCollisionObject** out;
        int max, count = 0;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
            if (!filter->Accepts(o)) return true;
            // Exactly max objects still fit; the next accepted one turns the count to -1. With max
            // 2 it runs 0, 1, 2, -1.
            if (count == max) {
                count = -1;
                return false;
            }
            // Once at -1 the count stays there, even if the broad phase keeps calling after a
            // false.
            if (count >= 0) out[count++] = o;
            return count >= 0;
        }
    } gather;
    gather.filter = &filter;
    gather.out = out;
    gather.max = max;
    impl.broadphase.aabbTest(lo, hi, gather);
    return gather.count;
}

// Like Sweep, but over a list the caller supplies. needsCollision is not consulted here, so the
// objects should already have passed filter.Accepts, as those from GatherObjects have. from and to
// need different origins and the same rotation, because CastConvex moves the shape without turning
// it.
bool SweepAmong(PhysicsWorld::Impl& impl, const btConvexShape& shape, const btTransform& from, const btTransform& to,
                btCollisionObject* const* objects, int count, const QueryFilter& filter, SweepHit& hit,
                float minApproach, float reach) {
    SweepCallback callback(impl, filter);
    callback.direction = (to.getOrigin() - from.getOrigin()).normalized();
    callback.minApproach = minApproach;
    // Only what the swept bounds touch.
    btVector3 lo, hi, lo2, hi2;
    // The box around the start and end poses covers the whole path: spans 0..1 and 5..6 on an axis
    // merge into 0..6.
    shape.getAabb(from, lo, hi);
    shape.getAabb(to, lo2, hi2);
    lo.setMin(lo2);
    hi.setMax(hi2);
    for (int i = 0; i < count; ++i) {
        // An object without a broad-phase handle has no bounds to compare and is skipped.
        const btBroadphaseProxy* p = objects[i]->getBroadphaseHandle();
        if (!p || !TestAabbAgainstAabb2(lo, hi, p->m_aabbMin, p->m_aabbMax)) continue;
        const btCollisionShape* target = objects[i]->getCollisionShape();
        // Convex targets go through CastConvex, and reach applies only to them; compounds and
        // meshes fall through to Bullet's own sweep below.
        if (target->isConvex()) {
            float fraction;
            btVector3 normal, point;
            if (CastConvex(shape, from, to.getOrigin() - from.getOrigin(), static_cast<const btConvexShape&>(*target),
                           objects[i]->getWorldTransform(), callback.m_closestHitFraction, reach, fraction, normal,
                           point)) {
                // The normal is already in world space, hence the true on the next line. The null
                // shape info makes ChildIndex give -1.
                btCollisionWorld::LocalConvexResult r(objects[i], nullptr, normal, point, fraction);
                callback.addSingleResult(r, true);
            }
            continue;
        }
        btCollisionWorld::objectQuerySingle(&shape, from, to, objects[i], objects[i]->getCollisionShape(),
                                            objects[i]->getWorldTransform(), callback, 0);
    }
    if (!callback.found) return false;
    hit = callback.hit;
    return true;
}

// The ray counterpart of Sweep, for callers working with a SweepHit. It leaves hit.object as it
// was, and writes nothing to hit on a miss.
bool CastRay(PhysicsWorld::Impl& impl, vec3 from, vec3 to, const QueryFilter& filter, SweepHit& hit) {
    float length = glm::distance(from, to);
    // Guards the divisions by length below; written as a negation so that a NaN length is refused
    // too.
    if (!(length > 1e-7f)) return false;
    RayCallback callback(impl, filter, false);
    callback.origin = from;
    callback.direction = (to - from) / length;
    callback.length = length;
    impl.dynamics.rayTest(ToBt(from), ToBt(to), callback);
    if (!callback.hasHit()) return false;
    hit.fraction = callback.closest.distance / length;
    hit.point = callback.closest.point;
    hit.normal = callback.closest.normal;
    hit.collider = impl.Resolve(callback.m_collisionObject, -1);
    return true;
}

bool PhysicsWorld::Raycast(vec3 origin, vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) const {
    if (!PrepareRay(origin, direction, maxDistance)) return false;
    QueryFilter filter = MakeFilter(*this, layerMask, triggers);
    RayCallback callback(*impl_, filter, false);
    callback.origin = origin;
    callback.direction = direction;
    callback.length = maxDistance;
    // The end point must match callback.length, since distances are computed as fraction times
    // that length. hit stays untouched on a miss.
    impl_->dynamics.rayTest(ToBt(origin), ToBt(origin + direction * maxDistance), callback);
    if (!callback.hasHit()) return false;
    hit = callback.closest;
    return true;
}

bool PhysicsWorld::Raycast(vec3 origin, vec3 direction, float maxDistance, uint32_t layerMask,
                           QueryTriggers triggers) const {
    RaycastHit hit;
    return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
}

int PhysicsWorld::RaycastAll(vec3 origin, vec3 direction, std::vector<RaycastHit>& out, float maxDistance,
                             uint32_t layerMask, QueryTriggers triggers) const {
    // Cleared before the ray is checked, so an unusable ray also leaves an empty list.
    out.clear();
    if (!PrepareRay(origin, direction, maxDistance)) return 0;
    QueryFilter filter = MakeFilter(*this, layerMask, triggers);
    RayCallback callback(*impl_, filter, true);
    callback.origin = origin;
    callback.direction = direction;
    callback.length = maxDistance;
    callback.out = &out;
    impl_->dynamics.rayTest(ToBt(origin), ToBt(origin + direction * maxDistance), callback);
    // Bullet reports hits in the order it visits objects, not by distance, so the nearest-first
    // promise rests on this sort.
    std::sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return int(out.size());
}

bool PhysicsWorld::SphereCast(vec3 origin, float radius, vec3 direction, RaycastHit& hit, float maxDistance,
                              uint32_t layerMask, QueryTriggers triggers) const {
    if (!PrepareRay(origin, direction, maxDistance) || !std::isfinite(radius) || radius < 0) return false;
    // A sphere of radius 0 is a plain ray. Preparing the already normalised direction a second
    // time does no harm.
    if (radius == 0) return Raycast(origin, direction, hit, maxDistance, layerMask, triggers);
    btSphereShape sphere(radius);
    QueryFilter filter = MakeFilter(*this, layerMask, triggers);
    SweepHit s;
    if (!Sweep(*impl_, sphere, ToBt(origin, kIdentity), ToBt(origin + direction * maxDistance, kIdentity), filter, s))
        return false;
    // This is how far the centre travelled, not the distance to the contact point: a sphere of
    // radius 0.5 dropped from height 5 onto a floor at 0 reports 4.5. maxDistance is finite by now
    // because PrepareRay capped it.
    hit.distance = s.fraction * maxDistance;
    hit.point = s.point;
    hit.normal = s.normal;
    hit.collider = s.collider->owner;
    return true;
}

bool PhysicsWorld::CheckSphere(vec3 center, float radius, uint32_t layerMask, QueryTriggers triggers) const {
    if (!Finite(center) || !std::isfinite(radius) || radius < 0) return false;
    // A radius of 0 is allowed and raised to a tiny sphere, so the query still works as a point
    // test.
    btSphereShape sphere(std::max(radius, 1e-4f));
    return Overlap(*impl_, sphere, ToBt(center, kIdentity), MakeFilter(*this, layerMask, triggers), nullptr) > 0;
}

int PhysicsWorld::OverlapSphere(vec3 center, float radius, std::vector<Collider*>& out, uint32_t layerMask,
                                QueryTriggers triggers) const {
    out.clear();
    if (!Finite(center) || !std::isfinite(radius) || radius < 0) return 0;
    btSphereShape sphere(std::max(radius, 1e-4f));
    return Overlap(*impl_, sphere, ToBt(center, kIdentity), MakeFilter(*this, layerMask, triggers), &out);
}

int PhysicsWorld::OverlapCapsule(vec3 point0, vec3 point1, float radius, std::vector<Collider*>& out,
                                 uint32_t layerMask, QueryTriggers triggers) const {
    out.clear();
    if (!Finite(point0) || !Finite(point1) || !std::isfinite(radius) || radius < 0) return 0;
    radius = std::max(radius, 1e-4f);
    vec3 axis = point1 - point0;
    float len = glm::length(axis);
    // A Y capsule turned onto the segment between the two cap centres.
    quat turn = kIdentity;
    // Points closer than this give no reliable axis; the capsule is then practically a sphere and
    // keeps the identity turn.
    if (len > 1e-6f) {
        vec3 d = axis / len;
        vec3 across = glm::cross(kUp, d);
        // The cross product's length is the sine of the angle from up and the dot product its
        // cosine, so atan2 gives the angle. For d along +X that is 90 degrees about -Z. When d
        // points straight down the cross product vanishes, and a half turn about kRight is used
        // instead.
        float s = glm::length(across);
        if (s > 1e-6f)
            turn = glm::angleAxis(std::atan2(s, glm::dot(kUp, d)), across / s);
        else if (d.y < 0)
            turn = glm::angleAxis(3.14159265f, kRight);
    }
    // Bullet's capsule height runs between the cap centres, without the caps. Points 2 apart with
    // radius 0.5 give a height of 2 and a full length of 3, centred on their midpoint.
    btCapsuleShape capsule(radius, len);
    return Overlap(*impl_, capsule, ToBt((point0 + point1) * 0.5f, turn), MakeFilter(*this, layerMask, triggers), &out);
}

vec3 PhysicsWorld::ClosestPoint(const Collider& collider, vec3 point) const { return collider.ClosestPoint(point); }

// ---------------------------------------------------------------- debug lines

namespace {

// Passes Bullet's debug drawing on to a LineSink, with alpha fixed at 1. The sink is held by
// reference, so the drawer must not outlive it.
struct LineDrawer : btIDebugDraw {
    explicit LineDrawer(const PhysicsWorld::LineSink& sink, int mode) : sink(sink), mode(mode) {}
    const PhysicsWorld::LineSink& sink;
    int mode;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override {
        sink(FromBt(from), FromBt(to), Color{color.x(), color.y(), color.z(), 1});
    }
    void drawContactPoint(const btVector3& p, const btVector3& normal, btScalar, int, const btVector3& color) override {
        drawLine(p, p + normal * 0.2f, color);
    }
    void reportErrorWarning(const char* warning) override {
        LogWarning(std::string("physics debug lines: ") + warning);
    }
    void draw3dText(const btVector3&, const char*) override {}
    void setDebugMode(int m) override { mode = m; }
    int getDebugMode() const override { return mode; }
};

}  // namespace

void PhysicsWorld::DrawDebug(const LineSink& line, bool contacts) const {
    if (!line) return;
    LineDrawer drawer(line, btIDebugDraw::DBG_DrawWireframe | (contacts ? btIDebugDraw::DBG_DrawContactPoints : 0));
    btDiscreteDynamicsWorld& w = impl_->dynamics;
    btIDebugDraw* previous = w.getDebugDrawer();
    w.setDebugDrawer(&drawer);
    w.debugDrawWorld();
    // The drawer is a local variable, so the world must get its earlier one back before this
    // returns, or it would keep a dangling pointer.
    w.setDebugDrawer(previous);
}

}  // namespace kw
