// Bodies and colliders entering, leaving and following the simulation.
#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/detail/PhysicsWorldImpl.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

using namespace PhysicsDetail;

// The centre is applied in the object's turned frame: an object at (5, 0, 0) turned 90 degrees
// about Y, with centre (1, 0, 0), puts the shape at (5, 0, -1).
btTransform PhysicsWorld::Impl::ColliderPose(const ColliderEntry& e) const {
    const Transform* t = e.collider->GetTransform();
    btTransform pose = PoseOf(t);
    return pose * btTransform(btQuaternion::getIdentity(), ToBt(e.center));
}

void PhysicsWorld::Impl::RemoveOwnObject(ColliderEntry& e) {
    if (e.object && e.inWorld)
        world.removeCollisionObject(e.object.get());
    e.inWorld = false;
    if (e.object)
        e.spareObject = std::move(e.object);
}

// Edits the child list alone. The compound still points at the shape until RebuildBody or ParkBody
// empties it, so the shape has to live until then.
void PhysicsWorld::Impl::DetachFromBody(ColliderEntry& e) {
    if (!e.body)
        return;
    auto& ch = e.body->children;
    ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
    e.body->shapeDirty = true;
}

// The body link is cleared last because DetachFromBody reads it.
void PhysicsWorld::Impl::Unplace(ColliderEntry& e) {
    RemoveOwnObject(e);
    DetachFromBody(e);
    e.body = nullptr;
}

void PhysicsWorld::Impl::PlaceOwnObject(ColliderEntry& e) {
    if (e.spareObject) {
        // Made again in place: the same state as a new one, without an allocation.
        btCollisionObject* o = e.spareObject.release();
        // Ownership was released above, so reset takes over the same address and the destroyed
        // object is not deleted a second time.
        o->~btCollisionObject();
        e.object.reset(new (o) btCollisionObject());
    } else {
        e.object = std::make_unique<btCollisionObject>();
    }
    e.object->setCollisionShape(e.shape.get());
    int flags = e.object->getCollisionFlags();
    if (e.trigger)
        flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    // An object that belongs to a body is kinematic, as it moves by having its pose set; without a
    // body it is static.
    flags |= e.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    e.object->setCollisionFlags(flags);
    e.object->setActivationState(DISABLE_DEACTIVATION);
    e.tag = Tag{};
    e.tag.body = e.body;
    e.tag.collider = &e;
    e.tag.layer = e.collider->GetGameObject()->GetLayer();
    e.tag.isStatic = e.body == nullptr;
    // Bullet keeps this raw pointer into the entry, so the entry must not move in memory while the
    // object exists.
    e.object->setUserPointer(&e.tag);
    // Set before the object is added, because adding computes its broadphase box from this pose.
    e.object->setWorldTransform(ColliderPose(e));
    e.poseVersion = e.collider->GetTransform()->PoseVersion();
    world.addCollisionObject(e.object.get());
    e.inWorld = true;
}

// Leaving and entering the world drops the object's cached broadphase pairs, so collision
// filtering is decided afresh. Rigid bodies need their own calls, as the world also keeps them in
// a separate list.
void PhysicsWorld::Impl::Readd(btCollisionObject* o) {
    if (auto* rb = btRigidBody::upcast(o)) {
        world.removeRigidBody(rb);
        world.addRigidBody(rb);
    } else {
        world.removeCollisionObject(o);
        world.addCollisionObject(o);
    }
}

