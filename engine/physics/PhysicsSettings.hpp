#pragma once
#include "engine/core/object/Component.hpp"
#include "engine/core/util/Math.hpp"

#include <string>
#include <vector>

namespace Engine {

// Physics settings kept in a scene: gravity and the layer pairs that neither
// touch nor report trigger contacts ("Obstacle/Obstacle"). Applied when the
// object starts; a pair naming an unknown layer is reported and skipped.
class PhysicsSettings : public Component {
    FF_OBJECT(PhysicsSettings)
public:
    Vector3 Gravity{0, -9.81f, 0};
    std::vector<std::string> IgnoredLayerPairs;
    // Solver passes per fixed step; see PhysicsWorld::SetSubsteps.
    int SolverSubsteps = 1;

    // Applies the settings to the current world's physics; false when a pair was skipped.
    bool Apply() const;

protected:
    void Awake() override;
};

} // namespace Engine
