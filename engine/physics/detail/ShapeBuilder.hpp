#pragma once
// Internal to the physics module: the simulation's shape of each collider,
// rebuilt whenever what it was built from changes.
#include "engine/physics/detail/PhysicsInternal.hpp"

#include <unordered_map>
#include <vector>

namespace Engine::PhysicsDetail {

class ShapeBuilder {
public:
    // What the collider's shape would be built from now; `center` is its
    // offset in the object's space, scale applied. `dynamic`: it rides on a body.
    ShapeKey KeyOf(Collider* c, bool dynamic, Vector3& center) const;
    // Builds the entry's shape from its key; false (and a warning once per
    // collider) when there is nothing to build from.
    bool Build(ColliderEntry& e);

private:
    bool BuildMesh(ColliderEntry& e);
    // The unique points of the mesh, unscaled, kept until the mesh changes.
    const std::vector<btVector3>* HullPoints(Mesh* m);

    struct HullCache {
        Ref<Mesh> mesh;
        uint64_t version = 0;
        std::vector<btVector3> points;
    };
    std::unordered_map<const Mesh*, HullCache> hulls;
};

} // namespace Engine::PhysicsDetail