// Makes the Bullet objects with provisional mass and shape, outside the world. RebuildBody, called
// for by shapeDirty, gives the real ones and adds the body.
void PhysicsWorld::Impl::CreateBody(BodyEntry& b) {
    Transform* t = b.rb->GetTransform();
    BodyEntry::SimulationObjects& spare = b.spare;
    // spare.body stays where it is in this branch, since the same test is made again below to
    // choose how the body is built.
    if (spare.body) {
        // Back from parking: the same objects, set up as new ones are. The
        // compound lost its children when the body was parked.
        b.motion = std::move(spare.motion);
        *b.motion = btDefaultMotionState(PoseOf(t));
        b.compound = std::move(spare.compound);
        b.placeholder = std::move(spare.placeholder);
    } else {
        b.motion = std::make_unique<btDefaultMotionState>(PoseOf(t));
        b.compound = std::make_unique<btCompoundShape>(true, 4);
        b.placeholder = std::make_unique<btSphereShape>(btScalar(0.05));
    }
    btRigidBody::btRigidBodyConstructionInfo info(1, b.motion.get(), b.placeholder.get(), btVector3(1, 1, 1));
    info.m_friction = 0.6f;
    info.m_restitution = 0;
    if (spare.body) {
        btRigidBody* raw = spare.body.release();
        raw->~btRigidBody();
        b.body.reset(new (raw) btRigidBody(info));
    } else {
        b.body = std::make_unique<btRigidBody>(info);
    }
    // Without this flag addRigidBody would overwrite the gravity that RebuildBody sets for this
    // body with the world's.
    b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b.body->setActivationState(DISABLE_DEACTIVATION);
    b.tag.body = &b;
    b.body->setUserPointer(&b.tag);
    b.poseVersion = t->PoseVersion();
    b.shapeDirty = true;
    Rigidbody::Pending& p = b.rb->pending;
    // Velocities set before the body existed take effect now. Pending forces and impulses are left
    // for ApplyPending.
    if (p.setVelocity)
        b.body->setLinearVelocity(ToBt(p.velocity));
    if (p.setAngularVelocity)
        b.body->setAngularVelocity(ToBt(p.angularVelocity));
    p.setVelocity = p.setAngularVelocity = false;
}

// Brings shape, mass, flags and gravity in line with the Rigidbody and its colliders. The body is
// out of the world meanwhile, because adding it reads the shape and flags to choose its broadphase
// box and filter group.
void PhysicsWorld::Impl::RebuildBody(BodyEntry& b, const Vector3& gravity) {
    Rigidbody* rb = b.rb;
    btRigidBody* body = b.body.get();
    if (b.inWorld)
        world.removeRigidBody(body);
    b.inWorld = false;

    const btTransform pose = body->getWorldTransform();
    while (b.compound->getNumChildShapes() > 0)
        b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    // Children are placed relative to the simulated pose: body at (0, 2, 0) and collider at (1, 2,
    // 0), both unturned, give (1, 0, 0). This holds only while the body's pose agrees with the
    // transforms.
    const btTransform inv = pose.inverse();
    for (ColliderEntry* c : b.children) {
        c->local = inv * ColliderPose(*c);
        b.compound->addChildShape(c->local, c->shape.get());
    }
    b.tag.noShapes = b.children.empty();
    b.tag.layer = rb->GetGameObject()->GetLayer();
    b.tag.isStatic = false;
    if (b.children.empty())
        body->setCollisionShape(b.placeholder.get());
    else
        body->setCollisionShape(b.compound.get());

    b.mass = rb->Mass;
    b.kinematic = rb->IsKinematic;
    b.useGravity = rb->UseGravity;
    b.gravity = gravity;
    // Zero or negative mass would make the body immovable or invalid, so it is raised to 0.0001.
    // b.mass keeps the raw value, and ApplyPending applies the same floor.
    const float mass = std::max(rb->Mass, 1e-4f);
    btVector3 inertia(1, 1, 1);
    // A compound takes its inertia from its bounding box, so a single centred, unturned child is
    // asked directly. A sphere of radius 0.5 and mass 1 gives 0.1, where its box would give about
    // 0.167.
    if (b.children.size() == 1 && b.children[0]->local.getOrigin().fuzzyZero() &&
        b.children[0]->local.getRotation().getAngle() < 1e-4f)
        b.children[0]->shape->calculateLocalInertia(mass, inertia);
    else if (!b.children.empty())
        b.compound->calculateLocalInertia(mass, inertia);
    b.inertia = inertia;

    // Read before setMassProps and written back after it: a mass of 0 makes Bullet set the static
    // flag, which the write clears again so that the body counts as kinematic.
    int flags = body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rb->IsKinematic) {
        body->setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
    } else {
        body->setMassProps(mass, inertia);
    }
    body->setCollisionFlags(flags);
    body->setGravity(rb->UseGravity && !rb->IsKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
    body->updateInertiaTensor();
    body->setActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(body);
    b.inWorld = true;
    b.shapeDirty = false;
}

