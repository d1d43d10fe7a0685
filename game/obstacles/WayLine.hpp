#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"

#include <vector>

namespace Game {

// The bottom points thrown objects fly down to.
class WayLine : public Engine::Behaviour {
    FF_OBJECT(WayLine)
public:
    std::vector<Engine::Ref<Engine::Transform>> Lines;

    // The position of one of the points, each with the same chance.
    Engine::Vector3 GetRandomPoint() const;
};

} // namespace Game
