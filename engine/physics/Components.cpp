/*
 * Ties the physics components to PhysicsWorld: bodies, colliders and joints add themselves when
 * enabled and take themselves out when disabled or destroyed. A Rigidbody gathers forces and
 * torques in `pending`, and velocities too as long as it has no Bullet body; once it has one,
 * velocities are read from and written to that body directly. The Physics functions pass their
 * calls on to the same PhysicsWorld. The registrations at the end give the component fields string
 * names, the kind of lookup SharedMesh uses to reach the renderer's mesh.
 */
#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Mesh.hpp"
#include "engine/core/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/physics/PhysicsInternal.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/Rigidbody.hpp"

namespace Engine {

using namespace PhysicsDetail;

// ---- Rigidbody

Rigidbody::~Rigidbody() {
    // A set entry means the body was not taken out before its deletion. Find may give null, in
    // which case there is nothing to leave.
    if (entry)
        if (auto* pw = PhysicsWorld::Find())
            pw->Remove(this);
}

void Rigidbody::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Rigidbody::OnDisable() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

void Rigidbody::OnDestroy() {
    OnDisable();
}

// Adds to a sum and moves nothing yet. Each mode has its own sum, so mass and step length play no
// part here, and calls add up: two forces of (0, 10, 0) leave pending.force at (0, 20, 0).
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

// The counterpart of AddForce for rotation, with one separate sum for each mode.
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

// Before a body exists this reports the velocity last set, or zero if none was. Forces still
// waiting in `pending` are not included.
Vector3 Rigidbody::GetVelocity() const {
    if (entry && entry->body)
        return FromBt(entry->body->getLinearVelocity());
    return pending.setVelocity ? pending.velocity : Vector3(0);
}

void Rigidbody::SetVelocity(const Vector3& v) {
    if (entry && entry->body) {
        // A kinematic body ignores the new velocity, and the value is not kept for later either.
        if (!entry->kinematic)
            entry->body->setLinearVelocity(ToBt(v));
        // Without this, a velocity stored before the body existed would be reported again by
        // GetVelocity once the body is gone.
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

// Follows SetVelocity: written to the body if there is one and it is not kinematic, stored in
// `pending` if there is no body.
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
    // Zero stands for "no body yet", so callers should not divide by the result before checking
    // it.
    if (!entry || !entry->body)
        return Vector3(0);
    return FromBt(entry->inertia);
}

// ---- Collider

Collider::~Collider() {
    // Covers a collider deleted while still registered, so that the physics world is told before
    // the object goes.
    if (entry)
        if (auto* pw = PhysicsWorld::Find())
            pw->Remove(this);
}

void Collider::SetEnabled(bool on) {
    if (enabled == on)
        return;
    enabled = on;
    GameObject* go = GetGameObject();
    // The flag is already stored at this point; the physics world is told only about a collider
    // that has awoken on an active object that is no template.
    if (!go || go->IsTemplate() || !HasAwoken() || !go->IsActiveInHierarchy())
        return;
    if (on)
        PhysicsWorld::Get().Add(this);
    else if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Collider::OnDisable() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

void Collider::OnDestroy() {
    OnDisable();
}

Rigidbody* Collider::AttachedRigidbody() const {
    // Null while the collider has no entry or its entry has no body, so callers must expect null
    // even on an object that carries a Rigidbody.
    return entry && entry->body ? entry->body->rb : nullptr;
}

// The collider's own mesh wins. Otherwise the renderer on the same object is asked, which needs
// the collider to be attached to a game object. Null when neither has a mesh.
Mesh* MeshCollider::SharedMesh() const {
    if (Engine::Mesh* m = Mesh.Get())
        return m;
    // The renderer's mesh, found through the registry so that physics needs no renderer header.
    static const TypeInfo* rendererType = TypeInfo::Find("Engine.MeshRenderer");
    // Repeats the lookup on later calls as long as the type is not registered; once found, the
    // pointer is kept for all mesh colliders.
    if (!rendererType)
        rendererType = TypeInfo::Find("Engine.MeshRenderer");
    if (!rendererType)
        return nullptr;
    Component* r = GetGameObject()->GetComponent(*rendererType);
    if (!r)
        return nullptr;
    const FieldInfo* f = rendererType->FindField("Mesh");
    if (!f || f->type->kind != ValueType::Kind::Ref)
        return nullptr;
    // The field's address is worked out from the pointer FromObject returns, not from the
    // Component pointer itself.
    void* self = rendererType->FromObject(r);
    Object* o = f->type->refGet(f->Address(self));
    return o ? o->As<Engine::Mesh>() : nullptr;
}

// ---- Joint

Joint::~Joint() {
    // No entry is tested here, so Remove is also called for a joint that was never enabled and has
    // to accept one it does not hold.
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

void Joint::OnEnable() {
    PhysicsWorld::Get().Add(this);
}

void Joint::OnDisable() {
    if (auto* pw = PhysicsWorld::Find())
        pw->Remove(this);
}

void Joint::OnDestroy() {
    OnDisable();
}

// ---- Physics facade

Vector3 Physics::Gravity() {
    return PhysicsWorld::Get().Gravity();
}
void Physics::SetGravity(const Vector3& g) {
    PhysicsWorld::Get().SetGravity(g);
}
void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::Get().IgnoreLayerCollision(a, b, ignore);
}
bool Physics::GetIgnoreLayerCollision(int a, int b) {
    // The two functions have opposite senses: LayersCollide says whether a pair collides, this one
    // whether it is ignored, hence the negation.
    return !PhysicsWorld::Get().LayersCollide(a, b);
}

namespace {
// The layers the game's physics names, known before any scene file is read.
const bool layersNamed = [] {
    // Runs while globals are being initialised, in an order C++ does not fix across source files,
    // so SetName must not count on another file's globals being ready.
    Layers::SetName(Physics::PlayerLayer, "Player");
    Layers::SetName(Physics::CoinLayer, "Coin");
    Layers::SetName(Physics::ObstacleLayer, "Obstacle");
    return true;
}();
} // namespace

} // namespace Engine

// ---- type registrations

FF_TYPE(Engine::Rigidbody, "Engine.Rigidbody", Engine::Component)
    .Field("Mass", &Engine::Rigidbody::Mass)
    .Field("Drag", &Engine::Rigidbody::Drag)
    .Field("AngularDrag", &Engine::Rigidbody::AngularDrag)
    .Field("UseGravity", &Engine::Rigidbody::UseGravity)
    .Field("IsKinematic", &Engine::Rigidbody::IsKinematic)
    .Field("MaxAngularVelocity", &Engine::Rigidbody::MaxAngularVelocity) FF_END

    FF_TYPE(Engine::Collider, "Engine.Collider", Engine::Component)
    .Field("IsTrigger", &Engine::Collider::IsTrigger) FF_END

    FF_TYPE(Engine::BoxCollider, "Engine.BoxCollider", Engine::Collider)
    .Field("Center", &Engine::BoxCollider::Center)
    .Field("Size", &Engine::BoxCollider::Size) FF_END

    FF_TYPE(Engine::SphereCollider, "Engine.SphereCollider", Engine::Collider)
    .Field("Center", &Engine::SphereCollider::Center)
    .Field("Radius", &Engine::SphereCollider::Radius) FF_END

    FF_TYPE(Engine::CapsuleCollider, "Engine.CapsuleCollider", Engine::Collider)
    .Field("Center", &Engine::CapsuleCollider::Center)
    .Field("Radius", &Engine::CapsuleCollider::Radius)
    .Field("Height", &Engine::CapsuleCollider::Height)
    .Field("Direction", &Engine::CapsuleCollider::Direction) FF_END

    FF_TYPE(Engine::MeshCollider, "Engine.MeshCollider", Engine::Collider)
    .Field("Mesh", &Engine::MeshCollider::Mesh)
    .Field("Convex", &Engine::MeshCollider::Convex) FF_END

    FF_TYPE(Engine::Joint, "Engine.Joint", Engine::Component)
    .Field("ConnectedBody", &Engine::Joint::ConnectedBody)
    .Field("Anchor", &Engine::Joint::Anchor)
    .Field("ConnectedAnchor", &Engine::Joint::ConnectedAnchor)
    .Field("AutoConfigureConnectedAnchor", &Engine::Joint::AutoConfigureConnectedAnchor)
    .Field("Axis", &Engine::Joint::Axis) FF_END

    FF_TYPE(Engine::HingeJoint, "Engine.HingeJoint", Engine::Joint)
    .Field("UseLimits", &Engine::HingeJoint::UseLimits)
    .Field("Min", &Engine::HingeJoint::Min)
    .Field("Max", &Engine::HingeJoint::Max) FF_END

    FF_TYPE(Engine::CharacterJoint, "Engine.CharacterJoint", Engine::Joint)
    .Field("SwingAxis", &Engine::CharacterJoint::SwingAxis)
    .Field("LowTwistLimit", &Engine::CharacterJoint::LowTwistLimit)
    .Field("HighTwistLimit", &Engine::CharacterJoint::HighTwistLimit)
    .Field("Swing1Limit", &Engine::CharacterJoint::Swing1Limit)
    .Field("Swing2Limit", &Engine::CharacterJoint::Swing2Limit) FF_END

    FF_TYPE(Engine::SpringJoint, "Engine.SpringJoint", Engine::Joint)
    .Field("Spring", &Engine::SpringJoint::Spring)
    .Field("Damper", &Engine::SpringJoint::Damper)
    .Field("MinDistance", &Engine::SpringJoint::MinDistance)
    .Field("MaxDistance", &Engine::SpringJoint::MaxDistance) FF_END

    bool Engine::Rigidbody::IsSimulated() const {
    // Having a body is not enough: it must also be in the simulated world, which `inWorld` records
    // separately.
    return entry && entry->body && entry->inWorld;
}
