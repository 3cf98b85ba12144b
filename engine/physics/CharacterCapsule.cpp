// The character capsule's collide-and-slide.
//
// The capsule keeps a gap of skinWidth from every surface: its sweeps move a capsule inflated by
// that gap, so whatever the angle of approach they stop with the real capsule the gap away, and
// the next sweep always starts clear of the geometry (sweeps that start inside are unreliable).
// A move slides along what it meets:
//   - walkable ground (normal within slopeLimit of up) carries the capsule: the downward part of
//     the move is absorbed and the horizontal part follows the ground's slope;
//   - walls and steep slopes stop the part of the move into them, and never lift the capsule
//     (it may slide down a steep slope, never up);
//   - ceilings stop the upward part.
// When a grounded move is blocked, a second try steps up by stepOffset, moves horizontally and
// steps back down onto walkable ground; it is kept when it gets further. A grounded capsule that
// ends a move in the air within stepOffset of walkable ground is snapped down onto it. Before the
// first move after each physics step (and after its transform was moved by anything else), the
// capsule is pushed out to its gap from whatever is nearer: what moved into it, or the floor it
// was spawned or teleported onto flush, so it rests the same way as after a landing.
#include "engine/physics/CharacterCapsule.h"

#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/physics/PhysicsInternal.h"

namespace kw {
namespace {

// Sweeps stop this much short of the inflated capsule's contact, measured along the surface's
// normal, so that the next sweep starts just clear of it.
constexpr float kClearance = 0.002f;

struct Geometry {
    Geometry(float radius, float halfSegment, float gap)
        : gap(gap), halfSegment(halfSegment), sweep(radius + gap, 2 * halfSegment) {}
    float gap;
    float halfSegment;  // half the length of the capsule's straight part
    float cosLimit = 0.7071f;
    float step = 0.3f;
    btCapsuleShape sweep;  // the capsule grown by the gap
};

struct MoveResult {
    vec3 end{0};
    int flags = kCollidedNone;
    bool blocked = false;   // a wall or steep slope stopped horizontal motion
    const Collider::Body* blocker = nullptr;  // the last one that did, and where it was met
    float blockedAt = 0;
    bool standing = false;  // it touched walkable ground
    const Collider::Body* ground = nullptr;  // the last walkable ground touched, and its normal
    const btCollisionObject* groundObject = nullptr;
    vec3 groundNormal{0};
};

class Mover {
public:
    Mover(PhysicsWorld::Impl& impl, const Collider::Body& cb, const Geometry& g) : impl_(impl), g_(g) {
        filter_.triggers = false;
        filter_.ignore = cb.object.get();
        filter_.collides = impl.collides;
        filter_.layer = cb.layer;
    }

    // Collects what the sweeps of one move can meet: everything near the capsule at c, within
    // reach of a move of `reach` metres in any direction.
    void Gather(vec3 c, float reach) {
        btVector3 lo, hi;
        g_.sweep.getAabb(ToBt(c, kIdentity), lo, hi);
        btVector3 pad(reach, reach, reach);
        count_ = GatherObjects(impl_, lo - pad, hi + pad, filter_, nearby_, kNearby);
    }

