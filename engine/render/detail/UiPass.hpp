#pragma once
// Internal to the renderer: unlit textured triangles (the UI and sprites),
// drawn batch by batch. A list drawn through Draw (a canvas) keeps buffers of
// its own on the GPU, sent again only when its revision moved on and freed when
// the list goes; sprites stream through one shared buffer.
#include "engine/core/util/Math.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Gl.hpp"
#include "engine/render/detail/Shaders.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Engine {
class ParticleSystem;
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
    // Every particle as a quad facing the camera, whose right and up are given.
    void DrawParticles(const ParticleSystem& p, const Matrix4& viewProj, const Vector3& right,
                       const Vector3& up);

    // Frees the copies of lists destroyed since the last call (lists may go
    // while another context is current); the renderer calls it with its own
    // context current, at the start of each frame.
    void FreeGone();
    // Lists whose triangles are kept on the GPU.
    size_t KeptCount() const { return kept.size(); }

private:
    struct Buffers {
        GLuint vao = 0, vbo = 0, ibo = 0;
        size_t vboSize = 0, iboSize = 0;
        uint64_t revision = 0;
    };
    static void MakeBuffers(Buffers& b);
    static void FreeBuffers(Buffers& b);
    // Sends the list's triangles into `b` (bound), growing its buffers as needed.
    void Upload(Buffers& b, const DrawList& list);
    void DrawBatches(const DrawList& list, const Matrix4& viewProj);

    ProgramCache& programs;
    GpuCache& gpu;
    RenderStats& stats;
    Buffers stream;
    std::unordered_map<uint64_t, Buffers> kept;
    std::vector<uint64_t> gone; // kept lists destroyed since the last draw
    int listener = 0;
    DrawList sprite; // reused for every sprite
    // Where each program takes its matrix, looked up on first use.
    static constexpr GLint Unlooked = -2;
    std::array<GLint, ProgramCount> viewProjLocation{};
};

} // namespace Engine::RenderDetail
