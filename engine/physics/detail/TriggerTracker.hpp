#pragma once
// Internal to the physics module: which pairs of colliders overlap where at
// least one is a trigger, and which of them are new since the last step.
#include "engine/physics/detail/PhysicsInternal.hpp"

#include <unordered_map>
#include <utility>
#include <vector>

namespace Engine::PhysicsDetail {

class TriggerTracker {
public:
    using Pair = std::pair<int64_t, int64_t>; // collider ids, lower first

    // Reads the touching pairs after a step; returns those that were not
    // touching after the last one, in order (valid until the next Update).
    const std::vector<Pair>& Update(btCollisionDispatcher& dispatcher);
    // Tells both colliders of each new pair, and the body's object of a
    // collider that is part of a body. Handlers may destroy or add anything:
    // every delivery looks its colliders up again.
    static void Deliver(const std::vector<Pair>& entered, const ColliderIndex& colliderById);
    // A collider that leaves the simulation leaves its pairs.
    void Forget(int64_t colliderId);
    size_t Count() const { return overlaps.size(); }

private:
    // Sorted and unique; the buffers are kept from step to step so that a
    // step allocates nothing once they have grown to the busiest step's size.
    std::vector<Pair> overlaps;
    std::vector<Pair> now;
    std::vector<Pair> entered;
};

} // namespace Engine::PhysicsDetail
