/*
 * Keeps enabled mesh renderers in the shared registry list; the drawing itself is not done here.
 */
#include "engine/render/MeshRenderer.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/detail/RenderRegistry.hpp"

namespace Engine {

FF_TYPE(MeshRenderer, "Engine.MeshRenderer", Behaviour) {
    // The member MainTexture is registered as "Texture", so the two names must not be confused.
    t.Field("Mesh", &MeshRenderer::Mesh)
        .Field("Color", &MeshRenderer::Color)
        .Field("FlatShading", &MeshRenderer::FlatShading)
        .Field("Transparent", &MeshRenderer::Transparent)
        .Field("Texture", &MeshRenderer::MainTexture)
        .Field("CastShadows", &MeshRenderer::CastShadows);
}

// Removed here too, so that the list keeps no pointer to a destroyed renderer.
MeshRenderer::~MeshRenderer() {
    RenderRegistry::Remove(RenderRegistry::Get().meshes, this);
}
void MeshRenderer::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().meshes, this);
}
void MeshRenderer::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().meshes, this);
}

} // namespace Engine
