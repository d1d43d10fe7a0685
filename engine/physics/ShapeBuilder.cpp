/*
 * Turns a collider's settings into a Bullet shape in two stages. KeyOf gathers what the shape
 * depends on into a key that is cheap to compare at each step, and Build makes the shape from that
 * key when the caller finds it changed. The center is returned apart from the key, since it
 * affects only placement. Mesh hulls share a cache of distinct points per mesh.
 */
#include "engine/physics/detail/ShapeBuilder.hpp"

#include "engine/core/geometry/Mesh.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/physics/Collider.hpp"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

namespace Engine::PhysicsDetail {

namespace {
enum ShapeKind { KindBox = 0, KindSphere = 1, KindCapsule = 2, KindMesh = 3 };
} // namespace

// Values are compared exactly, so even a tiny change of size or scale counts as a new shape. A
// mesh edited in place is noticed by its version.
bool ShapeKey::operator==(const ShapeKey& o) const {
    if (kind != o.kind || scale != o.scale || mesh != o.mesh || meshVersion != o.meshVersion ||
        dynamic != o.dynamic)
        return false;
    for (int i = 0; i < 8; ++i)
        if (p[i] != o.p[i])
            return false;
    return true;
}

ShapeKey ShapeBuilder::KeyOf(Collider* c, bool dynamic, Vector3& center) const {
    ShapeKey k;
    const Transform* t = c->GetTransform();
    const Vector3 s = t->GetLossyScale();
    k.scale = s;
    center = Vector3(0);
    if (auto* box = c->As<BoxCollider>()) {
        k.kind = KindBox;
        k.p[0] = box->Size.x, k.p[1] = box->Size.y, k.p[2] = box->Size.z;
        // The center is scaled with its sign but not rotated: it is an offset along the object's
        // own axes.
        center = box->Center * s;
    } else if (auto* sph = c->As<SphereCollider>()) {
        k.kind = KindSphere;
        k.p[0] = sph->Radius;
        center = sph->Center * s;
    } else if (auto* cap = c->As<CapsuleCollider>()) {
        k.kind = KindCapsule;
        k.p[0] = cap->Radius, k.p[1] = cap->Height, k.p[2] = static_cast<float>(cap->Direction);
        center = cap->Center * s;
    } else if (auto* mc = c->As<MeshCollider>()) {
        k.kind = KindMesh;
        Mesh* m = mc->SharedMesh();
        k.mesh = m;
        k.meshVersion = m ? m->Version() : 0;
        k.p[0] = mc->Convex ? 1.0f : 0.0f;
        // Only a mesh not marked convex is built differently under a body, so other keys stay
        // equal when a body comes or goes.
        k.dynamic = dynamic && !mc->Convex;
    }
    return k;
}

const std::vector<btVector3>* ShapeBuilder::HullPoints(Mesh* m) {
    HullCache& h = hulls[m];
    if (h.mesh.Get() != m || h.version != m->Version()) {
        h.mesh = Ref<Mesh>(m);
        h.version = m->Version();
        h.points.clear();
        std::set<std::tuple<float, float, float>> seen;
        for (const Vector3& p : m->positions)
            if (seen.insert({p.x, p.y, p.z}).second)
                h.points.emplace_back(p.x, p.y, p.z);
    }
    return &h.points;
}

bool ShapeBuilder::Build(ColliderEntry& e) {
    // The old shape may refer to the triangles, so it is freed before them.
    e.shape.reset();
    e.triangles.reset();
    const Vector3 s = glm::abs(e.key.scale);
    switch (e.key.kind) {
    case KindBox: {
        // Bullet takes half sizes. Size (2, 1, 0) at scale (1, 3, 1) gives (1, 1.5, 0.0001); the
        // minimum keeps a flat box from having no thickness.
        const Vector3 half =
            glm::max(glm::abs(Vector3(e.key.p[0], e.key.p[1], e.key.p[2])) * s * 0.5f, Vector3(1e-4f));
        e.shape = std::make_unique<btBoxShape>(ToBt(half));
        break;
    }
    case KindSphere: {
        // A sphere cannot be stretched, so the largest axis counts: radius 0.5 at scale (1, 2, 3)
        // becomes 1.5.
        const float r = std::max(std::abs(e.key.p[0]) * std::max({s.x, s.y, s.z}), 1e-4f);
        e.shape = std::make_unique<btSphereShape>(r);
        break;
    }
    case KindCapsule: {
        const int dir = std::clamp(static_cast<int>(e.key.p[2]), 0, 2);
        const float axisScale = s[dir];
        const float radialScale = std::max(s[(dir + 1) % 3], s[(dir + 2) % 3]);
        const float r = std::max(std::abs(e.key.p[0]) * radialScale, 1e-4f);
        // Height includes both caps, while Bullet wants only the part between them. Radius 0.5 and
        // height 2 along y at scale (1, 2, 3) give r = 1.5 and 4 - 3 = 1; a height below two radii
        // leaves a sphere.
        const float cyl = std::max(std::abs(e.key.p[1]) * axisScale - 2 * r, 0.0f);
        if (dir == 0)
            e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
        else if (dir == 2)
            e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
        else
            e.shape = std::make_unique<btCapsuleShape>(r, cyl);
        break;
    }
    case KindMesh:
        return BuildMesh(e);
    default:
        return false;
    }
    return true;
}

bool ShapeBuilder::BuildMesh(ColliderEntry& e) {
    Collider* c = e.collider;

    auto* mc = c->As<MeshCollider>();
    Mesh* m = mc ? mc->SharedMesh() : nullptr;
    if (!m || m->positions.size() < 4) {
        // The flag limits the warning to one per entry, however often the build is tried.
        if (!e.warned)
            Log::Warning("{0}: the mesh collider has no mesh with a volume; it takes part in no contact",
                         c->GetGameObject()->GetName());
        e.warned = true;
        return false;
    }
    const Vector3 signedScale = e.key.scale;
    // Bullet's triangle mesh shape is meant for static objects, so a mesh under a body becomes a
    // hull even when not marked convex. This relies on the caller setting e.body before Build.
    const bool convex = e.key.p[0] != 0 || e.key.dynamic || e.body != nullptr;
    if (convex) {
        auto hull = std::make_unique<btConvexHullShape>();
        // The signed scale mirrors the points where an axis is negative. The bounds are left alone
        // for each point and calculated once after the loop.
        for (const btVector3& p : *HullPoints(m))
            hull->addPoint(p * ToBt(signedScale), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        hull->recalcLocalAabb();
        e.shape = std::move(hull);
    } else {
        if (m->indices.size() < 3) {
            if (!e.warned)
                Log::Warning("{0}: the mesh collider's mesh has no triangles", c->GetGameObject()->GetName());
            e.warned = true;
            return false;
        }
        e.triangles = std::make_unique<btTriangleMesh>();
        // Leftover indices that form no full triangle are dropped: 8 indices give 2 triangles.
        const size_t n = m->indices.size() / 3 * 3;
        for (size_t i = 0; i < n; i += 3) {
            const auto v = [&](size_t k) {
                const uint32_t idx = m->indices[i + k];
                // An index beyond the vertex list falls back to the origin instead of reading
                // outside it.
                const Vector3 p = idx < m->positions.size() ? m->positions[idx] : Vector3(0);
                return ToBt(p * signedScale);
            };
            e.triangles->addTriangle(v(0), v(1), v(2), false);
        }
        // The shape refers to the triangle data without copying it, so e.triangles must live as
        // long as the shape.
        e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
    }
    return true;
}

} // namespace Engine::PhysicsDetail
