#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

namespace Engine {

// The directional light (direction: the transform's forward) and the ambient
// colour of the scene. The first enabled light counts.
class Light : public Behaviour {
    FF_OBJECT(Light)
public:
    Engine::Color Color{1, 0.96f, 0.9f, 1};
    float Intensity = 1.0f;
    Engine::Color Ambient{0.35f, 0.38f, 0.45f, 1};
    bool Shadows = true;

    static Light* Main();
    ~Light() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
