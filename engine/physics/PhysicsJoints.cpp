// Joints as constraints of the simulation, springs as forces.
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/detail/PhysicsWorldImpl.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

using namespace PhysicsDetail;

namespace {

// A frame whose first axis is `axis` and whose second is as near `second` as it can be.
btMatrix3x3 Basis(Vector3 axis, Vector3 second) {
    if (glm::length(axis) < 1e-6f)
        axis = Vector3(1, 0, 0);
    axis = glm::normalize(axis);
    // Takes away the part along the axis: axis (1, 0, 0) and second (1, 1, 0) leave (0, 1, 0).
    second = second - axis * glm::dot(second, axis);
    if (glm::length(second) < 1e-6f) {
        // The second direction was parallel to the axis, so another is chosen: Y, or X when the
        // axis itself is close to Y. For an upright hinge this gives (1, 0, 0).
        second = std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
        second = glm::normalize(second - axis * glm::dot(second, axis));
    } else {
        second = glm::normalize(second);
    }
    const Vector3 third = glm::cross(axis, second);
    // Columns are the frame's axes.
    return btMatrix3x3(axis.x, second.x, third.x, axis.y, second.y, third.y, axis.z, second.z, third.z);
}

} // namespace

// DropJoint empties entries without erasing them, so the loop stays valid. The argument must not
// be null, as joints tied to the world have a null b.
void PhysicsWorld::Impl::DropJointsOf(BodyEntry* b) {
    for (auto& j : joints)
        if (j->a == b || j->b == b)
            DropJoint(*j);
}

// The world holds a raw pointer to the constraint, so it is taken out before being destroyed. The
// entry itself stays, and BuildJoint can connect it again.
void PhysicsWorld::Impl::DropJoint(JointEntry& j) {
    if (j.constraint)
        world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    j.a = j.b = nullptr;
    j.built = false;
    if (j.joint)
        j.joint->entry = nullptr;
}

// Connects the joint once its bodies exist and does nothing while they stay the same. Anchors,
// axes and limits are read only when connecting, so later changes to them wait for the next build.
void PhysicsWorld::Impl::BuildJoint(JointEntry& j) {
    Joint* jc = j.joint;
    GameObject* go = jc->GetGameObject();
    // The component lookup is repeated only after bodiesVersion has changed.
    if (j.ownBodies != bodiesVersion) {
        j.own = go->GetComponent<Rigidbody>();
        j.ownBodies = bodiesVersion;
    }
    BodyEntry* a = j.own ? j.own->entry : nullptr;
    Rigidbody* other = jc->ConnectedBody.Get();
    BodyEntry* b = other ? other->entry : nullptr;
    // Tells a joint with no connected body, which is tied to the world, from one whose body is not
    // in the simulation yet, which has to wait.
    const bool wantsOther = jc->ConnectedBody.GetObject() != nullptr;
    if (!a || !a->body || (wantsOther && (!b || !b->body)) || a == b) {
        if (j.built && (j.a != a || j.b != b))
            DropJoint(j);
        return;
    }
    if (j.built && j.a == a && j.b == b)
        return;
    if (j.built)
        DropJoint(j);

    const Transform* t = go->GetTransform();
    const Vector3 anchorWorld = t->TransformPoint(jc->Anchor);
    Vector3 otherWorld = anchorWorld;
    // Without a connected body, ConnectedAnchor is already a world position.
    if (!jc->AutoConfigureConnectedAnchor)
        otherWorld = other ? other->GetTransform()->TransformPoint(jc->ConnectedAnchor) : jc->ConnectedAnchor;
    const btTransform poseA = a->body->getWorldTransform();
    const btTransform poseB = b ? b->body->getWorldTransform() : btTransform::getIdentity();
    // Kept relative to the Bullet poses, which ApplySpring multiplies back each time. For the
    // world side the pose is the identity, so localB is a world point.
    j.localA = poseA.inverse() * ToBt(anchorWorld);
    j.localB = poseB.inverse() * ToBt(otherWorld);
    j.a = a;
    j.b = b;
    j.built = true;
    jc->entry = &j;

    if (jc->As<SpringJoint>())
        return; // a force applied each step, no constraint

    const Vector3 axisWorld = t->TransformDirection(jc->Axis);
    Vector3 secondWorld = t->TransformDirection(Vector3(0, 1, 0));
    if (auto* cj = jc->As<CharacterJoint>())
        secondWorld = t->TransformDirection(cj->SwingAxis);
    btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();

    if (auto* hj = jc->As<HingeJoint>()) {
        // The hinge turns about its frames' third axis.
        const btMatrix3x3 basis = Basis(axisWorld, secondWorld);
        // Moves the columns round to second, third, axis. A cyclic shift keeps the frame
        // right-handed.
        const btMatrix3x3 cols(basis[0][1], basis[0][2], basis[0][0], basis[1][1], basis[1][2], basis[1][0],
                               basis[2][1], basis[2][2], basis[2][0]);
        // The transpose of a rotation is its inverse, so this turns the world frame into the
        // body's own.
        btTransform frameA(poseA.getBasis().transpose() * cols, j.localA);
        btTransform frameB(poseB.getBasis().transpose() * cols, j.localB);
        auto h = std::make_unique<btHingeConstraint>(*a->body, bodyB, frameA, frameB);
        if (hj->UseLimits)
            h->setLimit(glm::radians(hj->Min), glm::radians(hj->Max));
        j.constraint = std::move(h);
    } else if (auto* cj = jc->As<CharacterJoint>()) {
        // The cone twists about its frames' first axis; an uneven twist range is
        // centred by turning the connected frame.
        const btMatrix3x3 basis = Basis(axisWorld, secondWorld);
        const float low = glm::radians(cj->LowTwistLimit), high = glm::radians(cj->HighTwistLimit);
        // Limits -20 and 70 give mid 25 and span 45: the connected frame turns by 25 degrees and
        // the cone gets an even 45 each way. Swapped limits give the same result.
        const float mid = (low + high) * 0.5f;
        const float span = std::max(std::abs(high - low) * 0.5f, 0.0f);
        btTransform frameA(poseA.getBasis().transpose() * basis, j.localA);
        btMatrix3x3 turned = basis * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), -mid));
        btTransform frameB(poseB.getBasis().transpose() * turned, j.localB);
        auto c = std::make_unique<btConeTwistConstraint>(*a->body, bodyB, frameA, frameB);
        // Bullet takes the swing about the third axis first, then about the second, hence
        // Swing2Limit before Swing1Limit.
        c->setLimit(glm::radians(std::max(cj->Swing2Limit, 0.0f)),
                    glm::radians(std::max(cj->Swing1Limit, 0.0f)), span);
        j.constraint = std::move(c);
    } else {
        // A plain joint holds the two anchors together.
        j.constraint = std::make_unique<btPoint2PointConstraint>(*a->body, bodyB, j.localA, j.localB);
    }
    // The flag turns off collisions between the two joined bodies.
    world.addConstraint(j.constraint.get(), true);
}

