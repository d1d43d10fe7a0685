/*
 * Keeps GPU copies of meshes and textures, keyed by the asset's instance id, and sends an asset
 * again only when its version differs from the one last uploaded. Destroying an asset merely
 * queues its id; the GL objects go when FreeDestroyed works through that queue. Apart from the
 * constructor, the methods issue GL calls, so the context that owns the objects must be current,
 * and still alive when the cache is destroyed.
 */
#include "engine/render/detail/GpuCache.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Texture.hpp"

#include <algorithm>
#include <cstddef>

namespace Engine::RenderDetail {

GpuCache::GpuCache() {
    // The callback holds `this`, so the cache must stay at one address while it is registered. It
    // makes no GL call, which lets an asset die at a moment when no context is current.
    listener = Asset::AddDestroyListener([this](int64_t id) { destroyed.push_back(id); });
}

GpuCache::~GpuCache() {
    // Unregistered first, so that no later asset destruction writes to a queue that is gone.
    Asset::RemoveDestroyListener(listener);
    for (auto& [id, m] : meshes)
        FreeMesh(m);
    for (auto& [id, t] : textures)
        glDeleteTextures(1, &t.id);
}

void GpuCache::FreeMesh(GpuMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
}

// The queue does not say what kind of asset an id was, so both maps are searched; an id that was
// never uploaded is in neither and is skipped. Erasing an entry ends the life of the pointer
// Upload returned for it.
void GpuCache::FreeDestroyed() {
    for (int64_t id : destroyed) {
        if (auto m = meshes.find(id); m != meshes.end()) {
            FreeMesh(m->second);
            meshes.erase(m);
        }
        if (auto t = textures.find(id); t != textures.end()) {
            glDeleteTextures(1, &t->second.id);
            textures.erase(t);
        }
    }
    destroyed.clear();
}

GpuMesh* GpuCache::Upload(const Mesh& m) {
    GpuMesh& g = meshes[m.GetInstanceID()];
    // A fresh entry has no vertex array yet, so the version alone does not decide.
    if (g.vao && g.version == m.Version())
        return &g;
    if (!g.vao) {
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
    }
    // One interleaved vertex: 12 bytes of position, 12 of normal, 4 of colour and 8 of texture
    // coordinate, 36 in all. The attribute pointers below take their offsets from this struct.
    struct V {
        float p[3], n[3];
        uint32_t c;
        float uv[2];
    };
    const size_t n = m.positions.size();
    std::vector<V> verts(n);
    for (size_t i = 0; i < n; ++i) {
        V& v = verts[i];
        const Vector3 p = m.positions[i];
        // Normals, colours and texture coordinates may be shorter than the positions: the rest get
        // an upward normal, white and (0, 0).
        const Vector3 nr = i < m.normals.size() ? m.normals[i] : Vector3(0, 1, 0);
        v.p[0] = p.x, v.p[1] = p.y, v.p[2] = p.z;
        v.n[0] = nr.x, v.n[1] = nr.y, v.n[2] = nr.z;
        v.c = DrawList::Pack(i < m.colors.size() ? m.colors[i] : Color::White());
        const Vector2 uv = i < m.uvs.size() ? m.uvs[i] : Vector2(0);
        v.uv[0] = uv.x, v.uv[1] = uv.y;
    }
    std::vector<uint32_t> idx;
    idx.reserve(m.indices.size());
    for (uint32_t i : m.indices)
        if (i < n)
            idx.push_back(i);
    // Keeps whole triangles only: 8 indices become 8 / 3 * 3 = 6.
    idx.resize(idx.size() / 3 * 3);
    // The vertex array comes first because it records the index buffer binding, and each attribute
    // pointer records the vertex buffer bound at that time.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(V)), verts.data(),
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(idx.size() * sizeof(uint32_t)), idx.data(),
                 GL_STATIC_DRAW);
    const GLsizei stride = sizeof(V);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, p)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, n)));
    glEnableVertexAttribArray(2);
    // GL_TRUE scales each colour byte from 0..255 to 0..1 for the shader.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(V, c)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(V, uv)));
    // Unbound so that a later index buffer binding does not change this mesh.
    glBindVertexArray(0);
    g.indexCount = static_cast<GLsizei>(idx.size());
    g.version = m.Version();
    return &g;
}

