/*
 * Connects the Rigidbody component to its entry in PhysicsWorld, which sets and clears the entry
 * pointer. Forces and torques add up in pending until the next step. Velocities go straight to the
 * Bullet body when there is one and wait in pending otherwise.
 */
#include "engine/physics/Rigidbody.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/detail/PhysicsInternal.hpp"

namespace Engine {

using namespace PhysicsDetail;

FF_TYPE(Rigidbody, "Engine.Rigidbody", Component) {
    t.Field("Mass", &Rigidbody::Mass)
        .Field("Drag", &Rigidbody::Drag)
        .Field("AngularDrag", &Rigidbody::AngularDrag)
        .Field("UseGravity", &Rigidbody::UseGravity)
        .Field("IsKinematic", &Rigidbody::IsKinematic)
        .Field("MaxAngularVelocity", &Rigidbody::MaxAngularVelocity);
}

Rigidbody::~Rigidbody() {
    // Find is used instead of Get, so that tearing down a component does not create a physics
    // world just to leave it.
    if (entry)
        if (auto* pw = PhysicsWorld::Find())
            pw->Remove(this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Rigidbody::OnDisable() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Park(this);
}

void Rigidbody::OnDestroy() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

// Each mode has its own sum, because mass and step length are not applied until the step. Repeated
// calls within a step add up.
void Rigidbody::AddForce(const Vector3& f, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pending.force += f;
        break;
    case ForceMode::Acceleration:
        pending.acceleration += f;
        break;
    case ForceMode::Impulse:
        pending.impulse += f;
        break;
    case ForceMode::VelocityChange:
        pending.velocityChange += f;
        break;
    }
}

void Rigidbody::AddTorque(const Vector3& t, ForceMode mode) {
    switch (mode) {
    case ForceMode::Force:
        pending.torque += t;
        break;
    case ForceMode::Acceleration:
        pending.angularAcceleration += t;
        break;
    case ForceMode::Impulse:
        pending.angularImpulse += t;
        break;
    case ForceMode::VelocityChange:
        pending.angularVelocityChange += t;
        break;
    }
}

Vector3 Rigidbody::GetVelocity() const {
    if (entry && entry->body)
        return FromBt(entry->body->getLinearVelocity());
    // Before the body exists, a velocity that was set can already be read back.
    return pending.setVelocity ? pending.velocity : Vector3(0);
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (entry && entry->body) {
        // A kinematic body ignores the value. The queued flag is cleared in both cases, so an
        // older waiting velocity cannot replace this one.
        if (!entry->kinematic)
            entry->body->setLinearVelocity(ToBt(v));
        pending.setVelocity = false;
        return;
    }
    pending.setVelocity = true;
    pending.velocity = v;
}

Vector3 Rigidbody::GetAngularVelocity() const {
    if (entry && entry->body)
        return FromBt(entry->body->getAngularVelocity());
    return pending.setAngularVelocity ? pending.angularVelocity : Vector3(0);
}

void Rigidbody::SetAngularVelocity(const Vector3& w) {
    if (entry && entry->body) {
        if (!entry->kinematic)
            entry->body->setAngularVelocity(ToBt(w));
        pending.setAngularVelocity = false;
        return;
    }
    pending.setAngularVelocity = true;
    pending.angularVelocity = w;
}

Vector3 Rigidbody::InertiaTensor() const {
    if (!entry || !entry->body)
        return Vector3(0);
    return FromBt(entry->inertia);
}

bool Rigidbody::IsSimulated() const {
    // A parked body keeps its Bullet object, so having a body is not enough; it must also be in
    // the world.
    return entry && entry->body && entry->inWorld;
}

} // namespace Engine
