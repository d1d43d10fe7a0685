#pragma once
// Internal to the physics module: the simulation's bookkeeping and the one
// place that includes the physics library's headers.
#include "engine/core/object/Object.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/util/Math.hpp"

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Engine {
class Rigidbody;
class Collider;
class Joint;
class Transform;
class Mesh;
} // namespace Engine

namespace Engine::PhysicsDetail {

struct BodyEntry;
struct ColliderEntry;

// Stored as the user pointer of every collision object.
struct Tag {
    BodyEntry* body = nullptr;         // the body this object is or belongs to
    ColliderEntry* collider = nullptr; // set for objects of a single collider
    int layer = 0;
    bool isStatic = false; // no body at all
    bool noShapes = false; // a body without colliders takes part in no contact
};

// What a collider's shape was built from; a difference means a rebuild.
struct ShapeKey {
    int kind = -1;
    float p[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    Vector3 scale{0};
    const void* mesh = nullptr;
    uint64_t meshVersion = 0;
    bool dynamic = false;
    bool operator==(const ShapeKey& o) const;
};

struct ColliderEntry {
    FF_RECYCLED_MEMORY
    Collider* collider = nullptr;
    int64_t id = 0;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btTriangleMesh> triangles;
    ShapeKey key;
    // What `shape` was built from: a rebuild with the same key and the same
    // kind of owner (a body or none) keeps it.
    ShapeKey shapeKey;
    bool shapeForBody = false;
    Vector3 center{0}; // offset in the object's space, scale applied
    bool built = false;
    bool warned = false;
    bool trigger = false;
    BodyEntry* body = nullptr;                      // attached body, none when static
    std::unique_ptr<btCollisionObject> object;      // own object (static colliders and triggers)
    std::unique_ptr<btCollisionObject> spareObject; // the last own object, made again in place
    bool inWorld = false;
    // Switched off: out of the simulation, kept for when it is switched on again.
    bool parked = false;
    Tag tag;
    uint64_t poseVersion = ~uint64_t(0);
    btTransform local = btTransform::getIdentity(); // in the body's frame, for compound children
    // The body found for it last step, and what that answer depended on.
    BodyEntry* foundBody = nullptr;
    uint64_t foundHierarchy = ~uint64_t(0), foundBodies = ~uint64_t(0);
};

// Colliders by instance id; nodes from the memory of freed ones (see Recycler).
using ColliderIndex = std::unordered_map<int64_t, ColliderEntry*, std::hash<int64_t>, std::equal_to<int64_t>,
                                         Recycler::Allocator<std::pair<const int64_t, ColliderEntry*>>>;

struct BodyEntry {
    FF_RECYCLED_MEMORY
    Rigidbody* rb = nullptr;
    int64_t id = 0;
    struct SimulationObjects {
        std::unique_ptr<btDefaultMotionState> motion;
        std::unique_ptr<btCompoundShape> compound;
        std::unique_ptr<btSphereShape> placeholder;
        std::unique_ptr<btRigidBody> body;
    };
    std::unique_ptr<btDefaultMotionState> motion;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;
    std::unique_ptr<btRigidBody> body;
    // Those of the last time in the simulation while parked, made again in
    // place (as new) when the body comes back.
    SimulationObjects spare;
    std::vector<ColliderEntry*, Recycler::Allocator<ColliderEntry*>> children;
    bool inWorld = false;
    // Switched off: out of the simulation, kept for when it is switched on again.
    bool parked = false;
    bool shapeDirty = true;
    Tag tag;
    // Settings the simulation was last given.
    float mass = -1, drag = -1, angularDrag = -1, dampingDt = -1;
    bool useGravity = false, kinematic = false;
    Vector3 gravity{0};
    btVector3 inertia{1, 1, 1};
    uint64_t poseVersion = ~uint64_t(0);
};

struct JointEntry {
    Joint* joint = nullptr;
    std::unique_ptr<btTypedConstraint> constraint;
    BodyEntry* a = nullptr;
    BodyEntry* b = nullptr; // none: the world
    bool built = false;
    btVector3 localA{0, 0, 0}, localB{0, 0, 0}; // spring anchors (localB in world space without b)
    // The joint object's own body component, looked up again only when bodies came or went.
    Rigidbody* own = nullptr;
    uint64_t ownBodies = ~uint64_t(0);
};

inline btVector3 ToBt(const Vector3& v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return Quaternion(q.w(), q.x(), q.y(), q.z());
}

inline Tag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<Tag*>(o->getUserPointer()) : nullptr;
}

inline btTransform PoseOf(const Transform* t) {
    return btTransform(ToBt(glm::normalize(t->GetRotation())), ToBt(t->GetPosition()));
}

} // namespace Engine::PhysicsDetail
