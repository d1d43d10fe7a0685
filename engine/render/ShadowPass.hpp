#pragma once
// Internal to the renderer: the depth of shadow casters seen from the light.
#include "engine/core/Math.hpp"

#include "engine/render/Gl.hpp"

#include <vector>

namespace Engine {
class Camera;
class Light;
class MeshRenderer;
struct RenderStats;
} // namespace Engine

namespace Engine::RenderDetail {

class GpuCache;
class ProgramCache;

class ShadowPass {
public:
    ShadowPass(ProgramCache& programs, GpuCache& gpu, RenderStats& stats)
        : programs(programs), gpu(gpu), stats(stats) {}
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;

    // Whether the light casts shadows at the current quality level.
    static bool Wanted(const Light* light);
    // Renders the depth of every caster seen by the camera's neighbourhood
    // from the light; `out` is then the matrix from world to shadow clip space.
    // False when nothing was rendered (no casters, no shadow target).
    bool Render(const Camera& cam, const Light& light, const std::vector<MeshRenderer*>& casters,
                Matrix4& out);

    GLuint DepthTexture() const { return shadowTex; }
    int Size() const { return size; }

private:
    bool EnsureTarget();

    ProgramCache& programs;
    GpuCache& gpu;
    RenderStats& stats;
    GLuint shadowFbo = 0, shadowTex = 0;
    int size = 2048;
};

} // namespace Engine::RenderDetail