    bool Cast(vec3 from, vec3 to, SweepHit& hit) const {
        float length = glm::distance(from, to);
        if (length < 1e-7f) return false;
        bool found;
        // Surfaces the move runs along rather than into are no obstacle.
        if (count_ < 0) {
            found = Sweep(impl_, g_.sweep, ToBt(from, kIdentity), ToBt(to, kIdentity), filter_, hit, 1e-3f);
        } else {
            // A convex object the capsule already touches this move cannot stop a move that runs
            // along or away from the touching plane.
            vec3 dir = (to - from) / length;
            btCollisionObject* open[kNearby];
            int n = 0;
            for (int i = 0; i < count_; ++i) {
                bool behind = false;
                for (int k = 0; k < touchCount_ && !behind; ++k)
                    behind = touched_[k] == nearby_[i] && glm::dot(dir, touchNormal_[k]) >= -1e-4f;
                if (!behind) open[n++] = nearby_[i];
            }
            // Met a little short of touching: every move ends kClearance off what it met, so the
            // next sweep from there counts it as met at once.
            found = SweepAmong(impl_, g_.sweep, ToBt(from, kIdentity), ToBt(to, kIdentity), open, n, filter_, hit, 1e-3f,
                               1.25f * kClearance);
        }
        if (found && hit.object && hit.object->getCollisionShape()->isConvex() && touchCount_ < kTouched) {
            touched_[touchCount_] = hit.object;
            touchNormal_[touchCount_++] = hit.normal;
        }
        return found;
    }
    // A new place to move from: what was touched before says nothing about it.
    void Forget() const { touchCount_ = 0; }
    // The capsule touches o with this normal already.
    void Touching(const btCollisionObject* o, vec3 normal) const {
        if (touchCount_ < kTouched && o->getCollisionShape()->isConvex()) {
            touched_[touchCount_] = o;
            touchNormal_[touchCount_++] = normal;
        }
    }

    bool Walkable(vec3 n) const { return n.y > 0.05f && n.y >= g_.cosLimit - 1e-5f; }

    static int SideOf(vec3 n) {
        if (n.y > 0.05f) return kCollidedBelow;
        if (n.y < -0.05f) return kCollidedAbove;
        return kCollidedSides;
    }

    // standing: walkable ground carries the capsule already, so nothing steep makes it slide down.
    MoveResult Slide(vec3 c, vec3 move, bool standing) const {
        MoveResult r;
        r.standing = standing;
        const bool rising = move.y > 1e-6f;
        vec3 remaining = move;
        vec3 planes[4];
        int planeCount = 0;
        bool steepSeen = false;
        for (int iteration = 0; iteration < 6; ++iteration) {
            float length = glm::length(remaining);
            if (length < 1e-6f) break;
            vec3 dir = remaining / length;
            SweepHit hit;
            if (!Cast(c, c + remaining, hit)) {
                c += remaining;
                break;
            }
            const float into = -glm::dot(dir, hit.normal);
            float travel = hit.fraction * length - kClearance / std::max(into, 0.05f);
            travel = std::clamp(travel, 0.0f, length);
            c += dir * travel;
            remaining = dir * (length - travel);
            const vec3 n = hit.normal;
            r.flags |= SideOf(n);
            if (Walkable(n)) {
                r.standing = true;
                r.ground = hit.collider;
                r.groundObject = hit.object;
                r.groundNormal = n;
                if (remaining.y <= 0) {
                    // The ground carries us: follow its slope with the horizontal part.
                    vec3 flat(remaining.x, 0, remaining.z);
                    remaining = flat + kUp * (-glm::dot(flat, n) / n.y);
                } else {
                    remaining -= n * glm::dot(remaining, n);
                }
            } else if (n.y < -0.05f) {
                if (glm::dot(remaining, n) < 0) remaining -= n * glm::dot(remaining, n);
            } else {
                vec3 flat(remaining.x, 0, remaining.z);
                if (glm::dot(flat, flat) > 1e-12f) {
                    r.blocked = true;
                    r.blocker = hit.collider;
                    r.blockedAt = hit.point.y;
                }
                if (n.y > 0.05f) steepSeen = true;
                if (r.standing && remaining.y < 0) remaining.y = 0;
                vec3 slid = remaining - n * std::min(glm::dot(remaining, n), 0.0f);
                if (slid.y > 1e-6f && !rising) {
                    // Sliding along a steep face must not lift the capsule: stop only the
                    // horizontal push into it and keep the rest.
                    vec3 across(n.x, 0, n.z);
                    float len = glm::length(across);
                    if (len > 1e-6f) {
                        across /= len;
                        slid = remaining - across * std::min(glm::dot(remaining, across), 0.0f);
                    } else {
                        slid.y = 0;
                    }
                    if (slid.y > 0) slid.y = 0;
                }
                remaining = slid;
            }
            // Against two surfaces at once, move only along the crease between them.
            for (int k = 0; k < planeCount; ++k) {
                if (glm::dot(remaining, planes[k]) >= -1e-6f) continue;
                vec3 crease = glm::cross(planes[k], n);
                float len = glm::length(crease);
                if (len < 1e-4f) {
                    remaining = vec3(0);
                    break;
                }
                crease /= len;
                remaining = crease * glm::dot(remaining, crease);
                for (int q = 0; q < planeCount; ++q)
                    if (glm::dot(remaining, planes[q]) < -1e-6f) remaining = vec3(0);
                if (glm::dot(remaining, n) < -1e-6f) remaining = vec3(0);
                break;
            }
            if (steepSeen && !rising && remaining.y > 0) remaining.y = 0;
            if (planeCount < 4) planes[planeCount++] = n;
        }
        r.end = c;
        return r;
    }

