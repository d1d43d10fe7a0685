/*
 * Registers the sprite's fields with the type system and keeps each enabled sprite in
 * RenderRegistry's sprite list.
 */
#include "engine/render/SpriteRenderer.hpp"

#include "engine/render/Texture.hpp"
#include "engine/render/detail/RenderRegistry.hpp"

namespace Engine {

FF_TYPE(SpriteRenderer, "Engine.SpriteRenderer", Behaviour) {
    t.Field("Texture", &SpriteRenderer::Texture)
        .Field("Color", &SpriteRenderer::Color)
        .Field("Size", &SpriteRenderer::Size)
        .Field("FlipY", &SpriteRenderer::FlipY)
        .Field("FlipX", &SpriteRenderer::FlipX)
        .Field("SortingOrder", &SpriteRenderer::SortingOrder);
}

// The list is given a plain pointer to this object, so it is removed here too in case destruction
// comes without OnDisable.
SpriteRenderer::~SpriteRenderer() {
    RenderRegistry::Remove(RenderRegistry::Get().sprites, this);
}
void SpriteRenderer::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().sprites, this);
}
void SpriteRenderer::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().sprites, this);
}

} // namespace Engine