void PhysicsWorld::Impl::ApplySpring(JointEntry& j, float dt) {
    auto* sj = j.joint->As<SpringJoint>();
    if (!sj || !j.built || !j.a || !j.a->body)
        return;
    btRigidBody* A = j.a->body.get();
    btRigidBody* B = j.b ? j.b->body.get() : nullptr;
    const btVector3 pA = A->getWorldTransform() * j.localA;
    const btVector3 pB = B ? B->getWorldTransform() * j.localB : j.localB;
    btVector3 d = pB - pA;
    const btScalar dist = d.length();
    // Anchors at the same point have no direction between them, and the division below would fail.
    if (dist < btScalar(1e-6))
        return;
    const btVector3 n = d / dist;
    btScalar stretch = 0;
    // With MinDistance 1 and MaxDistance 3, a distance of 5 gives stretch 2 (pull) and 0.5 gives
    // -0.5 (push). In between there is no force, not even damping. A maximum below the minimum is
    // raised to it.
    const float maxD = std::max(sj->MaxDistance, sj->MinDistance);
    if (dist > maxD)
        stretch = dist - maxD;
    else if (dist < sj->MinDistance)
        stretch = dist - sj->MinDistance;
    if (stretch == 0)
        return;
    const btVector3 rA = pA - A->getCenterOfMassPosition();
    btVector3 vA = A->getVelocityInLocalPoint(rA);
    btVector3 vB(0, 0, 0), rB(0, 0, 0);
    if (B) {
        rB = pB - B->getCenterOfMassPosition();
        vB = B->getVelocityInLocalPoint(rB);
    }
    // Positive while the anchors move apart, so damping then adds to the pull: spring 10, stretch
    // 2, damper 0.2 and speed 1 give 20.2.
    const btScalar relVel = (vB - vA).dot(n);
    const btVector3 force = n * (sj->Spring * stretch + sj->Damper * relVel);
    (void)dt;
    // A kinematic side takes no force, though its velocity still counts in the damping.
    if (!A->isStaticOrKinematicObject())
        A->applyForce(force, rA);
    if (B && !B->isStaticOrKinematicObject())
        B->applyForce(-force, rB);
}

} // namespace Engine