    // Whether a contact at point (met moving along dir) is the edge of walkable ground: the surface
    // just beyond the edge is walkable.
    bool WalkableBeyond(vec3 point, vec3 dir) const {
        SweepHit hit;
        vec3 from = point + dir * 0.02f + kUp * 0.05f;
        return CastRay(impl_, from, from - kUp * 0.1f, filter_, hit) && Walkable(hit.normal);
    }

    // Up by the step offset, across, and back down onto walkable ground (or the walkable edge of
    // a step); invalid when it lands anywhere else or higher than the step offset.
    bool StepOver(vec3 c, vec3 horizontal, float vertical, MoveResult& out) const {
        Forget();
        SweepHit hit;
        float up = g_.step;
        int flags = 0;
        if (Cast(c, c + kUp * g_.step, hit)) {
            up = std::max(0.0f, hit.fraction * g_.step - kClearance);
            flags |= kCollidedAbove;
        }
        if (up < 1e-4f) return false;
        MoveResult across = Slide(c + kUp * up, horizontal, false);
        flags |= across.flags;
        const float down = up + std::max(0.0f, -vertical);
        vec3 from = across.end;
        if (!Cast(from, from - kUp * down, hit)) return false;
        if (!Walkable(hit.normal) && !WalkableBeyond(hit.point, glm::normalize(horizontal))) return false;
        // What it steps onto may be no higher above its feet than the step offset.
        const float feet = c.y - g_.halfSegment - g_.sweep.getRadius();
        if (hit.point.y - feet > g_.step + 1e-3f) return false;
        vec3 land = from - kUp * std::max(0.0f, hit.fraction * down - kClearance);
        out.end = land;
        out.flags = flags | kCollidedBelow;
        out.blocked = across.blocked;
        out.standing = true;
        return true;
    }

