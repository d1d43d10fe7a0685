/*
 * Generates simple solids and flat shapes as indexed triangle lists, and derives normals and
 * bounds from mesh data. Round shapes describe a profile from top to bottom, which Lathe sweeps
 * about the Y axis, and Disk adds flat caps; Box, Plane and Quad place their corners directly.
 * Each generator sets vertex normals first and ends with OrientToNormals, which fixes the winding
 * from them, so a wrong normal also turns its triangles. A provider registered during static
 * initialisation offers the shapes to the asset database by name.
 */
#include "engine/core/geometry/Mesh.hpp"

#include <algorithm>
#include <cmath>

namespace Engine {

FF_TYPE(Mesh, "Engine.Mesh", Asset) {}

namespace {

constexpr float Pi = 3.14159265358979323846f;

// One row of a lathed surface. Rows run from top to bottom, and a radius of zero marks a point on
// the axis.
struct ProfilePoint {
    float radius, y;
    Vector2 normal; // (radial, vertical)
    float v;        // texture coordinate along the profile
};

// Turns every triangle so that it faces along the normals of its vertices;
// generators then only have to list the corners.
void OrientToNormals(Mesh& m) {
    // The indices are taken by reference, so the swap edits the list in place. A triangle without
    // area has a zero cross product and keeps its order.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        uint32_t& a = m.indices[t];
        uint32_t& b = m.indices[t + 1];
        uint32_t& c = m.indices[t + 2];
        const Vector3 n = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        const Vector3 want = m.normals[a] + m.normals[b] + m.normals[c];
        if (glm::dot(n, want) < 0)
            std::swap(b, c);
    }
}

void AddVertex(Mesh& m, Vector3 p, Vector3 n, Vector2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

// The corners must follow the outline of the quad, in either direction, because it is split along
// the diagonal from a to c.
void AddQuadIndices(Mesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// A surface of revolution about the Y axis through the profile points (top to
// bottom). Rows of zero radius close the surface with single triangles.
void Lathe(Mesh& m, const std::vector<ProfilePoint>& profile, int segments) {
    // Indices count from the vertices already present, so a surface can be appended to a mesh that
    // has others.
    const uint32_t base = static_cast<uint32_t>(m.positions.size());
    // The first and last vertex of a row share a position but not a texture coordinate: u is 0 on
    // one and 1 on the other. With 24 segments a row has 25 vertices; sharing the seam vertex
    // would squeeze the whole texture backwards into the last segment.
    const uint32_t row = static_cast<uint32_t>(segments + 1);
    for (const ProfilePoint& p : profile)
        for (int j = 0; j <= segments; ++j) {
            const float a = 2 * Pi * static_cast<float>(j) / static_cast<float>(segments);
            const float ca = std::cos(a), sa = std::sin(a);
            Vector3 n(p.normal.x * ca, p.normal.y, p.normal.x * sa);
            if (glm::length(n) > 0)
                n = glm::normalize(n);
            AddVertex(m, {p.radius * ca, p.y, p.radius * sa}, n,
                      {static_cast<float>(j) / static_cast<float>(segments), p.v});
        }
    for (size_t k = 0; k + 1 < profile.size(); ++k) {
        const bool topPoint = profile[k].radius <= 0;
        const bool bottomPoint = profile[k + 1].radius <= 0;
        // Two neighbouring points on the axis span no area.
        if (topPoint && bottomPoint)
            continue;
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            // Corners a and b lie on row k, d and c below them on row k + 1. Where the upper row
            // is a point, a and b coincide, so only a, c, d is kept; where the lower one is, c and
            // d coincide and a, b, d remains.
            const uint32_t a = base + static_cast<uint32_t>(k) * row + j;
            const uint32_t b = a + 1;
            const uint32_t c = a + row + 1;
            const uint32_t d = a + row;
            if (topPoint)
                m.indices.insert(m.indices.end(), {a, c, d});
            else if (bottomPoint)
                m.indices.insert(m.indices.end(), {a, b, d});
            else
                AddQuadIndices(m, a, b, c, d);
        }
    }
}

// The cap has its own rim vertices, since those of the side carry normals pointing outwards.
// `facing` is 1 or -1 and becomes the Y of the normal, from which OrientToNormals later picks the
// winding.
void Disk(Mesh& m, float y, float radius, int segments, float facing) {
    const uint32_t centre = static_cast<uint32_t>(m.positions.size());
    const Vector3 n(0, facing, 0);
    AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
    for (int j = 0; j <= segments; ++j) {
        const float a = 2 * Pi * static_cast<float>(j) / static_cast<float>(segments);
        AddVertex(m, {radius * std::cos(a), y, radius * std::sin(a)}, n,
                  {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // The rim starts at centre + 1 and repeats its first position at the end, so the last triangle
    // needs no wrap-around to close the circle.
    for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j)
        m.indices.insert(m.indices.end(), {centre, centre + 1 + j, centre + 2 + j});
}

// Quarter circle from the pole (top) to the equator, or from the equator to
// the pole (bottom), shifted by `centreY`.
void HemisphereProfile(std::vector<ProfilePoint>& out, float radius, float centreY, int steps, bool top,
                       float vFrom, float vTo) {
    for (int i = 0; i <= steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        // Angle from the +Y axis: 0 .. pi/2 for the top half, pi/2 .. pi for the bottom.
        const float theta = (top ? t : 1 + t) * Pi * 0.5f;
        // The sine of pi is not exactly zero in float. The radius is snapped to zero below so that
        // the pole lies on the axis and Lathe recognises it as a point.
        const float s = std::sin(theta), c = std::cos(theta);
        out.push_back({radius * (std::abs(s) < 1e-6f ? 0.0f : s),
                       centreY + radius * c,
                       {s, c},
                       vFrom + (vTo - vFrom) * t});
    }
}

// Fewer than three segments enclose no volume, and zero would divide by zero in the angle steps.
int AtLeast3(int segments) {
    return std::max(3, segments);
}

} // namespace

// Here the winding decides the normals, the reverse of OrientToNormals. The cross product is as
// long as twice the triangle's area, so adding it unnormalised lets large triangles weigh more at
// shared vertices. Triangles with an index out of range are skipped, and a vertex left without a
// direction gets +Y.
void Mesh::RecalculateNormals() {
    normals.assign(positions.size(), Vector3(0));
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        const uint32_t a = indices[t], b = indices[t + 1], c = indices[t + 2];
        if (a >= positions.size() || b >= positions.size() || c >= positions.size())
            continue;
        const Vector3 n = glm::cross(positions[b] - positions[a], positions[c] - positions[a]);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3& n : normals)
        n = glm::length(n) > 0 ? glm::normalize(n) : Vector3(0, 1, 0);
    MarkChanged();
}

// Starts from the first position rather than zero, which would wrongly pull the origin into the
// bounds of a mesh lying away from it. An empty mesh gives zero. Each call scans all the
// positions.
Vector3 Mesh::BoundsMin() const {
    if (positions.empty())
        return Vector3(0);
    Vector3 r = positions[0];
    for (const Vector3& p : positions)
        r = glm::min(r, p);
    return r;
}

Vector3 Mesh::BoundsMax() const {
    if (positions.empty())
        return Vector3(0);
    Vector3 r = positions[0];
    for (const Vector3& p : positions)
        r = glm::max(r, p);
    return r;
}

std::unique_ptr<Mesh> Mesh::Box(Vector3 size) {
    auto m = std::make_unique<Mesh>();
    const Vector3 h = size * 0.5f;
    // Each face: its normal and two in-plane axes.
    const Vector3 faces[6][3] = {
        {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        // Four new vertices per face, 24 in all, keep the edges hard: a corner shared by three
        // faces could hold only one normal. For a unit box, the first corner of the +X face is (1,
        // -1, -1) * 0.5 = (0.5, -0.5, -0.5) with uv (0, 0).
        const uint32_t base = static_cast<uint32_t>(m->positions.size());
        const Vector2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vector2& c : corners)
            AddVertex(*m, (f[0] + f[1] * c.x + f[2] * c.y) * h, f[0], {(c.x + 1) * 0.5f, (c.y + 1) * 0.5f});
        AddQuadIndices(*m, base, base + 1, base + 2, base + 3);
    }
    OrientToNormals(*m);
    return m;
}

std::unique_ptr<Mesh> Mesh::Sphere(float radius, int segments) {
    segments = AtLeast3(segments);
    auto m = std::make_unique<Mesh>();
    // A quarter circle gets a quarter of the segments, so the steps match in both directions: 24
    // segments give 6 steps of 15 degrees per half, and 13 rows once the doubled equator is
    // dropped.
    const int steps = std::max(1, segments / 4);
    std::vector<ProfilePoint> profile;
    HemisphereProfile(profile, radius, 0, steps, true, 1.0f, 0.5f);
    profile.pop_back(); // the equator is the first row of the lower half
    HemisphereProfile(profile, radius, 0, steps, false, 0.5f, 0.0f);
    Lathe(*m, profile, segments);
    OrientToNormals(*m);
    return m;
}

// `height` includes the caps. When it is below twice the radius, the straight part shrinks to
// nothing and the result is a sphere of that radius.
std::unique_ptr<Mesh> Mesh::Capsule(float radius, float height, int segments) {
    segments = AtLeast3(segments);
    auto m = std::make_unique<Mesh>();
    const float half = std::max(0.0f, height * 0.5f - radius);
    const int steps = std::max(1, segments / 4);
    const float total = 2 * radius + 2 * half;
    const float vSplit = total > 0 ? (half + radius) / total : 0.5f;
    std::vector<ProfilePoint> profile;
    // Texture v follows the height. For radius 0.5 and height 2, half is 0.5 and vSplit 0.5, so
    // the top cap runs from 1 to 0.75 and the bottom one from 0.25 to 0. Both equators are kept
    // here: the band Lathe builds between them is the straight side.
    HemisphereProfile(profile, radius, half, steps, true, 1.0f,
                      1.0f - (1.0f - vSplit) * (radius / (half + radius)));
    HemisphereProfile(profile, radius, -half, steps, false, vSplit * (radius / (half + radius)), 0.0f);
    Lathe(*m, profile, segments);
    OrientToNormals(*m);
    return m;
}

std::unique_ptr<Mesh> Mesh::Cylinder(float radius, float height, int segments) {
    segments = AtLeast3(segments);
    auto m = std::make_unique<Mesh>();
    const float h = height * 0.5f;
    Lathe(*m, {{radius, h, {1, 0}, 1}, {radius, -h, {1, 0}, 0}}, segments);
    Disk(*m, h, radius, segments, 1);
    Disk(*m, -h, radius, segments, -1);
    OrientToNormals(*m);
    return m;
}

std::unique_ptr<Mesh> Mesh::Cone(float radius, float height, int segments) {
    segments = AtLeast3(segments);
    auto m = std::make_unique<Mesh>();
    const float h = height * 0.5f;
    // The side runs along (radius, -height) in the profile, and (height, radius) is perpendicular
    // to it, pointing outwards and up. The tip row repeats one position but has a normal for each
    // angle, which keeps the shading round.
    const Vector2 slope = glm::normalize(Vector2(height, radius));
    Lathe(*m, {{0, h, slope, 1}, {radius, -h, slope, 0}}, segments);
    Disk(*m, -h, radius, segments, -1);
    OrientToNormals(*m);
    return m;
}

std::unique_ptr<Mesh> Mesh::Plane(Vector2 size) {
    auto m = std::make_unique<Mesh>();
    const Vector2 h = size * 0.5f;
    const Vector3 n(0, 1, 0);
    AddVertex(*m, {-h.x, 0, -h.y}, n, {0, 0});
    AddVertex(*m, {h.x, 0, -h.y}, n, {1, 0});
    AddVertex(*m, {h.x, 0, h.y}, n, {1, 1});
    AddVertex(*m, {-h.x, 0, h.y}, n, {0, 1});
    // As listed, 0, 1, 2 has a cross product along -Y, against the normal, so OrientToNormals
    // turns it into 0, 2, 1.
    AddQuadIndices(*m, 0, 1, 2, 3);
    OrientToNormals(*m);
    return m;
}

std::unique_ptr<Mesh> Mesh::Quad(Vector2 size) {
    auto m = std::make_unique<Mesh>();
    const Vector2 h = size * 0.5f;
    // The quad faces -Z, with u growing towards +X and v towards +Y.
    const Vector3 n(0, 0, -1);
    AddVertex(*m, {-h.x, -h.y, 0}, n, {0, 0});
    AddVertex(*m, {h.x, -h.y, 0}, n, {1, 0});
    AddVertex(*m, {h.x, h.y, 0}, n, {1, 1});
    AddVertex(*m, {-h.x, h.y, 0}, n, {0, 1});
    AddQuadIndices(*m, 0, 1, 2, 3);
    OrientToNormals(*m);
    return m;
}

// Names match exactly, case included. Any other name gives none, which is how the provider below
// declines it.
std::unique_ptr<Mesh> Mesh::BuiltIn(const std::string& name) {
    std::unique_ptr<Mesh> m;
    if (name == "Box")
        m = Box({1, 1, 1});
    else if (name == "Sphere")
        m = Sphere(0.5f, 24);
    else if (name == "Capsule")
        m = Capsule(0.5f, 2.0f, 24);
    else if (name == "Cylinder")
        m = Cylinder(0.5f, 2.0f, 24);
    else if (name == "Cone")
        m = Cone(0.5f, 1.0f, 24);
    else if (name == "Plane")
        m = Plane({1, 1});
    else if (name == "Quad")
        m = Quad({1, 1});
    if (m)
        m->SetName(name);
    return m;
}

namespace {
// The constant exists for its initialiser, which registers the provider once without an explicit
// call.
const bool builtInMeshesProvided = [] {
    AssetDatabase::RegisterProvider(
        [](const std::string& name) -> std::unique_ptr<Object> { return Mesh::BuiltIn(name); });
    return true;
}();
} // namespace

} // namespace Engine
