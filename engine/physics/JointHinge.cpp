// The hinge joint on btHingeConstraint.
//
// - The hinge axis is Z of the joint frame (Bullet's convention); A is this object's body, so
//   Bullet's hinge angle and motor velocity are this object's turn relative to the connected body.
// - Bullet reports the hinge angle wrapped into [-180, 180) degrees. The joint keeps its own count
//   of whole turns, unwrapping the angle before and after every step, so angle() and the limits
//   may span any range. Bullet's limit (a centre and a half range on the circle) is given a window
//   of at most 300 degrees around the current angle, clipped to the limits, each step: the part of
//   the circle outside the window is always at least 60 degrees wide, which no body crosses in one
//   step, so Bullet always pushes back toward the right side.
// - The motor is Bullet's angular motor: target velocity in radians per second, maximum impulse =
//   force x step. freeSpin switches it off for a step while the hinge already turns at or beyond
//   the target in the target's direction. Near a limit the target velocity is cut so that the
//   step ends at the limit, and a motor pushing past a limit it already reached is off.
// - Bullet's hinge has no spring. The spring is one more row of the hinge constraint about its axis
//   (SpringRow in JointBody.h: an implicit spring and damper solved with the joint's other rows),
//   toward targetPosition measured on the unwrapped angle, so targets past half a turn work too.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/TypeBuilder.h"
#include "engine/physics/JointBody.h"

namespace kw {

using namespace jointmath;

namespace {

constexpr double kWindow = 150.0 * kPi / 180.0;  // half width of Bullet's limit window around the angle
constexpr double kOutside = 20.0 * kPi / 180.0;  // width of the window when the angle is past a limit

using HingeConstraint = Sprung<btHingeConstraint>;

struct HingeSettings {
    bool useLimits, useSpring, useMotor;
    float min, max, bounciness, spring, damper, targetPosition, targetVelocity, force;
    bool freeSpin;
    bool operator==(const HingeSettings&) const = default;
};

struct HingeBody final : Joint::Body {
    explicit HingeBody(HingeJoint& joint) : Body(joint), hinge(joint) {}

    HingeJoint& hinge;
    double angle = 0;    // radians from the rest pose, whole turns counted
    double wrapped = 0;  // Bullet's angle when angle was last brought up to date
    HingeSettings last{};
    bool haveLast = false;
    bool limited = false;  // the limits applied this step, radians
    double limitLo = 0, limitHi = 0;

    HingeConstraint& h() const { return static_cast<HingeConstraint&>(*constraint); }

    btMatrix3x3 FrameBasis(const Transform& t, const btVector3& axis) override {
        btVector3 x = Perpendicular(axis, ToBt(t.TransformDirection(kRight)));
        btVector3 y = axis.cross(x);
        return btMatrix3x3(x.x(), y.x(), axis.x(), x.y(), y.y(), axis.y(), x.z(), y.z(), axis.z());
    }

    btTypedConstraint* Make(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                            const btTransform& frameB) override {
        return new HingeConstraint(bodyA, bodyB, frameA, frameB, false);
    }

    double Wrapped() const { return h().getHingeAngle(a->getWorldTransform(), bodyB().getWorldTransform()); }

    void Built() override {
        wrapped = Wrapped();
        angle = 0;
        haveLast = false;
    }

    void Track() {
        double now = Wrapped();
        if (!std::isfinite(now)) return;
        angle += WrapPi(now - wrapped);
        wrapped = now;
    }

    double AngleNow() const {
        double now = Wrapped();
        return std::isfinite(now) ? angle + WrapPi(now - wrapped) : angle;
    }

    btVector3 WorldAxis() const { return a->getWorldTransform().getBasis() * inA.getBasis().getColumn(2); }

    // Radians per second of this body relative to the connected one, about the axis.
    double Velocity() const { return RelativeAngularVelocity().dot(WorldAxis()); }

    void Apply(float step) override {
        Track();
        HingeSettings s{hinge.useLimits,
                        hinge.useSpring,
                        hinge.useMotor,
                        hinge.limits.min,
                        hinge.limits.max,
                        hinge.limits.bounciness,
                        hinge.spring.spring,
                        hinge.spring.damper,
                        hinge.spring.targetPosition,
                        hinge.motor.targetVelocity,
                        hinge.motor.force,
                        hinge.motor.freeSpin};
        if (!haveLast || !(s == last)) Wake();  // a sleeping hinge hears about new settings
        last = s;
        haveLast = true;
        ApplyLimits(s);
        ApplyMotor(s, step);
        ApplySpring(s, step);
    }

