#pragma once
#include "engine/core/Math.hpp"

#include <array>
#include <cstdint>
#include <vector>

namespace Engine {

class Texture;

// Unlit, textured, coloured triangles: the UI and sprites. Consecutive
// quads share one draw call as long as their textures fit in the texture
// slots of one batch, so a canvas of a few atlases and images is one or two
// draw calls.
class DrawList {
public:
    static constexpr int MaxTexturesPerBatch = 8;

    struct Vertex {
        Vector3 position;
        Vector2 uv;
        uint32_t color; // RGBA8, red in the lowest byte
        float slot;     // texture slot of the batch
    };
    struct Batch {
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        std::array<const Texture*, MaxTexturesPerBatch> textures{};
        int textureCount = 0;
    };

    void Clear();
    bool Empty() const { return indices.empty(); }

    // Corners in order lower left, upper left, upper right, lower right, with
    // their texture coordinates; none: the white texture.
    void AddQuad(const Vector3 corners[4], const Vector2 uvs[4], const Color& color, const Texture* texture);
    // Any triangles (a fan, a filled circle) with one colour per vertex.
    void AddTriangles(const std::vector<Vector3>& positions, const std::vector<Vector2>& uvs,
                      const std::vector<Color>& colors, const std::vector<uint32_t>& tris,
                      const Texture* texture);

    static uint32_t Pack(const Color& c);

    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    std::vector<Batch> batches;

private:
    float SlotFor(const Texture* texture);
};

} // namespace Engine