// Joints go first, as their constraints refer to the Bullet body. The Bullet objects then move to
// spare, from which CreateBody takes them back.
void PhysicsWorld::Impl::ParkBody(BodyEntry& b) {
    DropJointsOf(&b);
    // Searches all colliders, not just the child list, so one with a collision object of its own
    // that names this body is let go as well.
    for (auto& c : colliders)
        if (c->body == &b)
            Unplace(*c), c->built = false;
    if (b.body) {
        if (b.inWorld)
            world.removeRigidBody(b.body.get());
        // The compound holds the colliders' shapes, which may go while the body is parked.
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        // Removing children leaves the bounds they made; a new compound has none.
        b.compound->recalculateLocalAabb();
        b.spare.motion = std::move(b.motion);
        b.spare.compound = std::move(b.compound);
        b.spare.placeholder = std::move(b.placeholder);
        b.spare.body = std::move(b.body);
    }
    // Everything else as a new entry has it; the child list keeps its room.
    auto children = std::move(b.children);
    children.clear();
    BodyEntry::SimulationObjects spare = std::move(b.spare);
    Rigidbody* rb = b.rb;
    const int64_t id = b.id;
    // Wipes the whole entry; what must survive (rb, id, spare objects, child list) was moved out
    // above and is put back below.
    b = BodyEntry{};
    b.rb = rb;
    b.id = id;
    b.spare = std::move(spare);
    b.children = std::move(children);
    b.parked = true;
}

// The shape and the spare collision object are kept, so PlaceOwnObject can reuse them.
void PhysicsWorld::Impl::ParkCollider(ColliderEntry& e) {
    Unplace(e);
    triggers.Forget(e.id);
    // As a new entry, but for its shape (and what the shape was built from).
    e.built = false;
    e.trigger = false;
    e.key = ShapeKey{};
    e.center = Vector3(0);
    e.tag = Tag{};
    e.poseVersion = ~uint64_t(0);
    e.local = btTransform::getIdentity();
    e.foundBody = nullptr;
    e.foundHierarchy = e.foundBodies = ~uint64_t(0);
    e.parked = true;
}

// Carries a moved Transform over to the body; equal versions mean there is nothing new.
void PhysicsWorld::Impl::PushBody(BodyEntry& b) {
    Transform* t = b.rb->GetTransform();
    if (t->PoseVersion() == b.poseVersion)
        return;
    // The pose goes to the motion state as well as the body, because Bullet's step reads a
    // kinematic body's pose from there.
    const btTransform pose = PoseOf(t);
    btRigidBody* body = b.body.get();
    // A kinematic body keeps its previous pose as the interpolation pose, from
    // which the step derives the velocity that pushes what it touches.
    b.motion->setWorldTransform(pose);
    body->setWorldTransform(pose);
    if (!b.kinematic)
        body->setInterpolationWorldTransform(pose);
    // The world-space inertia depends on the rotation, and ApplyPending uses it to turn torques
    // into spin.
    body->updateInertiaTensor();
    body->activate(true);
    b.poseVersion = t->PoseVersion();
}

void PhysicsWorld::Impl::ApplyPending(BodyEntry& b, float dt) {
    Rigidbody::Pending& p = b.rb->pending;
    btRigidBody* body = b.body.get();
    if (b.kinematic) {
        // A kinematic body ignores forces; dropping them keeps them from acting later if it
        // becomes dynamic.
        p = Rigidbody::Pending{};
        return;
    }
    const float invMass = 1.0f / std::max(b.mass, 1e-4f);
    Vector3 v = p.setVelocity ? p.velocity : FromBt(body->getLinearVelocity());
    Vector3 w = p.setAngularVelocity ? p.angularVelocity : FromBt(body->getAngularVelocity());
    // With mass 2 and dt 0.02, a force of 10 adds 0.1 to the velocity and an impulse of 10 adds 5.
    // Accelerations and velocity changes skip the mass.
    v += (p.force * invMass + p.acceleration) * dt + p.impulse * invMass + p.velocityChange;
    const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
    const btVector3 angular = invI * ToBt(p.torque * dt + p.angularImpulse);
    w += FromBt(angular) + p.angularAcceleration * dt + p.angularVelocityChange;
    body->setLinearVelocity(ToBt(v));
    body->setAngularVelocity(ToBt(w));
    // Cleared after use, so a force acts for this one dt and a lasting push has to be added again.
    p = Rigidbody::Pending{};
}

} // namespace Engine
