#pragma once
#include "engine/core/asset/Assets.hpp"
#include "engine/core/util/Math.hpp"

#include <cstdint>
#include <memory>
#include <vector>

namespace Engine {

// Triangle mesh on the CPU side: what renderers upload and colliders read.
// Vertex attributes are parallel arrays; `normals`, `colors` and `uvs` are
// either empty or as long as `positions`. A triangle (a, b, c) faces where
// cross(b - a, c - a) points; in this left-handed world (X right, Y up, Z
// forward) that is clockwise seen from its front.
class Mesh : public Asset {
    FF_OBJECT(Mesh)
public:
    Mesh() = default;

    std::vector<Vector3> positions, normals;
    std::vector<Color> colors;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> indices;

    size_t VertexCount() const { return positions.size(); }
    size_t TriangleCount() const { return indices.size() / 3; }

    // Smooth normals: the area-weighted average of the faces around each vertex.
    void RecalculateNormals();
    // Axis-aligned bounds of the positions (zero when empty).
    Vector3 BoundsMin() const;
    Vector3 BoundsMax() const;

    // Whoever edits the arrays after the mesh was first drawn calls this, so
    // that GPU copies are refreshed.
    void MarkChanged() { ++version; }
    uint64_t Version() const { return version; }

    // Primitive generators, centred on the origin. Round shapes stand on the
    // Y axis; `segments` is the number of steps around it (at least 3).
    static std::unique_ptr<Mesh> Box(Vector3 size);
    static std::unique_ptr<Mesh> Sphere(float radius, int segments);
    // `height` is the total height, caps included (at least 2 * radius).
    static std::unique_ptr<Mesh> Capsule(float radius, float height, int segments);
    static std::unique_ptr<Mesh> Cylinder(float radius, float height, int segments);
    // Base at -height/2, apex at +height/2.
    static std::unique_ptr<Mesh> Cone(float radius, float height, int segments);
    // In the XZ plane, facing +Y.
    static std::unique_ptr<Mesh> Plane(Vector2 size);
    // In the XY plane, facing -Z (towards a camera that looks along +Z).
    static std::unique_ptr<Mesh> Quad(Vector2 size);

    // The built-in unit-size meshes the asset database provides by name:
    // "Box" (1 x 1 x 1), "Sphere" (diameter 1), "Capsule" (diameter 1,
    // height 2), "Cylinder" (diameter 1, height 2), "Cone" (diameter 1,
    // height 1), "Plane" (1 x 1) and "Quad" (1 x 1). None for other names.
    static std::unique_ptr<Mesh> BuiltIn(const std::string& name);

private:
    uint64_t version = 1;
};

} // namespace Engine
