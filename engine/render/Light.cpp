/*
 * Keeps enabled lights in a shared registry list, from which Main picks the one that lights the
 * scene.
 */
#include "engine/render/Light.hpp"

#include "engine/render/detail/RenderRegistry.hpp"

namespace Engine {

FF_TYPE(Light, "Engine.Light", Behaviour) {
    t.Field("Color", &Light::Color)
        .Field("Intensity", &Light::Intensity)
        .Field("Ambient", &Light::Ambient)
        .Field("Shadows", &Light::Shadows);
}

Light::~Light() {
    // Also done here, so that Main cannot reach a destroyed light.
    RenderRegistry::Remove(RenderRegistry::Get().lights, this);
}
void Light::OnEnable() {
    RenderRegistry::Add(RenderRegistry::Get().lights, this);
}
void Light::OnDisable() {
    RenderRegistry::Remove(RenderRegistry::Get().lights, this);
}
// List order decides between several lights; null when none is active.
Light* Light::Main() {
    for (Light* l : RenderRegistry::Get().lights)
        if (l->IsActiveAndEnabled())
            return l;
    return nullptr;
}

} // namespace Engine
