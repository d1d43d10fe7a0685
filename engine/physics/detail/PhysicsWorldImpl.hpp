#pragma once
// Internal to the physics module: the simulation behind PhysicsWorld, its
// entries and the steps of a fixed step.
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/detail/PhysicsInternal.hpp"
#include "engine/physics/detail/ShapeBuilder.hpp"
#include "engine/physics/detail/TriggerTracker.hpp"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine {

class GameObject;

namespace PhysicsDetail {

// Decides which pairs of collision objects are looked at closely: the layer
// matrix, static against static never, and never a body against its own parts.
struct LayerFilter : btOverlapFilterCallback {
    const PhysicsWorld* owner = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

} // namespace PhysicsDetail

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    PhysicsDetail::LayerFilter filter;
    PhysicsDetail::ShapeBuilder shapes;
    PhysicsDetail::TriggerTracker triggers;

    // Kept in the order of registration so that the simulation is the same run after run.
    std::vector<std::unique_ptr<PhysicsDetail::BodyEntry>> bodies;
    std::vector<std::unique_ptr<PhysicsDetail::ColliderEntry>> colliders;
    std::vector<std::unique_ptr<PhysicsDetail::JointEntry>> joints;
    // Switched off, out of the simulation (PhysicsWorld::Park).
    std::vector<std::unique_ptr<PhysicsDetail::BodyEntry>> parkedBodies;
    std::vector<std::unique_ptr<PhysicsDetail::ColliderEntry>> parkedColliders;
    // Every collider, parked ones too: a contact delivered in the step a
    // collider was switched off still finds it.
    PhysicsDetail::ColliderIndex colliderById;
    bool refreshAll = false;
    // Moves whenever a body is registered or removed: cached body look-ups redo then.
    uint64_t bodiesVersion = 0;
    // Every body, parents before children (PullPoses).
    std::vector<PhysicsDetail::BodyEntry*> byDepth;
    // PullPoses' scratch: each body's depth, and where each depth starts in byDepth.
    std::vector<std::pair<int, PhysicsDetail::BodyEntry*>> depthOrder;
    std::vector<size_t> depthStarts;
    uint64_t byDepthHierarchy = ~uint64_t(0), byDepthBodies = ~uint64_t(0);

    ~Impl();

    // The steps of a fixed step, in order (PhysicsWorld::OnFixedStep).
    void CreateNewBodies();
    void SyncColliders();
    void SyncBodies(const Vector3& gravity, float dt);
    void RefreshFilteringIfAsked();
    void PushScriptedPoses();
    void ApplyJointsAndForces(float dt);
    void Simulate(float dt, int substeps);
    void PullPoses();

    PhysicsDetail::BodyEntry* BodyOf(const GameObject* go) const;
    void SyncCollider(PhysicsDetail::ColliderEntry& e);
    void SyncBody(PhysicsDetail::BodyEntry& b, const Vector3& gravity, float dt);
    // Colliders on child objects follow those objects' poses within the body.
    void FollowChildColliders(PhysicsDetail::BodyEntry& b);
    // A collider's own object follows its transform when that moved.
    void SyncOwnObjectPose(PhysicsDetail::ColliderEntry& c);

    // World membership (PhysicsBodies.cpp).
    btTransform ColliderPose(const PhysicsDetail::ColliderEntry& e) const;
    void RemoveOwnObject(PhysicsDetail::ColliderEntry& e);
    void DetachFromBody(PhysicsDetail::ColliderEntry& e);
    void Unplace(PhysicsDetail::ColliderEntry& e);
    void PlaceOwnObject(PhysicsDetail::ColliderEntry& e);
    void Readd(btCollisionObject* o);
    void CreateBody(PhysicsDetail::BodyEntry& b);
    void RebuildBody(PhysicsDetail::BodyEntry& b, const Vector3& gravity);
    void PushBody(PhysicsDetail::BodyEntry& b);
    void ApplyPending(PhysicsDetail::BodyEntry& b, float dt);
    // Out of the simulation, the entry as new but for what it keeps for reuse.
    void ParkBody(PhysicsDetail::BodyEntry& b);
    void ParkCollider(PhysicsDetail::ColliderEntry& e);

    // Joints (PhysicsJoints.cpp).
    void DropJointsOf(PhysicsDetail::BodyEntry* b);
    void DropJoint(PhysicsDetail::JointEntry& j);
    void BuildJoint(PhysicsDetail::JointEntry& j);
    void ApplySpring(PhysicsDetail::JointEntry& j, float dt);
};

} // namespace Engine
