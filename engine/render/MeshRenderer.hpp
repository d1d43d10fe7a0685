#pragma once
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/Math.hpp"

namespace Engine {

class Mesh;
class Texture;

// Draws a mesh with the object's transform: per-vertex colours times `Color`,
// lit by the directional light and the ambient colour, faceted (FlatShading)
// or smooth. Transparent renderers are drawn after the opaque ones, back to
// front, blended.
class MeshRenderer : public Behaviour {
    FF_OBJECT(MeshRenderer)
public:
    Ref<Engine::Mesh> Mesh;
    Engine::Color Color{1, 1, 1, 1};
    bool FlatShading = true;
    bool Transparent = false;
    Ref<Engine::Texture> MainTexture; // optional, modulates the colour
    bool CastShadows = true;
    ~MeshRenderer() override;

protected:
    void OnEnable() override;
    void OnDisable() override;
};

} // namespace Engine
