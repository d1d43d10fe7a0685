#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/core/object/Object.hpp"
#include "engine/physics/Physics.hpp"

namespace Engine {

class Mesh;
class Rigidbody;

namespace PhysicsDetail {
struct ColliderEntry;
}

// Base of every collision shape. A trigger takes part in no collision
// response; it reports entering colliders to the behaviours of both objects.
class Collider : public Component {
    FF_OBJECT(Collider)
public:
    Collider() = default;
    ~Collider() override;

    bool IsTrigger = false;

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on);
    bool IsEnabledSelf() const override { return enabled; }

    // The body this collider belongs to (its own object's, or the nearest
    // ancestor's); none for static colliders or before the first step.
    Rigidbody* AttachedRigidbody() const;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class PhysicsWorld;
    PhysicsDetail::ColliderEntry* entry = nullptr;
    bool enabled = true;
};

class BoxCollider : public Collider {
    FF_OBJECT(BoxCollider)
public:
    Vector3 Center{0, 0, 0};
    Vector3 Size{1, 1, 1};
};

class SphereCollider : public Collider {
    FF_OBJECT(SphereCollider)
public:
    Vector3 Center{0, 0, 0};
    float Radius = 0.5f;
};

// Direction: the axis the capsule stands on, 0 = X, 1 = Y, 2 = Z.
class CapsuleCollider : public Collider {
    FF_OBJECT(CapsuleCollider)
public:
    Vector3 Center{0, 0, 0};
    float Radius = 0.5f;
    float Height = 2; // total, caps included
    int Direction = 1;
};

// A mesh as a collider. Convex: the convex hull of its points (required for
// bodies that move; a non-convex mesh on a body is treated as convex).
// Without a mesh it takes the mesh of its object's renderer.
class MeshCollider : public Collider {
    FF_OBJECT(MeshCollider)
public:
    Ref<Engine::Mesh> Mesh;
    bool Convex = false;

    // The mesh in use: its own, or its object's renderer's.
    Engine::Mesh* SharedMesh() const;
};

} // namespace Engine
