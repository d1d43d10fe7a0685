/*
 * Checks meshes by their geometry instead of by stored vertex lists. The first test loads the
 * primitives by name and compares bounds, normals, winding and, for closed shapes, volume; the
 * others call the generators directly with chosen sizes, too few segments or cleared normals.
 * Volume measures size and orientation at once, since a closed mesh turned inside out gives a
 * negative result.
 */
#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/asset/Assets.hpp"
#include "tests/support/TestWorld.hpp"

#include <cmath>

using namespace Engine;

namespace {

// Signed volume by the divergence theorem: positive when every triangle faces outwards.
double Volume(const Mesh& m) {
    // Each triangle spans a tetrahedron with the origin, of signed volume a·(b×c)/6. In a closed
    // mesh the parts outside it cancel out; for an open one the sum depends on where the origin
    // lies and means nothing.
    double v = 0;
    // Adding to t rather than subtracting from the unsigned size keeps an empty mesh from wrapping
    // round; it gives 0.
    for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vector3 a = m.positions[m.indices[t]], b = m.positions[m.indices[t + 1]],
                      c = m.positions[m.indices[t + 2]];
        v += glm::dot(a, glm::cross(b, c)) / 6.0;
    }
    return v;
}

struct Shape {
    const char* name;
    Vector3 min, max;
    double volume; // 0 for open shapes
};

class BuiltInMeshes : public Testing::WorldTest {};

TEST_F(BuiltInMeshes, EveryPrimitiveIsWellFormedUnitSizedAndFacesOutwards) {
    const double pi = 3.14159265358979;
    // The volumes are those of the ideal round solids of radius 0.5. The capsule is 2 high, so
    // between its two caps lies a cylinder of height 1, and the caps together make one sphere:
    // about 0.785 + 0.524 = 1.309.
    const Shape shapes[] = {
        {"Box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 1.0},
        {"Sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, 4.0 / 3.0 * pi * 0.125},
        {"Capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25 * 1.0 + 4.0 / 3.0 * pi * 0.125},
        {"Cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, pi * 0.25 * 2.0},
        {"Cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, pi * 0.25 / 3.0},
        {"Plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, 0},
        {"Quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, 0},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        Mesh* m = AssetDatabase::Load<Mesh>(s.name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m, AssetDatabase::Load<Mesh>(s.name)) << "loaded once";
        ASSERT_GT(m->VertexCount(), 0u);
        ASSERT_EQ(m->indices.size() % 3, 0u);
        ASSERT_EQ(m->normals.size(), m->VertexCount());
        ASSERT_EQ(m->uvs.size(), m->VertexCount());
        // The loops below and Volume subscript the positions with these indices, so a bad one has
        // to end the test here.
        for (uint32_t i : m->indices)
            ASSERT_LT(i, m->VertexCount());
        for (const Vector3& n : m->normals)
            EXPECT_NEAR(glm::length(n), 1.0f, 1e-4f);
        const Vector3 lo = m->BoundsMin(), hi = m->BoundsMax();
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(lo[k], s.min[k], 1e-4f);
            EXPECT_NEAR(hi[k], s.max[k], 1e-4f);
        }
        // Each triangle faces the way its corners' normals point.
        for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
            const uint32_t a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
            const Vector3 face =
                glm::cross(m->positions[b] - m->positions[a], m->positions[c] - m->positions[a]);
            // A triangle with almost no area has no direction to compare.
            if (glm::length(face) < 1e-9f)
                continue;
            ASSERT_GT(glm::dot(face, m->normals[a] + m->normals[b] + m->normals[c]), 0.0f)
                << "triangle " << t / 3;
        }
        // Flat facets only approximate a round solid, hence the 5 per cent of room.
        if (s.volume > 0) {
            EXPECT_NEAR(Volume(*m), s.volume, s.volume * 0.05) << "closed and outward";
        }
    }
    EXPECT_EQ(AssetDatabase::Load<Mesh>("Dodecahedron"), nullptr);
}

TEST(MeshGenerators, SizesAndSegmentsAreHonouredAndDegenerateInputsStaySafe) {
    auto box = Mesh::Box({2, 4, 6});
    EXPECT_NEAR(Volume(*box), 48.0, 1e-3);
    auto sphere = Mesh::Sphere(2.0f, 8);
    auto fine = Mesh::Sphere(2.0f, 48);
    EXPECT_LT(sphere->VertexCount(), fine->VertexCount());
    EXPECT_NEAR(fine->BoundsMax().y, 2.0f, 1e-4f);
    // Fewer than three segments are raised to three; a capsule shorter than its caps is a sphere.
    auto tri = Mesh::Cylinder(1, 1, 1);
    EXPECT_GT(Volume(*tri), 0.0);
    // Two caps of radius 0.5 need a height of 1, so the asked 0.2 gives way and the top lies at
    // 0.5, not at 0.1.
    auto squat = Mesh::Capsule(0.5f, 0.2f, 16);
    EXPECT_NEAR(squat->BoundsMax().y, 0.5f, 1e-4f);
}

TEST(MeshGenerators, RecalculatedNormalsOfAQuadPointToItsFront) {
    auto quad = Mesh::Quad({1, 1});
    // Read before the normals change, so that the last check can see the version rise.
    const uint64_t before = quad->Version();
    quad->normals.clear();
    quad->RecalculateNormals();
    ASSERT_EQ(quad->normals.size(), 4u);
    for (const Vector3& n : quad->normals)
        EXPECT_NEAR(n.z, -1.0f, 1e-5f);
    EXPECT_GT(quad->Version(), before);
}

} // namespace
