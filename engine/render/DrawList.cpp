/*
 * Collects coloured, textured triangles into shared vertex and index arrays, split into batches
 * that each use a limited set of textures. Each add first asks SlotFor for a texture slot, which
 * may open a batch, then appends its vertices and indices and raises the count of the last batch.
 * Ids and revisions show when a kept copy of a list is out of date, and destroy listeners hear
 * when a kept list goes.
 */
#include "engine/render/DrawList.hpp"

#include "engine/render/Texture.hpp"

#include <algorithm>
#include <vector>

namespace Engine {

uint32_t DrawList::Pack(const Color& c) {
    // Clamps before scaling so that no channel spills into its neighbour; adding 0.5 rounds to
    // nearest, so 0.5 becomes 128 and 1.0 becomes 255.
    auto b = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return b(c.r) | (b(c.g) << 8) | (b(c.b) << 16) | (b(c.a) << 24);
}

namespace {

uint64_t nextId = 1;

struct Listener {
    int handle;
    DrawList::DestroyListener fn;
    void* user;
};

// Never freed: lists that live as long as the process go after every other static.
std::vector<Listener>& Listeners() {
    static auto* listeners = new std::vector<Listener>();
    return *listeners;
}

} // namespace

DrawList::DrawList() : id(nextId++) {}

// A copy gets its own id, starts at revision 0 and is not marked kept, since nothing has been kept
// under the new id.
DrawList::DrawList(const DrawList& other)
    : vertices(other.vertices), indices(other.indices), batches(other.batches), id(nextId++) {}

DrawList& DrawList::operator=(const DrawList& other) {
    if (this != &other) {
        vertices = other.vertices;
        indices = other.indices;
        batches = other.batches;
        // The id stays with this list while its content changes, so the revision has to move for a
        // kept copy to be seen as stale.
        ++revision;
    }
    return *this;
}

DrawList::~DrawList() {
    if (!kept)
        return;
    // A listener may remove itself while it is told.
    const std::vector<Listener> snapshot = Listeners();
    for (const Listener& l : snapshot)
        l.fn(l.user, id);
}

int DrawList::AddDestroyListener(DestroyListener listener, void* user) {
    static int next = 1;
    const int handle = next++;
    Listeners().push_back({handle, listener, user});
    return handle;
}

void DrawList::RemoveDestroyListener(int handle) {
    auto& l = Listeners();
    l.erase(std::remove_if(l.begin(), l.end(), [&](const Listener& x) { return x.handle == handle; }), l.end());
}

void DrawList::Clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
    ++revision;
}

// Must run before the caller appends indices, because a new batch starts at the current index
// count. Only the last batch is searched: its indices form one unbroken run, and reusing an
// earlier one would break the drawing order. A ninth different texture opens a new batch at slot
// 0.
float DrawList::SlotFor(const Texture* texture) {
    if (!texture)
        texture = Texture::White();
    if (!batches.empty()) {
        Batch& b = batches.back();
        for (int i = 0; i < b.textureCount; ++i)
            if (b.textures[static_cast<size_t>(i)] == texture)
                return static_cast<float>(i);
        if (b.textureCount < MaxTexturesPerBatch) {
            b.textures[static_cast<size_t>(b.textureCount)] = texture;
            return static_cast<float>(b.textureCount++);
        }
    }
    Batch nb;
    nb.firstIndex = static_cast<uint32_t>(indices.size());
    nb.textures[0] = texture;
    nb.textureCount = 1;
    batches.push_back(nb);
    return 0;
}

void DrawList::AddQuad(const Vector3 corners[4], const Vector2 uvs[4], const Color& color,
                       const Texture* texture) {
    ++revision;
    const float slot = SlotFor(texture);
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    const uint32_t c = Pack(color);
    for (int i = 0; i < 4; ++i)
        vertices.push_back({corners[i], uvs[i], c, slot});
    // Two triangles sharing the diagonal from corner 0 to corner 2; with 8 vertices already
    // present the indices are 8, 9, 10 and 8, 10, 11.
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    batches.back().indexCount += 6;
}

void DrawList::AddTriangles(const std::vector<Vector3>& positions, const std::vector<Vector2>& uvs,
                            const std::vector<Color>& colors, const std::vector<uint32_t>& tris,
                            const Texture* texture) {
    // Returning early leaves the revision alone and guarantees a last vertex for the index clamp
    // below.
    if (positions.empty() || tris.empty())
        return;
    ++revision;
    const float slot = SlotFor(texture);
    const uint32_t base = static_cast<uint32_t>(vertices.size());
    // Short uvs or colors are allowed: vertices past their end get a zero coordinate or white.
    for (size_t i = 0; i < positions.size(); ++i)
        vertices.push_back({positions[i], i < uvs.size() ? uvs[i] : Vector2(0),
                            Pack(i < colors.size() ? colors[i] : Color::White()), slot});
    // An index past the end is held to the last vertex of this call: with 4 positions, 9 becomes
    // base + 3.
    for (uint32_t t : tris)
        indices.push_back(base + std::min<uint32_t>(t, static_cast<uint32_t>(positions.size() - 1)));
    batches.back().indexCount += static_cast<uint32_t>(tris.size());
}

} // namespace Engine
