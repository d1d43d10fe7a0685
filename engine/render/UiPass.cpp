/*
 * Streams the triangles of a DrawList into one vertex and one index buffer and draws them batch by
 * batch, each with the smallest UI program that holds its textures. DrawSprite builds a list of
 * one quad and takes the same path. The constructor needs a current GL context and records the
 * vertex layout once in the vertex array, which Draw then only binds. The buffers grow on demand
 * and never shrink.
 */
#include "engine/render/UiPass.hpp"

#include "engine/render/DrawList.hpp"
#include "engine/render/GpuCache.hpp"
#include "engine/render/Programs.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/Texture.hpp"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstdint>

namespace Engine::RenderDetail {

UiPass::UiPass(ProgramCache& p, GpuCache& g, RenderStats& s) : programs(p), gpu(g), stats(s) {
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glGenBuffers(1, &ibo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    // The vertex array remembers this binding, so it must be made while vao is bound; Draw relies
    // on it and never binds ibo itself.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
    const GLsizei stride = sizeof(DrawList::Vertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, uv)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales the colour bytes to 0..1, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<void*>(offsetof(DrawList::Vertex, slot)));
    // Unbound so that an index buffer bound later by other code does not end up in this vertex
    // array.
    glBindVertexArray(0);
}

UiPass::~UiPass() {
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(1, &vbo);
    glDeleteBuffers(1, &ibo);
}

void UiPass::DrawSprite(const SpriteRenderer& s, const Matrix4& viewProj) {
    DrawList list;
    const Matrix4& w = s.GetTransform()->LocalToWorldMatrix();
    const Vector2 h = s.Size * 0.5f;
    // Goes round the quad from (-x, -y) by way of (-x, +y); the uv array below must keep the same
    // order.
    const Vector3 c[4] = {Vector3(w * Vector4(-h.x, -h.y, 0, 1)), Vector3(w * Vector4(-h.x, h.y, 0, 1)),
                          Vector3(w * Vector4(h.x, h.y, 0, 1)), Vector3(w * Vector4(h.x, -h.y, 0, 1))};
    // FlipX swaps the two ends: u0 = 1 and u1 = 0 mirror the image while the corners stay put.
    const float u0 = s.FlipX ? 1.0f : 0.0f, u1 = 1.0f - u0;
    const float v0 = s.FlipY ? 1.0f : 0.0f, v1 = 1.0f - v0;
    const Vector2 uv[4] = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    list.AddQuad(c, uv, s.Color, s.Texture ? s.Texture.Get() : nullptr);
    Draw(list, viewProj);
}

void UiPass::Draw(const DrawList& list, const Matrix4& viewProj) {
    if (list.Empty())
        return;
    glBindVertexArray(vao);
    // Unlike the index buffer, this binding is not part of the vertex array, and the uploads below
    // need it.
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    const size_t vbytes = list.vertices.size() * sizeof(DrawList::Vertex);
    // At least doubles, so slowly growing lists rarely reallocate: 100 bytes with 120 needed
    // become 200. glBufferData only reserves the space; the data follows in glBufferSubData.
    if (vbytes > vboSize) {
        vboSize = std::max(vbytes, vboSize * 2);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboSize), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vbytes), list.vertices.data());
    const size_t ibytes = list.indices.size() * sizeof(uint32_t);
    if (ibytes > iboSize) {
        iboSize = std::max(ibytes, iboSize * 2);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(iboSize), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(ibytes), list.indices.data());
    Program* current = nullptr;
    for (const DrawList::Batch& b : list.batches) {
        if (!b.indexCount)
            continue;
        const ProgramKind kind = UiProgramFor(b.textureCount);
        Program* p = programs.Get(kind);
        if (!p)
            continue;
        // Uniforms belong to a program, so the matrix is sent again whenever the program changes;
        // batches in a row with the same one skip that.
        if (p != current) {
            glUseProgram(p->id);
            glUniformMatrix4fv(p->Loc("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
            current = p;
        }
        // Goes over every slot of the program, not just the batch's textures: 3 textures use Ui4,
        // so slot 3 is bound with null.
        for (int i = 0; i < UiSlots(kind); ++i)
            gpu.Bind(i < b.textureCount ? b.textures[static_cast<size_t>(i)] : nullptr, i);
        // With an index buffer bound, the last argument is an offset in bytes: firstIndex 6
        // becomes 24.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(b.indexCount), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(static_cast<uintptr_t>(b.firstIndex) * sizeof(uint32_t)));
        stats.drawCalls++;
        stats.triangles += static_cast<int>(b.indexCount / 3);
    }
    // Makes unit 0 active again for code that binds a texture without choosing a unit.
    glActiveTexture(GL_TEXTURE0);
}

} // namespace Engine::RenderDetail
