#pragma once
// Internal to the renderer: unlit textured triangles (the UI and sprites),
// streamed into one buffer and drawn batch by batch.
#include "engine/core/Math.hpp"

#include "engine/render/Gl.hpp"

#include <cstddef>

namespace Engine {
class DrawList;
class SpriteRenderer;
struct RenderStats;
} // namespace Engine

namespace Engine::RenderDetail {

class GpuCache;
class ProgramCache;

class UiPass {
public:
    UiPass(ProgramCache& programs, GpuCache& gpu, RenderStats& stats);
    ~UiPass();
    UiPass(const UiPass&) = delete;
    UiPass& operator=(const UiPass&) = delete;

    // Draws with the current target, depth and blend state.
    void Draw(const DrawList& list, const Matrix4& viewProj);
    void DrawSprite(const SpriteRenderer& s, const Matrix4& viewProj);

private:
    ProgramCache& programs;
    GpuCache& gpu;
    RenderStats& stats;
    GLuint vao = 0, vbo = 0, ibo = 0;
    size_t vboSize = 0, iboSize = 0;
};

} // namespace Engine::RenderDetail
