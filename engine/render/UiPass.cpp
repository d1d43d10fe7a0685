/*
 * Draws triangle lists through OpenGL in one shared sequence: bind a vertex array, upload the list
 * if needed, then draw it batch by batch. Draw keeps a buffer set per list id and uploads again
 * only when the revision differs, while DrawSprite and DrawParticles rebuild one scratch list and
 * push it through the stream buffers on each call. A destroyed list only leaves its id behind
 * through the listener, and FreeGone deletes the buffers later. Construction, drawing and
 * destruction all make GL calls, so they need the renderer's context current.
 */
#include "engine/render/detail/UiPass.hpp"

#include "engine/render/DrawList.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/detail/GpuCache.hpp"
#include "engine/render/detail/Programs.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Engine::RenderDetail {

UiPass::UiPass(ProgramCache& p, GpuCache& g, RenderStats& s) : programs(p), gpu(g), stats(s) {
    viewProjLocation.fill(Unlooked);
    MakeBuffers(stream);
    listener = DrawList::AddDestroyListener(
        [](void* self, uint64_t id) { static_cast<UiPass*>(self)->gone.push_back(id); }, this);
}

UiPass::~UiPass() {
    // The listener holds a raw pointer to this pass, so it is removed before anything is torn
    // down.
    DrawList::RemoveDestroyListener(listener);
    FreeBuffers(stream);
    for (auto& [id, b] : kept)
        FreeBuffers(b);
}

void UiPass::MakeBuffers(Buffers& b) {
    glGenVertexArrays(1, &b.vao);
    glGenBuffers(1, &b.vbo);
    glGenBuffers(1, &b.ibo);
    glBindVertexArray(b.vao);
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    // The vertex array stores this index buffer binding but not the GL_ARRAY_BUFFER one. That is
    // why Upload binds the vertex buffer itself, yet relies on its caller having bound the vertex
    // array.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.ibo);
    const GLsizei stride = sizeof(DrawList::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, uv)));
    glEnableVertexAttribArray(2);
    // Normalised: a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, slot)));
    glBindVertexArray(0);
}

void UiPass::FreeBuffers(Buffers& b) {
    glDeleteVertexArrays(1, &b.vao);
    glDeleteBuffers(1, &b.vbo);
    glDeleteBuffers(1, &b.ibo);
    b = {};
}

void UiPass::FreeGone() {
    // An id with no entry, such as that of a list this pass never drew, is skipped.
    for (uint64_t id : gone)
        if (auto it = kept.find(id); it != kept.end()) {
            FreeBuffers(it->second);
            kept.erase(it);
        }
    gone.clear();
}

