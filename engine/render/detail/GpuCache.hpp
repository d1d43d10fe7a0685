#pragma once
// Internal to the renderer: the GPU copies of meshes and textures, made on
// first use, refreshed when their asset's version moves on, and freed once
// their asset is destroyed.
#include "engine/render/Gl.hpp"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Engine {
class Mesh;
class Texture;
} // namespace Engine

namespace Engine::RenderDetail {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    uint64_t version = 0;
};

struct GpuTexture {
    GLuint id = 0;
    uint64_t version = 0;
    int width = 0, height = 0;
};

class GpuCache {
public:
    GpuCache();
    ~GpuCache();
    GpuCache(const GpuCache&) = delete;
    GpuCache& operator=(const GpuCache&) = delete;

    // The mesh's buffers, uploaded again when it changed.
    GpuMesh* Upload(const Mesh& m);
    // Binds the texture (none: white) to texture unit `unit`.
    GLuint Bind(const Texture* t, int unit);
    // Frees the copies of assets destroyed since the last call. Assets may go
    // while another context is current, so the renderer calls this with its
    // own context current, at the start of each frame.
    void FreeDestroyed();

    size_t MeshCount() const { return meshes.size(); }
    size_t TextureCount() const { return textures.size(); }

private:
    static void FreeMesh(GpuMesh& m);
    void UploadPixels(const Texture& t, GpuTexture& g);

    std::unordered_map<int64_t, GpuMesh> meshes;
    std::unordered_map<int64_t, GpuTexture> textures;
    std::vector<int64_t> destroyed;
    std::vector<uint8_t> partRows; // reused for partial uploads
    int listener = 0;
};

} // namespace Engine::RenderDetail