    // Pushes the capsule at c out to its gap from anything nearer than that (whatever placed it:
    // a spawn or teleport flush on the floor, or something that moved into it); false when there
    // was nothing.
    bool Depenetrate(vec3& c) const {
        btCollisionObject probe;  // the capsule grown by the gap
        probe.setCollisionShape(const_cast<btCapsuleShape*>(&g_.sweep));
        struct Deepest : btCollisionWorld::ContactResultCallback {
            const QueryFilter* filter = nullptr;
            const btCollisionObject* self = nullptr;
            float depth = 0;
            vec3 normal{0};
            bool needsCollision(btBroadphaseProxy* proxy) const override {
                return filter->Accepts(static_cast<const btCollisionObject*>(proxy->m_clientObject));
            }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* a, int, int,
                                     const btCollisionObjectWrapper*, int, int) override {
                float d = cp.getDistance();
                if (d < depth) {
                    depth = d;
                    vec3 n = FromBt(cp.m_normalWorldOnB);  // toward object A
                    normal = a->getCollisionObject() == self ? n : -n;
                }
                return 0;
            }
        };
        bool moved = false;
        for (int iteration = 0; iteration < 4; ++iteration) {
            probe.setWorldTransform(ToBt(c, kIdentity));
            Deepest deepest;
            deepest.filter = &filter_;
            deepest.self = &probe;
            impl_.dynamics.contactTest(&probe, deepest);
            if (deepest.depth > -1e-4f || glm::dot(deepest.normal, deepest.normal) < 0.5f) break;
            c += deepest.normal * (-deepest.depth + kClearance);
            moved = true;
        }
        return moved;
    }

private:
    static constexpr int kNearby = 32;
    static constexpr int kTouched = 8;
    PhysicsWorld::Impl& impl_;
    const Geometry& g_;
    QueryFilter filter_;
    btCollisionObject* nearby_[kNearby];
    int count_ = -1;  // -1: too many to list, sweep the whole world
    // Convex objects touched on the way so far, with the normal of the touch.
    mutable const btCollisionObject* touched_[kTouched];
    mutable vec3 touchNormal_[kTouched];
    mutable int touchCount_ = 0;
};

// The collision object of the ground remembered from the last move, while it is still there.
const btCollisionObject* GroundObject(const Collider::Body& cb) {
    Collider* c = cb.ground.Get();
    if (!c) return nullptr;
    const Collider::Body* g = PhysicsWorldAccess::Of(*c).get();
    if (!g || !g->enabled) return nullptr;
    if (g->inCompound) return g->rigidbody->rb.get();
    return g->inWorld ? g->object.get() : nullptr;
}

// Whether something solid that is not dynamic moved, appeared or changed shape near the capsule
// since it last looked (dynamic bodies get out of its way by themselves).
bool MayOverlapMoved(PhysicsWorld::Impl& impl, Collider::Body& cb, uint32_t stamp) {
    const bool fresh = cb.checkedStep != impl.stepCount;
    const bool missedStep = cb.checkedStep == ~0ull || cb.checkedStep + 1 < impl.stepCount;
    size_t from = fresh ? 0 : cb.checkedMoved;
    cb.checkedStep = impl.stepCount;
    cb.checkedMoved = impl.movedSolids.size();
    if (missedStep || stamp != cb.movedStamp) return true;
    btVector3 lo, hi;
    cb.object->getCollisionShape()->getAabb(cb.object->getWorldTransform(), lo, hi);
    btVector3 pad(0.1f, 0.1f, 0.1f);
    lo -= pad;
    hi += pad;
    for (size_t i = from; i < impl.movedSolids.size(); ++i) {
        const auto& [mlo, mhi] = impl.movedSolids[i];
        if (mlo.x() <= hi.x() && mhi.x() >= lo.x() && mlo.y() <= hi.y() && mhi.y() >= lo.y() && mlo.z() <= hi.z() &&
            mhi.z() >= lo.z())
            return true;
    }
    return false;
}

// How far a move got along the horizontal direction it was asked for.
float Progress(vec3 from, vec3 to, vec3 direction) { return glm::dot(to - from, direction); }

}  // namespace

