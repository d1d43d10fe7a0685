#pragma once
// Internal to the renderer: the depth of shadow casters seen from the light.
#include "engine/core/util/Math.hpp"

#include "engine/render/Gl.hpp"
#include "engine/render/detail/Shaders.hpp"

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

    // Binds the shadow map on its own unit (ShadowTextureUnit) for the lit
    // program, or, without `shadows` (or a map), a depth texture that shadows
    // nothing. Leaves unit 0 active.
    void BindForLighting(bool shadows);
    GLuint DepthTexture() const { return map.texture; }
    int Size() const { return size; }

private:
    struct DepthTarget {
        GLuint fbo = 0, texture = 0;
    };
    // A size x size depth-compare texture and its framebuffer, kept once made.
    static bool MakeTarget(DepthTarget& t, int size);

    ProgramCache& programs;
    GpuCache& gpu;
    RenderStats& stats;
    DepthTarget map, unshadowed;
    int size = 2048;
};

} // namespace Engine::RenderDetail
