#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/render/SpriteRenderer.hpp"

namespace Game {

// Shows where a thrown object will cross the character's height: a marker on
// that plane, under the point the object's path meets it, that grows firmer and
// larger as the object closes in. From above, depth is hard to read; the marker tells the
// player what will hit and where.
class DepthCue : public Engine::Behaviour {
    FF_OBJECT(DepthCue)
public:
    // Red for what hits her, gold for coins (the templates set it).
    Engine::Color Color{0.9f, 0.16f, 0.12f, 1};
    float Size = 2;
    // Seconds before the crossing at which the marker starts to show.
    float Warning = 2.0f;

    bool IsShown() const;
    // How firmly the marker is drawn: 0 hidden, towards 1 as the crossing comes.
    float Firmness() const { return firmness; }
    Engine::Vector3 MarkerPosition() const;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    Engine::Ref<Engine::SpriteRenderer> marker;
    float firmness = 0;
};

} // namespace Game
