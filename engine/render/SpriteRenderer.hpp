#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

namespace Engine {

class Texture;

// A textured quad of `Size` world units facing -Z, with alpha, drawn in the
// transparent pass.
class SpriteRenderer : public Behaviour {
    FF_OBJECT(SpriteRenderer)
public:
    Ref<Engine::Texture> Texture;
    Engine::Color Color{1, 1, 1, 1};
    Vector2 Size{1, 1};
    bool FlipY = false;
    bool FlipX = false;
    int SortingOrder = 0;
    ~SpriteRenderer() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