int CharacterCapsule::Move(vec3 displacement) {
    const float dt = world().time().deltaTime();
    if (!isActiveAndEnabled()) {
        if (!warnedDisabled_) LogWarning(DisplayName() + ": Move on a disabled character capsule does nothing");
        warnedDisabled_ = true;
        velocity_ = vec3(0);
        return kCollidedNone;
    }
    PhysicsWorld::Impl* impl = body_ && body_->enabled ? body_->impl : nullptr;
    if (!Finite(displacement)) {
        if (body_) ReportOnce(body_->reported, kBadMove, *this, "Move needs a finite displacement; ignored");
        else LogError(DisplayName() + ": Move needs a finite displacement; ignored");
        return kCollidedNone;
    }
    Transform& t = transform();
    if (!impl || !body_->shape || !body_->object) {
        // No physics world: nothing to collide with.
        t.SetPosition(t.position() + displacement);
        velocity_ = dt > 0 ? displacement / dt : vec3(0);
        lastFlags_ = kCollidedNone;
        return lastFlags_;
    }
    Collider::Body& cb = *body_;

    // Settings changed since the last move, or the transform moved (riding, teleports).
    const uint32_t stamp = t.changeStamp();
    ShapeKey key = impl->KeyOf(cb, stamp != cb.stamp ? t.lossyScale() : cb.key.scale);
    const bool reshaped = !(key == cb.key);
    if (reshaped) impl->BuildShape(cb, key);
    if (stamp != cb.stamp || reshaped) impl->PlaceStandalone(cb, true);
    cb.stamp = stamp;
    if (uint8_t layer = uint8_t(object().layer()); layer != cb.layer) {
        cb.layer = layer;
        cb.proxy.layer = layer;
        cb.proxy.layerBits = 1u << layer;
        impl->Refilter(cb.object.get());
    }

    const auto& shape = static_cast<const btCapsuleShape&>(*cb.shape);
    const float r = shape.getRadius();
    float skin = skinWidth;
    if (!std::isfinite(skin) || skin < 0) {
        ReportOnce(cb.reported, kBadSize, *this, "skinWidth must be finite and not negative; 0.08 is used");
        skin = 0.08f;
    }
    Geometry g(r, shape.getHalfHeight(), std::max(std::min(skin, 0.5f * r), 1e-4f));
    float limit = std::isfinite(slopeLimit) ? std::clamp(slopeLimit, 0.0f, 90.0f) : 45.0f;
    g.cosLimit = std::cos(Radians(limit));
    g.step = std::isfinite(stepOffset) ? std::max(stepOffset, 0.0f) : 0.0f;

    Mover mover(*impl, cb, g);
    const vec3 start = cb.worldCenter;
    const vec3 pivot = t.position() - start;
    vec3 c = start;
    if (MayOverlapMoved(*impl, cb, stamp)) {
        mover.Depenetrate(c);
        cb.ground.Reset();  // what it stood on may have moved
    }

    int flags = lastFlags_;
    if (glm::length(displacement) >= std::max(minMoveDistance, 0.0f)) {
        mover.Gather(c, glm::length(displacement) + g.step + 0.05f);
        const bool wasGrounded = (lastFlags_ & kCollidedBelow) != 0;
        const vec3 horizontal(displacement.x, 0, displacement.z);
        const btCollisionObject* ground = wasGrounded && cb.standing ? GroundObject(cb) : nullptr;
        MoveResult result;
        if (ground && displacement.y <= 0) {
            // Standing still on the same ground: walk first (the ground is known and does not
            // need sweeping against along it), then settle with the downward part.
            mover.Touching(ground, cb.groundNormal);
            MoveResult across = mover.Slide(c, horizontal, true);
            result = mover.Slide(across.end, vec3(0, displacement.y, 0), true);
            result.flags |= across.flags;
            result.blocked = across.blocked;
            result.blocker = across.blocker;
            result.blockedAt = across.blockedAt;
            if (!result.ground) {
                result.ground = across.ground;
                result.groundObject = across.groundObject;
                result.groundNormal = across.groundNormal;
            }
        } else {
            result = mover.Slide(c, displacement, wasGrounded && cb.standing);
        }
        // Pressed against the same thing from the same place as a step that failed just before:
        // it fails again (asked anew now and then, in case the obstacle moved).
        const bool failedHere = cb.stepFailedOn && cb.stepFailedOn == result.blocker &&
                                glm::distance(cb.stepFailedAt, result.end) < 0.01f && ++cb.stepFailedCount % 16 != 0;
        // Met higher than a step above its feet, the obstacle is no step.
        const float feet = c.y - g.halfSegment - g.sweep.getRadius();
        const bool low = result.blockedAt - feet <= g.step + 1e-3f;
        if (result.blocked && low && !failedHere && g.step > 0 && displacement.y <= 1e-6f &&
            (wasGrounded || (result.flags & kCollidedBelow)) && glm::length(horizontal) > 1e-6f) {
            MoveResult stepped;
            const vec3 along = glm::normalize(horizontal);
            if (mover.StepOver(c, horizontal, displacement.y, stepped) &&
                Progress(c, stepped.end, along) > Progress(c, result.end, along) + 1e-4f) {
                result = stepped;
                cb.stepFailedOn = nullptr;
            } else {
                cb.stepFailedOn = result.blocker;
                cb.stepFailedAt = result.end;
                cb.stepFailedCount = 0;
            }
        } else if (!result.blocked) {
            cb.stepFailedOn = nullptr;
        }
        c = result.end;
        flags = result.flags;
        cb.standing = result.standing;
        const Collider::Body* groundCollider = result.ground;
        vec3 groundNormal = result.groundNormal;
        const btCollisionObject* groundObject = result.groundObject;
        if (wasGrounded && !(flags & kCollidedBelow) && displacement.y <= 0 && g.step > 0) {
            SweepHit hit;
            mover.Forget();
            if (mover.Cast(c, c - kUp * g.step, hit) && mover.Walkable(hit.normal)) {
                c -= kUp * std::max(0.0f, hit.fraction * g.step - kClearance);
                flags |= kCollidedBelow;
                cb.standing = true;
                groundCollider = hit.collider;
                groundNormal = hit.normal;
                groundObject = hit.object;
            }
        }
        // Remembered for the next move while nothing moves it: static or kinematic ground only.
        cb.ground.Reset();
        if (cb.standing && groundCollider && groundObject && groundObject->getCollisionShape()->isConvex()) {
            const Proxy* p = ProxyOf(groundObject);
            if (p && (p->kind == Proxy::kStatic || (p->kind == Proxy::kBody && !p->dynamic))) {
                cb.ground = groundCollider->owner;
                cb.groundNormal = groundNormal;
            }
        }
    }

    t.SetPosition(c + pivot);
    cb.stamp = cb.movedStamp = t.changeStamp();
    impl->PlaceStandalone(cb, true);
    velocity_ = dt > 0 ? (cb.worldCenter - start) / dt : vec3(0);
    lastFlags_ = flags;
    return flags;
}

