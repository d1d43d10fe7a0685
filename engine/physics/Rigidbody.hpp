#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/physics/Physics.hpp"

namespace Engine {

namespace PhysicsDetail {
struct BodyEntry;
}

// A simulated body. Its colliders are those of its own object and of child
// objects without a body of their own. The body's origin is the object's
// position; its pose is written back to the transform after every step, and a
// transform moved by a script is taken over before the next step.
class Rigidbody : public Component {
    FF_OBJECT(Rigidbody)
public:
    Rigidbody() = default;
    ~Rigidbody() override;

    // Settings; changes are picked up at the next physics step.
    float Mass = 1;
    float Drag = 0; // linear: v /= 1 + dt * Drag each step
    float AngularDrag = 0.05f;
    bool UseGravity = true;
    bool IsKinematic = false;
    float MaxAngularVelocity = 7; // radians per second

    void AddForce(const Vector3& force, ForceMode mode = ForceMode::Force);
    void AddTorque(const Vector3& torque, ForceMode mode = ForceMode::Force);

    Vector3 GetVelocity() const;
    void SetVelocity(const Vector3& v);
    Vector3 GetAngularVelocity() const;
    void SetAngularVelocity(const Vector3& w);

    // The inertia tensor's diagonal in the body's own axes, from its colliders
    // (a unit tensor when it has none); zero before the first step.
    Vector3 InertiaTensor() const;
    // Whether the body is in the simulation (after the first step since it was enabled).
    bool IsSimulated() const;

    // Forces waiting for the next step (world space); the physics world drains them.
    struct Pending {
        Vector3 force{0}, acceleration{0}, impulse{0}, velocityChange{0};
        Vector3 torque{0}, angularAcceleration{0}, angularImpulse{0}, angularVelocityChange{0};
        bool setVelocity = false, setAngularVelocity = false;
        Vector3 velocity{0}, angularVelocity{0};
    };
    Pending& PendingForces() { return pending; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsDetail::BodyEntry* entry = nullptr;
    Pending pending;
};

} // namespace Engine