GLuint GpuCache::Bind(const Texture* t, int unit) {
    if (!t)
        t = Texture::White();
    GpuTexture& g = textures[t->GetInstanceID()];
    glActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + unit));
    if (!g.id)
        glGenTextures(1, &g.id);
    // UploadPixels acts on whatever texture is bound, so this has to come before it.
    glBindTexture(GL_TEXTURE_2D, g.id);
    if (g.version != t->Version())
        UploadPixels(*t, g);
    return g.id;
}

void GpuCache::UploadPixels(const Texture& t, GpuTexture& g) {
    const int w = std::max(1, t.Width()), h = std::max(1, t.Height());
    const bool sizeOk = t.Pixels().size() >= static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
    // Only a part changed since what the GPU holds (glyphs added to a page):
    // send that part, not the whole image.
    const Texture::PixelRect part = t.ChangedRect();
    // A part is enough only if the GPU's copy is no older than the start of the recorded changes
    // and its storage has the same size; otherwise the whole image goes.
    if (sizeOk && g.version != 0 && g.version >= t.ChangedSince() && g.width == t.Width() &&
        g.height == t.Height() && part.width > 0 && part.height > 0) {
        const size_t row = static_cast<size_t>(part.width) * 4;
        partRows.resize(row * static_cast<size_t>(part.height));
        // Stored top row first, uploaded bottom row first.
        for (int y = 0; y < part.height; ++y) {
            // With part.y = 10 and a height of 4, row 13 is copied first and row 10 last.
            const int from = part.y + part.height - 1 - y;
            std::copy_n(
                t.Pixels().data() +
                    (static_cast<size_t>(from) * static_cast<size_t>(w) + static_cast<size_t>(part.x)) * 4,
                row, partRows.data() + static_cast<size_t>(y) * row);
        }
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        // GL counts rows from the bottom: in an image 256 high, that part starts at 256 - 10 - 4 =
        // 242.
        glTexSubImage2D(GL_TEXTURE_2D, 0, part.x, h - part.y - part.height, part.width, part.height, GL_RGBA,
                        GL_UNSIGNED_BYTE, partRows.data());
        g.version = t.Version();
        t.ChangesSent();
        return;
    }
    static const uint8_t magenta[4] = {255, 0, 255, 255};
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Textures are stored top row first; texture coordinate v = 1 is the top.
    std::vector<uint8_t> flipped;
    // An empty texture, or one with too few pixel bytes, stays a single magenta pixel, so it shows
    // up on screen and nothing is read past its data.
    const uint8_t* data = magenta;
    int uw = 1, uh = 1;
    if (sizeOk && t.Width() > 0 && t.Height() > 0) {
        uw = w;
        uh = h;
        flipped.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        const size_t row = static_cast<size_t>(w) * 4;
        for (int y = 0; y < h; ++y)
            std::copy_n(t.Pixels().data() + static_cast<size_t>(h - 1 - y) * row, row,
                        flipped.data() + static_cast<size_t>(y) * row);
        data = flipped.data();
    }
    // Storage of the right size is refilled; glTexImage2D allocates it anew.
    if (g.width == uw && g.height == uh && g.version != 0)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, uw, uh, GL_RGBA, GL_UNSIGNED_BYTE, data);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, uw, uh, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
    g.width = uw;
    g.height = uh;
    // There are no mipmaps, and GL's default minifying filter expects them: without this the
    // texture would be incomplete.
    const GLint filter = t.Filter == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = t.Wrap == WrapMode::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t.Version();
    t.ChangesSent();
}

} // namespace Engine::RenderDetail
