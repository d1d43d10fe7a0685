#pragma once
// The physics engine system of a world: the rigid-body simulation behind the
// Rigidbody, Collider and Joint components. Stepped at every fixed step of
// game time (so never while the time scale is 0):
//   1. new, changed and removed components are brought into the simulation;
//   2. transforms moved by scripts since the last step are pushed to bodies;
//   3. queued forces and spring joints act, the simulation advances one step;
//   4. poses of moving bodies are written back to their transforms (world space,
//      parents first, so re-parented bodies keep simulating where they are);
//   5. trigger volumes report each new overlap once, to both objects.
#include "engine/core/util/Math.hpp"
#include "engine/core/world/World.hpp"

#include <cstdint>
#include <memory>

namespace Engine {

class Rigidbody;
class Collider;
class Joint;

class PhysicsWorld final : public EngineSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // The current world's physics, created on first use.
    static PhysicsWorld& Get();
    // The current world's physics when it exists.
    static PhysicsWorld* Find();

    int Order() const override { return -100; }
    void OnFixedStep(float dt) override;
    void OnObjectDestroyed(Object* o) override;

    Vector3 Gravity() const { return gravity; }
    void SetGravity(const Vector3& g);
    void IgnoreLayerCollision(int a, int b, bool ignore);
    bool LayersCollide(int a, int b) const;
    // Solver passes per fixed step (at least 1). More passes keep chains of
    // joints (a ragdoll) together when a body is yanked hard.
    int Substeps() const { return substeps; }
    void SetSubsteps(int n) { substeps = n < 1 ? 1 : n; }

    // Registration by the components: Add when enabled, Park when disabled,
    // Remove when destroyed. A parked body or collider is out of the
    // simulation but keeps its bookkeeping, its shape and its simulation
    // objects, so that switching it on again (a pooled object handed out
    // anew) allocates nothing; it comes back as a new one would, last in order.
    void Add(Rigidbody* rb);
    void Park(Rigidbody* rb);
    void Remove(Rigidbody* rb);
    void Add(Collider* c);
    void Park(Collider* c);
    void Remove(Collider* c);
    void Add(Joint* j);
    void Remove(Joint* j);

    // Counts, for tests and diagnostics (parked ones apart).
    size_t BodyCount() const;
    size_t ColliderCount() const;
    size_t ParkedBodyCount() const;
    size_t ParkedColliderCount() const;
    size_t JointCount() const;
    size_t OverlapCount() const;
    // Pairs of collision objects touching after the last step.
    size_t ContactPairCount() const;
    int64_t StepCount() const { return steps; }

    struct Impl;

private:
    int substeps = 1;
    std::unique_ptr<Impl> impl;
    Vector3 gravity{0, -9.81f, 0};
    uint32_t matrix[32];
    int64_t steps = 0;
};

} // namespace Engine
