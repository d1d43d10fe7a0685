#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Transform.hpp"

namespace Game {

// The play area: the rectangle the character is steered in, laid out as a
// rect transform on a world-space canvas. Its x range bounds world x, its y
// range world z.
class PlayArea : public Engine::Behaviour {
    FF_OBJECT(PlayArea)
public:
    // The area in world units (x, y: the lower left corner): the rectangle of
    // this object's rect transform scaled by its world scale and centred on
    // its world position (its world z plays no part). Empty without one.
    Engine::RectTransform::Rect World() const;
};

} // namespace Game