void UiPass::Upload(Buffers& b, const DrawList& list) {
    glBindBuffer(GL_ARRAY_BUFFER, b.vbo);
    const size_t vbytes = list.vertices.size() * sizeof(DrawList::Vertex);
    // Growth at least doubles the buffer: with room for 1000 bytes, a need of 1100 allocates 2000
    // and a need of 5000 allocates 5000. glBufferData drops the old contents, which is fine
    // because the whole list is sent next.
    if (vbytes > b.vboSize) {
        b.vboSize = std::max(vbytes, b.vboSize * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.vboSize), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.vertices.data());
    const size_t ibytes = list.indices.size() * sizeof(uint32_t);
    if (ibytes > b.iboSize) {
        b.iboSize = std::max(ibytes, b.iboSize * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(b.iboSize), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.indices.data());
    b.revision = list.Revision();
}

void UiPass::DrawSprite(const SpriteRenderer& s, const Matrix4& viewProj) {
    const Matrix4& w = s.GetTransform()->LocalToWorldMatrix();
    const Vector2 h = s.Size * 0.5f;
    const Vector3 c[4] = {Vector3(w * Vector4(-h.x, -h.y, 0, 1)), Vector3(w * Vector4(-h.x, h.y, 0, 1)),
                          Vector3(w * Vector4(h.x, h.y, 0, 1)), Vector3(w * Vector4(h.x, -h.y, 0, 1))};
    // Flipping swaps texture coordinates and leaves the corners alone: with FlipX, u0 is 1 and u1
    // is 0, so the left corners sample the right edge.
    const float u0 = s.FlipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
    const float v0 = s.FlipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
    const Vector2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    sprite.Clear();
    sprite.AddQuad(c, uv, s.Color, s.Texture ? s.Texture.Get() : nullptr);
    glBindVertexArray(stream.vao);
    Upload(stream, sprite);
    DrawBatches(sprite, viewProj);
}

void UiPass::DrawParticles(const ParticleSystem& system, const Matrix4& viewProj, const Vector3& right,
                           const Vector3& up) {
    if (system.Particles().empty())
        return;
    static const Vector2 uv[4] = {{0, 1}, {0, 0}, {1, 0}, {1, 1}};
    const Texture* texture = system.Texture ? system.Texture.Get() : nullptr;
    // The shared list keeps its room from frame to frame: no allocation once
    // the largest effect has been drawn.
    sprite.Clear();
    for (const ParticleSystem::Particle& p : system.Particles()) {
        const float h = system.SizeOf(p) * 0.5f;
        const float a = glm::radians(p.rotation);
        const float c = std::cos(a) * h, s = std::sin(a) * h;
        // The half-extents turned within the camera plane. For size 2 and rotation 90, c is 0 and
        // s is 1, so x becomes up and y becomes minus right.
        const Vector3 x = right * c + up * s;
        const Vector3 y = up * c - right * s;
        const Vector3 corners[4] = {p.position - x - y, p.position - x + y, p.position + x + y,
                                    p.position + x - y};
        sprite.AddQuad(corners, uv, system.ColorOf(p), texture);
    }
    glBindVertexArray(stream.vao);
    Upload(stream, sprite);
    DrawBatches(sprite, viewProj);
}

void UiPass::Draw(const DrawList& list, const Matrix4& viewProj) {
    if (list.Empty())
        return;
    // Creates an empty entry on first sight of the list; its zero vao marks it as fresh, which
    // forces an upload whatever the list's revision is.
    Buffers& b = kept[list.Id()];
    const bool fresh = !b.vao;
    if (fresh) {
        MakeBuffers(b);
        list.MarkKept();
    }
    glBindVertexArray(b.vao);
    if (fresh || b.revision != list.Revision()) {
        Upload(b, list);
        stats.uiUploads++;
    }
    DrawBatches(list, viewProj);
}

void UiPass::DrawBatches(const DrawList& list, const Matrix4& viewProj) {
    // Starts at none on each call, so the matrix is set at least once per call even if the program
    // was already in use.
    Program* current = nullptr;
    for (const DrawList::Batch& b : list.batches) {
        if (!b.indexCount)
            continue;
        const ProgramKind kind = UiProgramFor(b.textureCount);
        Program* p = programs.Get(kind);
        if (!p)
            continue;
        if (p != current) {
            glUseProgram(p->id);
            GLint& loc = viewProjLocation[static_cast<size_t>(kind)];
            // Unlooked is -2 because GL answers -1 for a missing uniform; that answer is thereby
            // cached too.
            if (loc == Unlooked)
                loc = p->Loc("uViewProj");
            glUniformMatrix4fv(loc, 1, GL_FALSE, glm::value_ptr(viewProj));
            current = p;
        }
        // Slots beyond the batch's own textures are bound to none (white), so no sampler is left
        // with a texture from an earlier draw.
        for (int i = 0; i < UiSlots(kind); ++i)
            gpu.Bind(i < b.textureCount ? b.textures[static_cast<size_t>(i)] : nullptr, i);
        programs.CheckSamplers(*p);
        // With an index buffer bound, the last argument is a byte offset: firstIndex 6 becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
        stats.drawCalls++;
        stats.triangles += static_cast<int>(b.indexCount / 3);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace Engine::RenderDetail