    void ApplyLimits(const HingeSettings& s) {
        limited = false;
        if (!s.useLimits) {
            h().setLimit(1, -1);  // an empty range: no limit
            return;
        }
        if (!Finite(s.min) || !Finite(s.max) || !Finite(s.bounciness)) {
            Complain(kBadLimits, LogLevel::Error, Name() + ": limits are not numbers; the hinge turns freely");
            h().setLimit(1, -1);
            return;
        }
        double lo = Radians(s.min), hi = Radians(s.max);
        if (lo > hi) {
            Complain(kSwappedLimits, LogLevel::Warning, Name() + ": limits.min is above limits.max; they are swapped");
            std::swap(lo, hi);
        }
        limited = true;
        limitLo = lo;
        limitHi = hi;
        double wlo, whi;
        if (angle < lo) {
            wlo = lo;
            whi = std::min(hi, lo + kOutside);
        } else if (angle > hi) {
            wlo = std::max(lo, hi - kOutside);
            whi = hi;
        } else {
            wlo = std::max(lo, angle - kWindow);
            whi = std::min(hi, angle + kWindow);
        }
        float bounce = std::clamp(s.bounciness, 0.0f, 1.0f);
        h().setLimit(btScalar(wrapped + (wlo - angle)), btScalar(wrapped + (whi - angle)), 0.9f, 0.3f, bounce);
    }

    void ApplyMotor(const HingeSettings& s, float step) {
        if (!s.useMotor) {
            h().enableAngularMotor(false, 0, 0);
            return;
        }
        if (!Finite(s.targetVelocity) || !Finite(s.force)) {
            Complain(kBadMotor, LogLevel::Error, Name() + ": motor values are not numbers; the motor is off");
            h().enableAngularMotor(false, 0, 0);
            return;
        }
        double target = Radians(s.targetVelocity);
        double impulse = std::max(0.0f, s.force) * double(step);
        bool on = impulse > 0;
        if (on && s.freeSpin) {
            double v = Velocity();
            if (target > 0 ? v >= target : target < 0 ? v <= target : true) on = false;
        }
        if (on && limited) {
            // Slow down so as to arrive at a limit rather than run into it (Bullet does the same only
            // for limits that do not wrap around the half turn).
            double room = target > 0 ? limitHi - angle : angle - limitLo;
            if (room <= 0)
                on = false;
            else if (std::abs(target) * step > room)
                target = (target > 0 ? room : -room) / step;
        }
        h().enableAngularMotor(on, btScalar(target), btScalar(impulse));
        if (on && std::abs(Velocity() - target) > 1e-6) Wake();
    }

    void ApplySpring(const HingeSettings& s, float step) {
        HingeConstraint& c = h();
        c.springCount = 0;
        if (!s.useSpring) return;
        if (!Finite(s.spring) || !Finite(s.damper) || !Finite(s.targetPosition)) {
            Complain(kBadSpring, LogLevel::Error, Name() + ": spring values are not numbers; the spring is off");
            return;
        }
        double error = Radians(s.targetPosition) - angle;
        if (c.springs[0].Set(*a, bodyB(), WorldAxis(), error, Velocity(), std::max(0.0f, s.spring),
                             std::max(0.0f, s.damper), std::numeric_limits<double>::infinity(), step))
            c.springCount = 1;
    }

    void Measured(float) override { Track(); }
};

}  // namespace

std::unique_ptr<Joint::Body> MakeHingeBody(HingeJoint& joint) { return std::make_unique<HingeBody>(joint); }

void HingeJoint::Reflect(TypeBuilder<HingeJoint>& t) {
    t.Field("useLimits", &HingeJoint::useLimits)
        .Field("limits", &HingeJoint::limits)
        .Field("useSpring", &HingeJoint::useSpring)
        .Field("spring", &HingeJoint::spring)
        .Field("useMotor", &HingeJoint::useMotor)
        .Field("motor", &HingeJoint::motor);
}

float HingeJoint::angle() const {
    auto* hb = static_cast<const HingeBody*>(body_.get());
    return hb && hb->live() ? float(Degrees(float(hb->AngleNow()))) : 0.0f;
}

float HingeJoint::velocity() const {
    auto* hb = static_cast<const HingeBody*>(body_.get());
    return hb && hb->live() ? Degrees(float(hb->Velocity())) : 0.0f;
}

}  // namespace kw
