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

// The capsule's size and limits for one move, from its shape and settings (slopeLimit in degrees,
// skin finite and not negative).
struct Geometry {
    Geometry(const btCapsuleShape& shape, float skin, float slopeLimit, float stepOffset)
        : gap(std::max(std::min(skin, 0.5f * shape.getRadius()), 1e-4f)),
          halfSegment(shape.getHalfHeight()),
          cosLimit(std::cos(Radians(std::isfinite(slopeLimit) ? std::clamp(slopeLimit, 0.0f, 90.0f) : 45.0f))),
          step(std::isfinite(stepOffset) ? std::max(stepOffset, 0.0f) : 0.0f),
          sweep(shape.getRadius() + gap, 2 * halfSegment) {}
    float gap;
    float halfSegment;     // half the length of the capsule's straight part
    float cosLimit;        // of the steepest walkable slope
    float step;            // the highest step it climbs
    btCapsuleShape sweep;  // the capsule grown by the gap
};

struct MoveResult {
    vec3 end{0};
    int flags = kCollidedNone;
    bool blocked = false;                     // a wall or steep slope stopped horizontal motion
    const Collider::Body* blocker = nullptr;  // the last one that did, and where it was met
    float blockedAt = 0;
    bool standing = false;                   // it touched walkable ground
    const Collider::Body* ground = nullptr;  // the last walkable ground touched, and its normal
    const btCollisionObject* groundObject = nullptr;
    vec3 groundNormal{0};
};

class Mover {
public:
    Mover(PhysicsWorld::Impl& impl, const Collider::Body& cb, const Geometry& geometry)
        : impl_(impl), geometry_(geometry) {
        filter_.triggers = false;
        filter_.ignore = cb.object.get();
        filter_.carrier = &cb.owner->transform();
        filter_.collides = impl.collides;
        filter_.layer = cb.layer;
    }

    // Collects what the sweeps of one move can meet: everything near the capsule at center,
    // within reach of a move of `reach` metres in any direction.
    void Gather(vec3 center, float reach) {
        btVector3 lo, hi;
        geometry_.sweep.getAabb(ToBt(center, kIdentity), lo, hi);
        btVector3 pad(reach, reach, reach);
        count_ = GatherObjects(impl_, lo - pad, hi + pad, filter_, nearby_, kNearby);
    }

