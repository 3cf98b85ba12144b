// The configurable joint on btGeneric6DofSpring2Constraint, with the slerp drive as a torque.
//
// - Joint frame: X = axis, Y = secondaryAxis made perpendicular, Z = X x Y. A is this object's
//   body, so Bullet's angles (X, Y, Z order) are this object's rotation relative to the connected
//   body in that frame.
// - Motions map onto Bullet's per-axis limits: Locked is the range [0, 0], Free an empty range
//   (lower above upper), Limited the joint's limits. Bullet's middle angle (Y in X, Y, Z order) is
//   only defined within +-90 degrees, so a Limited Y stays within +-89.
// - The slerp drive is not Bullet's per-axis springs (they act on Euler angles, which couple badly
//   for large or combined turns). It acts on the whole rotation error: e = axis x angle of the
//   shortest turn from this side's frame to the target frame (connected frame x targetRotation).
//   Before each step the constraint gets three more rows (SpringRow in JointBody.h): one along e
//   with the spring and the damper, two across it with the damper alone, so the torque is
//   positionSpring x e - positionDamper x relative angular velocity, in the implicit form Bullet's
//   solver handles with the joint's other rows: very stiff drives (ragdoll limbs) follow their
//   target without ringing, and hold it under load. Each row's torque is at most maximumForce.
#include <algorithm>
#include <cmath>

#include "engine/core/TypeBuilder.h"
#include "engine/physics/JointBody.h"

namespace kw {

using namespace jointmath;

namespace {

constexpr float kMaxMiddleAngle = 89.0f;  // degrees

struct ConfigurableSettings {
    JointMotion motion[6];
    float limits[8];
    float linearLimit;
    bool operator==(const ConfigurableSettings& o) const {
        for (int i = 0; i < 6; ++i)
            if (motion[i] != o.motion[i]) return false;
        for (int i = 0; i < 8; ++i)
            if (!(limits[i] == o.limits[i])) return false;
        return linearLimit == o.linearLimit;
    }
};

struct ConfigurableBody final : Joint::Body {
    explicit ConfigurableBody(ConfigurableJoint& joint) : Body(joint), cj(joint) {}

    ConfigurableJoint& cj;
    vec3 builtSecondary{0};
    ConfigurableSettings last{};
    bool haveLast = false;

    SixAxisConstraint& g() const { return static_cast<SixAxisConstraint&>(*constraint); }

    btMatrix3x3 FrameBasis(const Transform& t, const btVector3& axis) override {
        bool degenerate = false;
        btVector3 hint = WorldDirection(t, cj.secondaryAxis, kUp, &degenerate);
        if (degenerate)
            Complain(kBadAxis, LogLevel::Error,
                     Name() + ": the secondary axis is zero or not a number; using the object's Y axis");
        btVector3 y = Perpendicular(axis, hint);
        btVector3 z = axis.cross(y);
        builtSecondary = cj.secondaryAxis;
        return btMatrix3x3(axis.x(), y.x(), z.x(), axis.y(), y.y(), z.y(), axis.z(), y.z(), z.z());
    }

    btTypedConstraint* Make(btRigidBody& bodyA, btRigidBody& bodyB, const btTransform& frameA,
                            const btTransform& frameB) override {
        auto* c = new SixAxisConstraint(bodyA, bodyB, frameA, frameB, RO_XYZ);
        for (int axis = 0; axis < 6; ++axis) c->setParam(BT_CONSTRAINT_STOP_ERP, kStiffLimitErp, axis);
        return c;
    }

    bool FramesCurrent() const override { return cj.secondaryAxis == builtSecondary; }

    void Built() override { haveLast = false; }

    void Apply(float step) override {
        ConfigurableSettings s{
            {cj.xMotion, cj.yMotion, cj.zMotion, cj.angularXMotion, cj.angularYMotion, cj.angularZMotion},
            {cj.lowAngularXLimit.min, cj.highAngularXLimit.max, cj.angularYLimit.max, cj.angularZLimit.max,
             cj.lowAngularXLimit.bounciness, cj.highAngularXLimit.bounciness, cj.angularYLimit.bounciness,
             cj.angularZLimit.bounciness},
            cj.linearLimit};
        if (!haveLast || !(s == last)) {
            ApplyMotions(s);
            Wake();
            last = s;
            haveLast = true;
        }
        ApplyDrive(step);
    }

