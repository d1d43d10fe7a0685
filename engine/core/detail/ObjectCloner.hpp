#pragma once
// Internal to the engine core: copying object hierarchies (Instantiate, and
// object templates placed in a scene file).
#include "engine/core/object/GameObject.hpp"

namespace Engine {

class World;

class ObjectCloner {
public:
    // Copies a hierarchy as staged template objects, settings copied and
    // references into the hierarchy remapped, then runs the copies' settings
    // hooks with their originals.
    static GameObject* CloneStaged(World& world, const GameObject* original);
    // The lists a cloning works with (kept from one cloning to the next).
    struct Scratch;

private:
    static GameObject* CloneRec(World& world, Scratch& sc, const GameObject* src, Transform* parentClone);
};

} // namespace Engine
