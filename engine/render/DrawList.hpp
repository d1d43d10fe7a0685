#pragma once
#include "engine/core/util/Math.hpp"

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

    DrawList();
    DrawList(const DrawList& other);
    DrawList& operator=(const DrawList& other);
    ~DrawList();

    void Clear();
    bool Empty() const { return indices.empty(); }

    // The renderer keeps a list's triangles on the GPU from one draw to the
    // next while its id and revision stay the same. The id is never reused;
    // the revision moves on with every Clear and Add; whoever writes the
    // vectors directly calls Touch after.
    uint64_t Id() const { return id; }
    uint64_t Revision() const { return revision; }
    void Touch() { ++revision; }

    // Listeners told the id of each list that goes after a renderer kept a
    // copy of it (MarkKept), so that the copy can go too.
    using DestroyListener = void (*)(void* user, uint64_t id);
    static int AddDestroyListener(DestroyListener listener, void* user);
    static void RemoveDestroyListener(int handle);
    void MarkKept() const { kept = true; }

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
    uint64_t id;
    uint64_t revision = 0;
    mutable bool kept = false;
};

} // namespace Engine
