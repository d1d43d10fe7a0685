/*
 * Registers the sprite's fields by name and keeps RenderRegistry's sprite list current: enabling
 * adds the sprite, disabling or destroying it removes it.
 */
#include "engine/render/SpriteRenderer.hpp"

#include "engine/render/RenderRegistry.hpp"
#include "engine/render/Texture.hpp"

namespace Engine {

FF_TYPE(SpriteRenderer, "Engine.SpriteRenderer", Behaviour)
    .Field("Texture", &SpriteRenderer::Texture)
    .Field("Color", &SpriteRenderer::Color)
    .Field("Size", &SpriteRenderer::Size)
    .Field("FlipY", &SpriteRenderer::FlipY)
    .Field("FlipX", &SpriteRenderer::FlipX)
    .Field("SortingOrder", &SpriteRenderer::SortingOrder) FF_END

    SpriteRenderer::~SpriteRenderer() {
    // Also reached by sprites already disabled or never enabled, so Remove must accept one not
    // listed.
    RenderRegistry::Remove(RenderRegistry::Get().sprites, this);
}
void SpriteRenderer::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().sprites, this);
}
void SpriteRenderer::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().sprites, this);
}

} // namespace Engine