    bool Cast(vec3 from, vec3 to, SweepHit& hit) const {
        float length = glm::distance(from, to);
        if (length < 1e-7f) return false;
        bool found;
        // Surfaces the move runs along rather than into are no obstacle.
        if (count_ < 0) {
            found = Sweep(impl_, geometry_.sweep, ToBt(from, kIdentity), ToBt(to, kIdentity), filter_, hit, 1e-3f);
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
            found = SweepAmong(impl_, geometry_.sweep, ToBt(from, kIdentity), ToBt(to, kIdentity), open, n, filter_,
                               hit, 1e-3f, 1.25f * kClearance);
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

    bool Walkable(vec3 n) const { return n.y > 0.05f && n.y >= geometry_.cosLimit - 1e-5f; }

    static int SideOf(vec3 n) {
        if (n.y > 0.05f) return kCollidedBelow;
        if (n.y < -0.05f) return kCollidedAbove;
        return kCollidedSides;
    }

    // standing: walkable ground carries the capsule already, so nothing steep makes it slide down.
    MoveResult Slide(vec3 center, vec3 move, bool standing) const {
        MoveResult result;
        result.standing = standing;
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
            if (!Cast(center, center + remaining, hit)) {
                center += remaining;
                break;
            }
            const float into = -glm::dot(dir, hit.normal);
            float travel = hit.fraction * length - kClearance / std::max(into, 0.05f);
            travel = std::clamp(travel, 0.0f, length);
            center += dir * travel;
            remaining = dir * (length - travel);
            const vec3 n = hit.normal;
            result.flags |= SideOf(n);
            if (Walkable(n)) {
                result.standing = true;
                result.ground = hit.collider;
                result.groundObject = hit.object;
                result.groundNormal = n;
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
                    result.blocked = true;
                    result.blocker = hit.collider;
                    result.blockedAt = hit.point.y;
                }
                if (n.y > 0.05f) steepSeen = true;
                if (result.standing && remaining.y < 0) remaining.y = 0;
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
        result.end = center;
        return result;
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
    bool StepOver(vec3 center, vec3 horizontal, float vertical, MoveResult& out) const {
        Forget();
        SweepHit hit;
        float up = geometry_.step;
        int flags = 0;
        if (Cast(center, center + kUp * geometry_.step, hit)) {
            up = std::max(0.0f, hit.fraction * geometry_.step - kClearance);
            flags |= kCollidedAbove;
        }
        if (up < 1e-4f) return false;
        MoveResult across = Slide(center + kUp * up, horizontal, false);
        flags |= across.flags;
        const float down = up + std::max(0.0f, -vertical);
        vec3 from = across.end;
        if (!Cast(from, from - kUp * down, hit)) return false;
        if (!Walkable(hit.normal) && !WalkableBeyond(hit.point, glm::normalize(horizontal))) return false;
        // What it steps onto may be no higher above its feet than the step offset.
        const float feet = center.y - geometry_.halfSegment - geometry_.sweep.getRadius();
        if (hit.point.y - feet > geometry_.step + 1e-3f) return false;
        vec3 land = from - kUp * std::max(0.0f, hit.fraction * down - kClearance);
        out.end = land;
        out.flags = flags | kCollidedBelow;
        out.blocked = across.blocked;
        out.standing = true;
        return true;
    }

    // Pushes the capsule at center out to its gap from anything nearer than that (whatever objectTransform it:
    // a spawn or teleport flush on the floor, or something that moved into it); false when there
    // was nothing.
    bool Depenetrate(vec3& center) const {
        btCollisionObject probe;  // the capsule grown by the gap
        probe.setCollisionShape(const_cast<btCapsuleShape*>(&geometry_.sweep));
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
            probe.setWorldTransform(ToBt(center, kIdentity));
            Deepest deepest;
            deepest.filter = &filter_;
            deepest.self = &probe;
            impl_.dynamics.contactTest(&probe, deepest);
            if (deepest.depth > -1e-4f || glm::dot(deepest.normal, deepest.normal) < 0.5f) break;
            center += deepest.normal * (-deepest.depth + kClearance);
            moved = true;
        }
        return moved;
    }

private:
    static constexpr int kNearby = 32;
    static constexpr int kTouched = 8;
    PhysicsWorld::Impl& impl_;
    const Geometry& geometry_;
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
    Collider* collider = cb.ground.Get();
    if (!collider) return nullptr;
    const Collider::Body* ground = PhysicsWorldAccess::Of(*collider).get();
    if (!ground || !ground->enabled) return nullptr;
    if (ground->inCompound) return ground->rigidbody->rb.get();
    return ground->inWorld ? ground->object.get() : nullptr;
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

// Brings the capsule's collision object up to what changed since its last move: its shape
// settings or scale, its transform (riding, teleports) and its layer. Returns the transform's
// change stamp.
uint32_t SyncWithObject(PhysicsWorld::Impl& impl, Collider::Body& cb, const Transform& transform, uint8_t layer) {
    const uint32_t stamp = transform.changeStamp();
    ShapeKey key = impl.KeyOf(cb, stamp != cb.stamp ? transform.lossyScale() : cb.key.scale);
    const bool reshaped = !(key == cb.key);
    if (reshaped) impl.BuildShape(cb, key);
    if (stamp != cb.stamp || reshaped) impl.PlaceStandalone(cb, true);
    cb.stamp = stamp;
    if (layer != cb.layer) {
        cb.layer = layer;
        cb.proxy.layer = layer;
        cb.proxy.layerBits = 1u << layer;
        impl.Refilter(cb.object.get());
    }
    return stamp;
}

// The capsule's skin width, or 0.08 (reported once) when it is not a finite, non-negative number.
float UsableSkinWidth(const CharacterCapsule& capsule, Collider::Body& cb) {
    if (std::isfinite(capsule.skinWidth) && capsule.skinWidth >= 0) return capsule.skinWidth;
    ReportOnce(cb.reported, kBadSize, capsule, "skinWidth must be finite and not negative; 0.08 is used");
    return 0.08f;
}

// The first try of a move: one slide, or, on the same ground it stood on still, a walk along it
// (the ground is known and does not need sweeping against along it) and then the downward part.
MoveResult SlideFrom(const Mover& mover, const Collider::Body& cb, vec3 center, vec3 displacement, bool wasGrounded) {
    const btCollisionObject* ground = wasGrounded && cb.standing ? GroundObject(cb) : nullptr;
    if (!ground || displacement.y > 0) return mover.Slide(center, displacement, wasGrounded && cb.standing);
    mover.Touching(ground, cb.groundNormal);
    const vec3 horizontal(displacement.x, 0, displacement.z);
    MoveResult across = mover.Slide(center, horizontal, true);
    MoveResult result = mover.Slide(across.end, vec3(0, displacement.y, 0), true);
    result.flags |= across.flags;
    result.blocked = across.blocked;
    result.blocker = across.blocker;
    result.blockedAt = across.blockedAt;
    if (!result.ground) {
        result.ground = across.ground;
        result.groundObject = across.groundObject;
        result.groundNormal = across.groundNormal;
    }
    return result;
}

// A grounded move stopped low by a wall tries a step over it instead, kept when it gets further.
// Pressed against the same thing from the same place as a step that failed just before, it fails
// again (asked anew now and then, in case the obstacle moved).
void TryStepUp(const Mover& mover, Collider::Body& cb, const Geometry& geometry, vec3 center, vec3 displacement,
               bool wasGrounded, MoveResult& result) {
    const vec3 horizontal(displacement.x, 0, displacement.z);
    const bool failedHere = cb.stepFailedOn && cb.stepFailedOn == result.blocker &&
                            glm::distance(cb.stepFailedAt, result.end) < 0.01f && ++cb.stepFailedCount % 16 != 0;
    // Met higher than a step above its feet, the obstacle is no step.
    const float feet = center.y - geometry.halfSegment - geometry.sweep.getRadius();
    const bool low = result.blockedAt - feet <= geometry.step + 1e-3f;
    if (result.blocked && low && !failedHere && geometry.step > 0 && displacement.y <= 1e-6f &&
        (wasGrounded || (result.flags & kCollidedBelow)) && glm::length(horizontal) > 1e-6f) {
        MoveResult stepped;
        const vec3 along = glm::normalize(horizontal);
        if (mover.StepOver(center, horizontal, displacement.y, stepped) &&
            Progress(center, stepped.end, along) > Progress(center, result.end, along) + 1e-4f) {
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
}

// Puts a move that ended in the air within a step of walkable ground down onto it.
void SnapToGround(const Mover& mover, const Geometry& geometry, MoveResult& result) {
    SweepHit hit;
    mover.Forget();
    const vec3 center = result.end;
    if (mover.Cast(center, center - kUp * geometry.step, hit) && mover.Walkable(hit.normal)) {
        result.end -= kUp * std::max(0.0f, hit.fraction * geometry.step - kClearance);
        result.flags |= kCollidedBelow;
        result.standing = true;
        result.ground = hit.collider;
        result.groundNormal = hit.normal;
        result.groundObject = hit.object;
    }
}

// Remembers the ground for the next move while nothing moves it: static or kinematic ground only.
void RememberGround(Collider::Body& cb, const MoveResult& result) {
    cb.ground.Reset();
    if (!cb.standing || !result.ground || !result.groundObject || !result.groundObject->getCollisionShape()->isConvex())
        return;
    const Proxy* proxy = ProxyOf(result.groundObject);
    if (proxy && (proxy->kind == Proxy::kStatic || (proxy->kind == Proxy::kBody && !proxy->dynamic))) {
        cb.ground = result.ground->owner;
        cb.groundNormal = result.groundNormal;
    }
}

// A move of displacement from center as far as the world allows: a slide, a step up where a wall
// stopped it low, a snap down onto ground it walked off; the body keeps what it stands on.
MoveResult CollideAndSlide(Mover& mover, Collider::Body& cb, const Geometry& geometry, vec3 center, vec3 displacement,
                           bool wasGrounded) {
    mover.Gather(center, glm::length(displacement) + geometry.step + 0.05f);
    MoveResult result = SlideFrom(mover, cb, center, displacement, wasGrounded);
    TryStepUp(mover, cb, geometry, center, displacement, wasGrounded, result);
    if (wasGrounded && !(result.flags & kCollidedBelow) && displacement.y <= 0 && geometry.step > 0)
        SnapToGround(mover, geometry, result);
    cb.standing = result.standing;
    RememberGround(cb, result);
    return result;
}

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
        if (body_)
            ReportOnce(body_->reported, kBadMove, *this, "Move needs a finite displacement; ignored");
        else
            LogError(DisplayName() + ": Move needs a finite displacement; ignored");
        return kCollidedNone;
    }
    Transform& objectTransform = transform();
    if (!impl || !body_->shape || !body_->object) {
        // No physics world: nothing to collide with.
        objectTransform.SetPosition(objectTransform.position() + displacement);
        velocity_ = dt > 0 ? displacement / dt : vec3(0);
        lastFlags_ = kCollidedNone;
        return lastFlags_;
    }
    Collider::Body& cb = *body_;
    const uint32_t stamp = SyncWithObject(*impl, cb, objectTransform, uint8_t(object().layer()));
    const auto& shape = static_cast<const btCapsuleShape&>(*cb.shape);
    Geometry geometry(shape, UsableSkinWidth(*this, cb), slopeLimit, stepOffset);

    Mover mover(*impl, cb, geometry);
    const vec3 start = cb.worldCenter;
    const vec3 pivot = objectTransform.position() - start;
    vec3 center = start;
    if (MayOverlapMoved(*impl, cb, stamp)) {
        mover.Depenetrate(center);
        cb.ground.Reset();  // what it stood on may have moved
    }
    int flags = lastFlags_;
    if (glm::length(displacement) >= std::max(minMoveDistance, 0.0f)) {
        const MoveResult result =
            CollideAndSlide(mover, cb, geometry, center, displacement, (lastFlags_ & kCollidedBelow) != 0);
        center = result.end;
        flags = result.flags;
    }

    objectTransform.SetPosition(center + pivot);
    cb.stamp = cb.movedStamp = objectTransform.changeStamp();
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
