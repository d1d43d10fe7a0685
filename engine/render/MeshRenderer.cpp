/*
 * Exposes the mesh renderer's fields to the type system and lists the object in the render
 * registry while it is enabled.
 */
#include "engine/render/MeshRenderer.hpp"

#include "engine/core/Mesh.hpp"
#include "engine/render/RenderRegistry.hpp"
#include "engine/render/Texture.hpp"

namespace Engine {

FF_TYPE(MeshRenderer, "Engine.MeshRenderer", Behaviour)
    .Field("Mesh", &MeshRenderer::Mesh)
    .Field("Color", &MeshRenderer::Color)
    .Field("FlatShading", &MeshRenderer::FlatShading)
    .Field("Transparent", &MeshRenderer::Transparent)
    .Field("Texture", &MeshRenderer::MainTexture)
    .Field("CastShadows", &MeshRenderer::CastShadows) FF_END

    MeshRenderer::~MeshRenderer() {
    // Remove ignores a pointer that is already gone, so running after OnDisable is harmless; a
    // leftover would dangle in Renderer's Collect.
    RenderRegistry::Remove(RenderRegistry::Get().meshes, this);
}
void MeshRenderer::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().meshes, this);
}
void MeshRenderer::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().meshes, this);
}

} // namespace Engine