    void ApplyMotions(const ConfigurableSettings& s) {
        float linear = s.linearLimit;
        if (!Finite(linear)) {
            Complain(kBadLinearLimit, LogLevel::Error, Name() + ": linearLimit is not a number; taken as 0");
            linear = 0;
        }
        linear = std::abs(linear);
        btVector3 lo, hi;
        for (int i = 0; i < 3; ++i) {
            switch (s.motion[i]) {
                case JointMotion::Locked: lo[i] = hi[i] = 0; break;
                case JointMotion::Limited:
                    lo[i] = -linear;
                    hi[i] = linear;
                    break;
                case JointMotion::Free:
                    lo[i] = 1;
                    hi[i] = -1;
                    break;
            }
        }
        g().setLinearLowerLimit(lo);
        g().setLinearUpperLimit(hi);

        bool finite = true;
        for (float v : s.limits) finite = finite && Finite(v);
        if (!finite)
            Complain(kBadLimits, LogLevel::Error,
                     Name() + ": angular limits are not numbers; limited axes turn freely");
        double xLo = Radians(s.limits[0]), xHi = Radians(s.limits[1]);
        if (finite && xLo > xHi) {
            Complain(kSwappedLimits, LogLevel::Warning,
                     Name() + ": lowAngularXLimit.min is above highAngularXLimit.max; they are swapped");
            std::swap(xLo, xHi);
        }
        double y = Radians(std::min(std::abs(s.limits[2]), kMaxMiddleAngle));
        double z = Radians(std::min(std::abs(s.limits[3]), 180.0f));
        double limitLo[3] = {xLo, -y, -z}, limitHi[3] = {xHi, y, z};
        for (int i = 0; i < 3; ++i) {
            switch (s.motion[3 + i]) {
                case JointMotion::Locked: lo[i] = hi[i] = 0; break;
                case JointMotion::Limited:
                    if (finite) {
                        lo[i] = btScalar(limitLo[i]);
                        hi[i] = btScalar(limitHi[i]);
                    } else {
                        lo[i] = 1;
                        hi[i] = -1;
                    }
                    break;
                case JointMotion::Free:
                    lo[i] = 1;
                    hi[i] = -1;
                    break;
            }
        }
        g().setAngularLowerLimit(lo);
        g().setAngularUpperLimit(hi);
        for (int i = 0; i < 3; ++i) {
            float bounce = i == 0 ? std::max(s.limits[4], s.limits[5]) : s.limits[5 + i];
            g().getRotationalLimitMotor(i)->m_bounce = Finite(bounce) ? std::clamp(bounce, 0.0f, 1.0f) : 0.0f;
        }
    }

    void ApplyDrive(float step) {
        SixAxisConstraint& c6 = g();
        c6.springCount = 0;
        const JointDrive& d = cj.slerpDrive;
        if (!Finite(d.positionSpring) || !Finite(d.positionDamper) || std::isnan(d.maximumForce)) {
            Complain(kBadDrive, LogLevel::Error, Name() + ": slerpDrive values are not numbers; the drive is off");
            return;
        }
        double k = std::max(0.0f, d.positionSpring), c = std::max(0.0f, d.positionDamper);
        double cap = std::max(0.0f, d.maximumForce);
        if ((k == 0 && c == 0) || cap == 0) return;

        btQuaternion target = ToBt(cj.targetRotation);
        if (!Finite(btVector3(target.x(), target.y(), target.z())) || !std::isfinite(target.w()) ||
            target.length2() < 1e-12f) {
            Complain(kBadTarget, LogLevel::Error, Name() + ": targetRotation is not a rotation; using identity");
            target = btQuaternion::getIdentity();
        }
        target.normalize();

        bool moving = false;
        SetSlerpDrive(c6, *a, bodyB(), inA, inB, target, k, c, cap, step, moving);
        if (moving) Wake();
    }
};

}  // namespace

bool SetSlerpDrive(SixAxisConstraint& c6, const btRigidBody& a, const btRigidBody& b, const btTransform& inA,
                   const btTransform& inB, const btQuaternion& target, double k, double c, double cap, double step,
                   bool& moving) {
    c6.springCount = 0;
    moving = false;
    btQuaternion own = a.getWorldTransform().getRotation() * inA.getRotation();
    btQuaternion goal = b.getWorldTransform().getRotation() * inB.getRotation() * target;
    btQuaternion turn = goal * own.inverse();
    turn.normalize();
    if (turn.w() < 0) turn = -turn;
    btVector3 v(turn.x(), turn.y(), turn.z());
    double s = v.length();
    btVector3 error = s > 1e-9 ? v * btScalar(2.0 * std::atan2(s, double(turn.w())) / s) : v * 2;

    if (!Finite(error)) return false;

    // Three rows: along the error (all of the spring) and two across it (damping only).
    double angle = error.length();
    btVector3 along = angle > 1e-6 ? error / btScalar(angle) : btVector3(1, 0, 0);
    btVector3 across = Perpendicular(along, btVector3(0, 1, 0));
    btVector3 third = along.cross(across);
    const btVector3 axes[3] = {along, across, third};
    const double errors[3] = {angle, 0, 0};
    const btVector3 w = a.getAngularVelocity() - b.getAngularVelocity();
    for (int i = 0; i < 3; ++i)
        if (c6.springs[c6.springCount].Set(a, b, axes[i], errors[i], w.dot(axes[i]), k, c, cap, step))
            ++c6.springCount;
    moving = angle > 1e-4 || w.length2() > 1e-8f;
    return true;
}

std::unique_ptr<Joint::Body> MakeConfigurableBody(ConfigurableJoint& joint) {
    return std::make_unique<ConfigurableBody>(joint);
}

void ConfigurableJoint::Reflect(TypeBuilder<ConfigurableJoint>& t) {
    t.Field("xMotion", &ConfigurableJoint::xMotion)
        .Field("yMotion", &ConfigurableJoint::yMotion)
        .Field("zMotion", &ConfigurableJoint::zMotion)
        .Field("angularXMotion", &ConfigurableJoint::angularXMotion)
        .Field("angularYMotion", &ConfigurableJoint::angularYMotion)
        .Field("angularZMotion", &ConfigurableJoint::angularZMotion)
        .Field("lowAngularXLimit", &ConfigurableJoint::lowAngularXLimit)
        .Field("highAngularXLimit", &ConfigurableJoint::highAngularXLimit)
        .Field("angularYLimit", &ConfigurableJoint::angularYLimit)
        .Field("angularZLimit", &ConfigurableJoint::angularZLimit)
        .Field("slerpDrive", &ConfigurableJoint::slerpDrive)
        .Field("secondaryAxis", &ConfigurableJoint::secondaryAxis)
        .Field("linearLimit", &ConfigurableJoint::linearLimit);
}

}  // namespace kw