void CharacterCapsule::Teleport(vec3 position) {
    if (!Finite(position)) {
        LogError(DisplayName() + ": Teleport needs a finite position; ignored");
        return;
    }
    transform().SetPosition(position);
    velocity_ = vec3(0);
    lastFlags_ = kCollidedNone;
    if (body_ && body_->enabled && body_->impl) {
        Collider::Body& cb = *body_;
        cb.impl->PlaceStandalone(cb, true);
        cb.impl->NoteMoved(cb.object.get());  // other capsules may now overlap it
        cb.stamp = transform().changeStamp();
        cb.checkedStep = ~0ull;  // look for overlaps before the next move
        cb.standing = false;
        cb.stepFailedOn = nullptr;
        cb.ground.Reset();
    }
}

void CharacterCapsule::Reflect(TypeBuilder<CharacterCapsule>& t) {
    t.Field("radius", &CharacterCapsule::radius)
        .Field("height", &CharacterCapsule::height)
        .Field("slopeLimit", &CharacterCapsule::slopeLimit)
        .Field("stepOffset", &CharacterCapsule::stepOffset)
        .Field("skinWidth", &CharacterCapsule::skinWidth)
        .Field("minMoveDistance", &CharacterCapsule::minMoveDistance)
        .Method("Move", &CharacterCapsule::Move)
        .Method("Teleport", &CharacterCapsule::Teleport);
}

}  // namespace kw
