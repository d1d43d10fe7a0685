#include "engine/physics/PhysicsWorld.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Mesh.hpp"
#include "engine/core/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/PhysicsInternal.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

namespace Engine {

using namespace PhysicsDetail;

bool ShapeKey::operator==(const ShapeKey& o) const {
    if (kind != o.kind || scale != o.scale || mesh != o.mesh || meshVersion != o.meshVersion ||
        dynamic != o.dynamic)
        return false;
    for (int i = 0; i < 8; ++i)
        if (p[i] != o.p[i])
            return false;
    return true;
}

namespace {

enum ShapeKind { KindBox = 0, KindSphere = 1, KindCapsule = 2, KindMesh = 3 };

Tag* TagOf(const btCollisionObject* o) {
    return o ? static_cast<Tag*>(o->getUserPointer()) : nullptr;
}

btTransform PoseOf(const Transform* t) {
    return btTransform(ToBt(glm::normalize(t->GetRotation())), ToBt(t->GetPosition()));
}

int Depth(const Transform* t) {
    int d = 0;
    for (const Transform* p = t->GetParent(); p; p = p->GetParent())
        ++d;
    return d;
}

// Bullet's damping multiplies velocities by (1 - d)^dt per step; the drag of
// the components divides them by (1 + dt * drag). The two agree for this d.
float DampingFor(float drag, float dt) {
    if (drag <= 0 || dt <= 0)
        return 0;
    const double f = 1.0 / (1.0 + static_cast<double>(dt) * drag);
    return static_cast<float>(std::clamp(1.0 - std::pow(f, 1.0 / dt), 0.0, 1.0));
}

// Decides which pairs of collision objects are looked at closely: the layer
// matrix, static against static never, and never a body against its own parts.
struct LayerFilter : btOverlapFilterCallback {
    const PhysicsWorld* owner = nullptr;
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        const Tag* a = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const Tag* b = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        if (!a || !b)
            return true;
        if (a->noShapes || b->noShapes)
            return false;
        if (a->isStatic && b->isStatic)
            return false;
        if (a->body && a->body == b->body)
            return false;
        return owner->LayersCollide(a->layer, b->layer);
    }
};

struct HullCache {
    Ref<Mesh> mesh;
    uint64_t version = 0;
    std::vector<btVector3> points; // unique points of the mesh, unscaled
};

} // namespace

struct PhysicsWorld::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    LayerFilter filter;

    // Kept in the order of registration so that the simulation is the same run after run.
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::unordered_map<int64_t, ColliderEntry*> colliderById;
    std::set<std::pair<int64_t, int64_t>> overlaps;
    std::unordered_map<const Mesh*, HullCache> hulls;
    bool refreshAll = false;

    ~Impl() {
        for (auto& j : joints)
            if (j->constraint)
                world.removeConstraint(j->constraint.get());
        for (auto& c : colliders)
            if (c->object && c->inWorld)
                world.removeCollisionObject(c->object.get());
        for (auto& b : bodies)
            if (b->body && b->inWorld)
                world.removeRigidBody(b->body.get());
    }

    BodyEntry* BodyOf(const GameObject* go) const {
        for (const GameObject* g = go; g;) {
            if (auto* rb = g->GetComponent<Rigidbody>())
                if (rb->entry)
                    return rb->entry;
            Transform* p = g->GetTransform()->GetParent();
            g = p ? p->GetGameObject() : nullptr;
        }
        return nullptr;
    }

    // ---- shapes
    ShapeKey KeyOf(Collider* c, bool dynamic, Vector3& center) const {
        ShapeKey k;
        const Transform* t = c->GetTransform();
        const Vector3 s = t->GetLossyScale();
        k.scale = s;
        center = Vector3(0);
        if (auto* box = c->As<BoxCollider>()) {
            k.kind = KindBox;
            k.p[0] = box->Size.x, k.p[1] = box->Size.y, k.p[2] = box->Size.z;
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
            k.dynamic = dynamic && !mc->Convex;
        }
        return k;
    }

    const std::vector<btVector3>* HullPoints(Mesh* m) {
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

    bool BuildShape(ColliderEntry& e) {
        e.shape.reset();
        e.triangles.reset();
        Collider* c = e.collider;
        const Vector3 s = glm::abs(e.key.scale);
        switch (e.key.kind) {
        case KindBox: {
            const Vector3 half =
                glm::max(glm::abs(Vector3(e.key.p[0], e.key.p[1], e.key.p[2])) * s * 0.5f, Vector3(1e-4f));
            e.shape = std::make_unique<btBoxShape>(ToBt(half));
            break;
        }
        case KindSphere: {
            const float r = std::max(std::abs(e.key.p[0]) * std::max({s.x, s.y, s.z}), 1e-4f);
            e.shape = std::make_unique<btSphereShape>(r);
            break;
        }
        case KindCapsule: {
            const int dir = std::clamp(static_cast<int>(e.key.p[2]), 0, 2);
            const float axisScale = s[dir];
            const float radialScale = std::max(s[(dir + 1) % 3], s[(dir + 2) % 3]);
            const float r = std::max(std::abs(e.key.p[0]) * radialScale, 1e-4f);
            const float cyl = std::max(std::abs(e.key.p[1]) * axisScale - 2 * r, 0.0f);
            if (dir == 0)
                e.shape = std::make_unique<btCapsuleShapeX>(r, cyl);
            else if (dir == 2)
                e.shape = std::make_unique<btCapsuleShapeZ>(r, cyl);
            else
                e.shape = std::make_unique<btCapsuleShape>(r, cyl);
            break;
        }
        case KindMesh: {
            auto* mc = c->As<MeshCollider>();
            Mesh* m = mc ? mc->SharedMesh() : nullptr;
            if (!m || m->positions.size() < 4) {
                if (!e.warned)
                    Log::Warning(
                        "{0}: the mesh collider has no mesh with a volume; it takes part in no contact",
                        c->GetGameObject()->GetName());
                e.warned = true;
                return false;
            }
            const Vector3 signedScale = e.key.scale;
            const bool convex = e.key.p[0] != 0 || e.key.dynamic || e.body != nullptr;
            if (convex) {
                auto hull = std::make_unique<btConvexHullShape>();
                for (const btVector3& p : *HullPoints(m))
                    hull->addPoint(p * ToBt(signedScale), false);
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                hull->recalcLocalAabb();
                e.shape = std::move(hull);
            } else {
                if (m->indices.size() < 3) {
                    if (!e.warned)
                        Log::Warning("{0}: the mesh collider's mesh has no triangles",
                                     c->GetGameObject()->GetName());
                    e.warned = true;
                    return false;
                }
                e.triangles = std::make_unique<btTriangleMesh>();
                const size_t n = m->indices.size() / 3 * 3;
                for (size_t i = 0; i < n; i += 3) {
                    const auto v = [&](size_t k) {
                        const uint32_t idx = m->indices[i + k];
                        const Vector3 p = idx < m->positions.size() ? m->positions[idx] : Vector3(0);
                        return ToBt(p * signedScale);
                    };
                    e.triangles->addTriangle(v(0), v(1), v(2), false);
                }
                e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
            }
            break;
        }
        default:
            return false;
        }
        return true;
    }

    btTransform ColliderPose(const ColliderEntry& e) const {
        const Transform* t = e.collider->GetTransform();
        btTransform pose = PoseOf(t);
        return pose * btTransform(btQuaternion::getIdentity(), ToBt(e.center));
    }

    // ---- world membership
    void RemoveOwnObject(ColliderEntry& e) {
        if (e.object && e.inWorld)
            world.removeCollisionObject(e.object.get());
        e.inWorld = false;
        e.object.reset();
    }

    void DetachFromBody(ColliderEntry& e) {
        if (!e.body)
            return;
        auto& ch = e.body->children;
        ch.erase(std::remove(ch.begin(), ch.end(), &e), ch.end());
        e.body->shapeDirty = true;
    }

    void Unplace(ColliderEntry& e) {
        RemoveOwnObject(e);
        DetachFromBody(e);
        e.body = nullptr;
    }

    void PlaceOwnObject(ColliderEntry& e) {
        e.object = std::make_unique<btCollisionObject>();
        e.object->setCollisionShape(e.shape.get());
        int flags = e.object->getCollisionFlags();
        if (e.trigger)
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        flags |= e.body ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
        e.object->setCollisionFlags(flags);
        e.object->setActivationState(DISABLE_DEACTIVATION);
        e.tag = Tag{};
        e.tag.body = e.body;
        e.tag.collider = &e;
        e.tag.layer = e.collider->GetGameObject()->GetLayer();
        e.tag.isStatic = e.body == nullptr;
        e.object->setUserPointer(&e.tag);
        e.object->setWorldTransform(ColliderPose(e));
        e.poseVersion = e.collider->GetTransform()->PoseVersion();
        world.addCollisionObject(e.object.get());
        e.inWorld = true;
    }

    void Readd(btCollisionObject* o) {
        if (auto* rb = btRigidBody::upcast(o)) {
            world.removeRigidBody(rb);
            world.addRigidBody(rb);
        } else {
            world.removeCollisionObject(o);
            world.addCollisionObject(o);
        }
    }

    // ---- joints
    void DropJointsOf(BodyEntry* b) {
        for (auto& j : joints)
            if (j->a == b || j->b == b)
                DropJoint(*j);
    }

    void DropJoint(JointEntry& j) {
        if (j.constraint)
            world.removeConstraint(j.constraint.get());
        j.constraint.reset();
        j.a = j.b = nullptr;
        j.built = false;
        if (j.joint)
            j.joint->entry = nullptr;
    }

    // A frame whose first axis is `axis` and whose second is as near `second` as it can be.
    static btMatrix3x3 Basis(Vector3 axis, Vector3 second) {
        if (glm::length(axis) < 1e-6f)
            axis = Vector3(1, 0, 0);
        axis = glm::normalize(axis);
        second = second - axis * glm::dot(second, axis);
        if (glm::length(second) < 1e-6f) {
            second = std::abs(axis.y) < 0.9f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
            second = glm::normalize(second - axis * glm::dot(second, axis));
        } else {
            second = glm::normalize(second);
        }
        const Vector3 third = glm::cross(axis, second);
        // Columns are the frame's axes.
        return btMatrix3x3(axis.x, second.x, third.x, axis.y, second.y, third.y, axis.z, second.z, third.z);
    }

    void BuildJoint(JointEntry& j) {
        Joint* jc = j.joint;
        GameObject* go = jc->GetGameObject();
        auto* own = go->GetComponent<Rigidbody>();
        BodyEntry* a = own ? own->entry : nullptr;
        Rigidbody* other = jc->ConnectedBody.Get();
        BodyEntry* b = other ? other->entry : nullptr;
        const bool wantsOther = jc->ConnectedBody.GetObject() != nullptr;
        if (!a || !a->body || (wantsOther && (!b || !b->body)) || a == b) {
            if (j.built && (j.a != a || j.b != b))
                DropJoint(j);
            return;
        }
        if (j.built && j.a == a && j.b == b)
            return;
        if (j.built)
            DropJoint(j);

        const Transform* t = go->GetTransform();
        const Vector3 anchorWorld = t->TransformPoint(jc->Anchor);
        Vector3 otherWorld = anchorWorld;
        if (!jc->AutoConfigureConnectedAnchor)
            otherWorld =
                other ? other->GetTransform()->TransformPoint(jc->ConnectedAnchor) : jc->ConnectedAnchor;
        const btTransform poseA = a->body->getWorldTransform();
        const btTransform poseB = b ? b->body->getWorldTransform() : btTransform::getIdentity();
        j.localA = poseA.inverse() * ToBt(anchorWorld);
        j.localB = poseB.inverse() * ToBt(otherWorld);
        j.a = a;
        j.b = b;
        j.built = true;
        jc->entry = &j;

        if (jc->As<SpringJoint>())
            return; // a force applied each step, no constraint

        const Vector3 axisWorld = t->TransformDirection(jc->Axis);
        Vector3 secondWorld = t->TransformDirection(Vector3(0, 1, 0));
        if (auto* cj = jc->As<CharacterJoint>())
            secondWorld = t->TransformDirection(cj->SwingAxis);
        btRigidBody& bodyB = b ? *b->body : btTypedConstraint::getFixedBody();

        if (auto* hj = jc->As<HingeJoint>()) {
            // The hinge turns about its frames' third axis.
            const btMatrix3x3 basis = Basis(axisWorld, secondWorld);
            const btMatrix3x3 cols(basis[0][1], basis[0][2], basis[0][0], basis[1][1], basis[1][2],
                                   basis[1][0], basis[2][1], basis[2][2], basis[2][0]);
            btTransform frameA(poseA.getBasis().transpose() * cols, j.localA);
            btTransform frameB(poseB.getBasis().transpose() * cols, j.localB);
            auto h = std::make_unique<btHingeConstraint>(*a->body, bodyB, frameA, frameB);
            if (hj->UseLimits)
                h->setLimit(glm::radians(hj->Min), glm::radians(hj->Max));
            j.constraint = std::move(h);
        } else if (auto* cj = jc->As<CharacterJoint>()) {
            // The cone twists about its frames' first axis; an uneven twist range is
            // centred by turning the connected frame.
            const btMatrix3x3 basis = Basis(axisWorld, secondWorld);
            const float low = glm::radians(cj->LowTwistLimit), high = glm::radians(cj->HighTwistLimit);
            const float mid = (low + high) * 0.5f;
            const float span = std::max(std::abs(high - low) * 0.5f, 0.0f);
            btTransform frameA(poseA.getBasis().transpose() * basis, j.localA);
            btMatrix3x3 turned = basis * btMatrix3x3(btQuaternion(btVector3(1, 0, 0), -mid));
            btTransform frameB(poseB.getBasis().transpose() * turned, j.localB);
            auto c = std::make_unique<btConeTwistConstraint>(*a->body, bodyB, frameA, frameB);
            c->setLimit(glm::radians(std::max(cj->Swing2Limit, 0.0f)),
                        glm::radians(std::max(cj->Swing1Limit, 0.0f)), span);
            j.constraint = std::move(c);
        } else {
            // A plain joint holds the two anchors together.
            j.constraint = std::make_unique<btPoint2PointConstraint>(*a->body, bodyB, j.localA, j.localB);
        }
        world.addConstraint(j.constraint.get(), true);
    }

    void ApplySpring(JointEntry& j, float dt) {
        auto* sj = j.joint->As<SpringJoint>();
        if (!sj || !j.built || !j.a || !j.a->body)
            return;
        btRigidBody* A = j.a->body.get();
        btRigidBody* B = j.b ? j.b->body.get() : nullptr;
        const btVector3 pA = A->getWorldTransform() * j.localA;
        const btVector3 pB = B ? B->getWorldTransform() * j.localB : j.localB;
        btVector3 d = pB - pA;
        const btScalar dist = d.length();
        if (dist < btScalar(1e-6))
            return;
        const btVector3 n = d / dist;
        btScalar stretch = 0;
        const float maxD = std::max(sj->MaxDistance, sj->MinDistance);
        if (dist > maxD)
            stretch = dist - maxD;
        else if (dist < sj->MinDistance)
            stretch = dist - sj->MinDistance;
        if (stretch == 0)
            return;
        const btVector3 rA = pA - A->getCenterOfMassPosition();
        btVector3 vA = A->getVelocityInLocalPoint(rA);
        btVector3 vB(0, 0, 0), rB(0, 0, 0);
        if (B) {
            rB = pB - B->getCenterOfMassPosition();
            vB = B->getVelocityInLocalPoint(rB);
        }
        const btScalar relVel = (vB - vA).dot(n);
        const btVector3 force = n * (sj->Spring * stretch + sj->Damper * relVel);
        (void)dt;
        if (!A->isStaticOrKinematicObject())
            A->applyForce(force, rA);
        if (B && !B->isStaticOrKinematicObject())
            B->applyForce(-force, rB);
    }

    // ---- bodies
    void CreateBody(BodyEntry& b) {
        Transform* t = b.rb->GetTransform();
        b.motion = std::make_unique<btDefaultMotionState>(PoseOf(t));
        b.compound = std::make_unique<btCompoundShape>(true, 4);
        b.placeholder = std::make_unique<btSphereShape>(btScalar(0.05));
        btRigidBody::btRigidBodyConstructionInfo info(1, b.motion.get(), b.placeholder.get(),
                                                      btVector3(1, 1, 1));
        info.m_friction = 0.6f;
        info.m_restitution = 0;
        b.body = std::make_unique<btRigidBody>(info);
        b.body->setFlags(b.body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
        b.body->setActivationState(DISABLE_DEACTIVATION);
        b.tag.body = &b;
        b.body->setUserPointer(&b.tag);
        b.poseVersion = t->PoseVersion();
        b.shapeDirty = true;
        Rigidbody::Pending& p = b.rb->pending;
        if (p.setVelocity)
            b.body->setLinearVelocity(ToBt(p.velocity));
        if (p.setAngularVelocity)
            b.body->setAngularVelocity(ToBt(p.angularVelocity));
        p.setVelocity = p.setAngularVelocity = false;
    }

    void RebuildBody(BodyEntry& b, const Vector3& gravity) {
        Rigidbody* rb = b.rb;
        btRigidBody* body = b.body.get();
        if (b.inWorld)
            world.removeRigidBody(body);
        b.inWorld = false;

        const btTransform pose = body->getWorldTransform();
        while (b.compound->getNumChildShapes() > 0)
            b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
        const btTransform inv = pose.inverse();
        for (ColliderEntry* c : b.children) {
            c->local = inv * ColliderPose(*c);
            b.compound->addChildShape(c->local, c->shape.get());
        }
        b.tag.noShapes = b.children.empty();
        b.tag.layer = rb->GetGameObject()->GetLayer();
        b.tag.isStatic = false;
        if (b.children.empty())
            body->setCollisionShape(b.placeholder.get());
        else
            body->setCollisionShape(b.compound.get());

        b.mass = rb->Mass;
        b.kinematic = rb->IsKinematic;
        b.useGravity = rb->UseGravity;
        b.gravity = gravity;
        const float mass = std::max(rb->Mass, 1e-4f);
        btVector3 inertia(1, 1, 1);
        if (b.children.size() == 1 && b.children[0]->local.getOrigin().fuzzyZero() &&
            b.children[0]->local.getRotation().getAngle() < 1e-4f)
            b.children[0]->shape->calculateLocalInertia(mass, inertia);
        else if (!b.children.empty())
            b.compound->calculateLocalInertia(mass, inertia);
        b.inertia = inertia;

        int flags = body->getCollisionFlags() &
                    ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
        if (rb->IsKinematic) {
            body->setMassProps(0, btVector3(0, 0, 0));
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            body->setLinearVelocity(btVector3(0, 0, 0));
            body->setAngularVelocity(btVector3(0, 0, 0));
        } else {
            body->setMassProps(mass, inertia);
        }
        body->setCollisionFlags(flags);
        body->setGravity(rb->UseGravity && !rb->IsKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
        body->updateInertiaTensor();
        body->setActivationState(DISABLE_DEACTIVATION);
        world.addRigidBody(body);
        b.inWorld = true;
        b.shapeDirty = false;
    }

    void PushBody(BodyEntry& b) {
        Transform* t = b.rb->GetTransform();
        if (t->PoseVersion() == b.poseVersion)
            return;
        const btTransform pose = PoseOf(t);
        btRigidBody* body = b.body.get();
        // A kinematic body keeps its previous pose as the interpolation pose, from
        // which the step derives the velocity that pushes what it touches.
        b.motion->setWorldTransform(pose);
        body->setWorldTransform(pose);
        if (!b.kinematic)
            body->setInterpolationWorldTransform(pose);
        body->updateInertiaTensor();
        body->activate(true);
        b.poseVersion = t->PoseVersion();
    }

    void ApplyPending(BodyEntry& b, float dt) {
        Rigidbody::Pending& p = b.rb->pending;
        btRigidBody* body = b.body.get();
        if (b.kinematic) {
            p = Rigidbody::Pending{};
            return;
        }
        const float invMass = 1.0f / std::max(b.mass, 1e-4f);
        Vector3 v = p.setVelocity ? p.velocity : FromBt(body->getLinearVelocity());
        Vector3 w = p.setAngularVelocity ? p.angularVelocity : FromBt(body->getAngularVelocity());
        v += (p.force * invMass + p.acceleration) * dt + p.impulse * invMass + p.velocityChange;
        const btMatrix3x3& invI = body->getInvInertiaTensorWorld();
        const btVector3 angular = invI * ToBt(p.torque * dt + p.angularImpulse);
        w += FromBt(angular) + p.angularAcceleration * dt + p.angularVelocityChange;
        body->setLinearVelocity(ToBt(v));
        body->setAngularVelocity(ToBt(w));
        p = Rigidbody::Pending{};
    }
};

// ---------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {
    for (uint32_t& row : matrix)
        row = 0xffffffffu;
    impl->filter.owner = this;
    impl->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&impl->filter);
    impl->world.setGravity(btVector3(0, 0, 0)); // each body carries its own
}

PhysicsWorld::~PhysicsWorld() {
    for (auto& b : impl->bodies)
        if (b->rb)
            b->rb->entry = nullptr;
    for (auto& c : impl->colliders)
        if (c->collider)
            c->collider->entry = nullptr;
    for (auto& j : impl->joints)
        if (j->joint)
            j->joint->entry = nullptr;
}

PhysicsWorld& PhysicsWorld::Get() {
    return World::Get().GetOrAddSystem<PhysicsWorld>();
}

PhysicsWorld* PhysicsWorld::Find() {
    World* w = World::Current();
    return w ? w->FindSystem<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::SetGravity(const Vector3& g) {
    gravity = g;
}

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
        return;
    const uint32_t ba = 1u << b, bb = 1u << a;
    const bool was = LayersCollide(a, b);
    if (ignore) {
        matrix[a] &= ~ba;
        matrix[b] &= ~bb;
    } else {
        matrix[a] |= ba;
        matrix[b] |= bb;
    }
    if (was != LayersCollide(a, b))
        impl->refreshAll = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    if (a < 0 || a >= 32 || b < 0 || b >= 32)
        return true;
    return (matrix[a] >> b) & 1u;
}

size_t PhysicsWorld::BodyCount() const {
    return impl->bodies.size();
}
size_t PhysicsWorld::ColliderCount() const {
    return impl->colliders.size();
}
size_t PhysicsWorld::JointCount() const {
    size_t n = 0;
    for (auto& j : impl->joints)
        n += j->built ? 1 : 0;
    return n;
}
size_t PhysicsWorld::OverlapCount() const {
    return impl->overlaps.size();
}

size_t PhysicsWorld::ContactPairCount() const {
    size_t n = 0;
    for (int m = 0; m < impl->dispatcher.getNumManifolds(); ++m)
        n += impl->dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0 ? 1 : 0;
    return n;
}

// ---- registration

void PhysicsWorld::Add(Rigidbody* rb) {
    if (rb->entry)
        return;
    auto e = std::make_unique<BodyEntry>();
    e->rb = rb;
    e->id = rb->GetInstanceID();
    rb->entry = e.get();
    impl->bodies.push_back(std::move(e));
}

void PhysicsWorld::Remove(Rigidbody* rb) {
    BodyEntry* e = rb->entry;
    if (!e)
        return;
    impl->DropJointsOf(e);
    for (auto& c : impl->colliders)
        if (c->body == e)
            impl->Unplace(*c), c->built = false;
    if (e->body && e->inWorld)
        impl->world.removeRigidBody(e->body.get());
    rb->entry = nullptr;
    auto& v = impl->bodies;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == e; }), v.end());
}

void PhysicsWorld::Add(Collider* c) {
    if (c->entry)
        return;
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->id = c->GetInstanceID();
    c->entry = e.get();
    impl->colliderById[e->id] = e.get();
    impl->colliders.push_back(std::move(e));
}

void PhysicsWorld::Remove(Collider* c) {
    ColliderEntry* e = c->entry;
    if (!e)
        return;
    impl->Unplace(*e);
    for (auto it = impl->overlaps.begin(); it != impl->overlaps.end();)
        it = (it->first == e->id || it->second == e->id) ? impl->overlaps.erase(it) : std::next(it);
    impl->colliderById.erase(e->id);
    c->entry = nullptr;
    auto& v = impl->colliders;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == e; }), v.end());
}

void PhysicsWorld::Add(Joint* j) {
    for (auto& e : impl->joints)
        if (e->joint == j)
            return;
    auto e = std::make_unique<JointEntry>();
    e->joint = j;
    impl->joints.push_back(std::move(e));
}

void PhysicsWorld::Remove(Joint* j) {
    auto& v = impl->joints;
    for (auto it = v.begin(); it != v.end(); ++it)
        if ((*it)->joint == j) {
            impl->DropJoint(**it);
            j->entry = nullptr;
            v.erase(it);
            return;
        }
}

void PhysicsWorld::OnObjectDestroyed(Object* o) {
    // Components unregister when they are disabled; this catches any that were not.
    if (auto* rb = dynamic_cast<Rigidbody*>(o))
        Remove(rb);
    else if (auto* c = dynamic_cast<Collider*>(o))
        Remove(c);
    else if (auto* j = dynamic_cast<Joint*>(o))
        Remove(j);
}

// ---- the step

void PhysicsWorld::OnFixedStep(float dt) {
    Impl& I = *impl;
    ++steps;

    // 1. Bodies exist before colliders look for them.
    for (auto& b : I.bodies)
        if (!b->body)
            I.CreateBody(*b);

    // 2. Colliders: which body they belong to, and their shapes.
    for (auto& ep : I.colliders) {
        ColliderEntry& e = *ep;
        Collider* c = e.collider;
        BodyEntry* body = I.BodyOf(c->GetGameObject());
        Vector3 center;
        const ShapeKey key = I.KeyOf(c, body != nullptr, center);
        const bool trigger = c->IsTrigger;
        if (!e.built || body != e.body || trigger != e.trigger || !(key == e.key) || center != e.center) {
            I.Unplace(e);
            e.key = key;
            e.center = center;
            e.trigger = trigger;
            e.body = body;
            e.built = true;
            if (!I.BuildShape(e)) {
                e.body = nullptr;
                continue;
            }
            if (body && !trigger) {
                body->children.push_back(&e);
                body->shapeDirty = true;
            } else {
                I.PlaceOwnObject(e);
            }
        }
        if (e.object && e.inWorld && e.tag.layer != c->GetGameObject()->GetLayer()) {
            e.tag.layer = c->GetGameObject()->GetLayer();
            I.Readd(e.object.get());
        }
    }

    // 3. Bodies: settings, shapes, layers.
    for (auto& bp : I.bodies) {
        BodyEntry& b = *bp;
        Rigidbody* rb = b.rb;
        if (b.mass != rb->Mass || b.kinematic != rb->IsKinematic || b.useGravity != rb->UseGravity ||
            b.gravity != gravity)
            b.shapeDirty = true;
        // Colliders on child objects follow those objects' poses within the body.
        if (!b.shapeDirty) {
            const btTransform inv = b.body->getWorldTransform().inverse();
            for (size_t i = 0; i < b.children.size(); ++i) {
                ColliderEntry* c = b.children[i];
                if (c->collider->GetGameObject() == rb->GetGameObject())
                    continue;
                const btTransform local = inv * I.ColliderPose(*c);
                if (!(local.getOrigin() - c->local.getOrigin()).fuzzyZero() ||
                    local.getRotation().angleShortestPath(c->local.getRotation()) > 1e-4f) {
                    c->local = local;
                    b.compound->updateChildTransform(static_cast<int>(i), local, true);
                }
            }
        }
        if (b.shapeDirty)
            I.PushBody(b), I.RebuildBody(b, gravity);
        if (b.inWorld && b.tag.layer != rb->GetGameObject()->GetLayer()) {
            b.tag.layer = rb->GetGameObject()->GetLayer();
            I.Readd(b.body.get());
        }
        if (b.drag != rb->Drag || b.angularDrag != rb->AngularDrag || b.dampingDt != dt) {
            b.drag = rb->Drag;
            b.angularDrag = rb->AngularDrag;
            b.dampingDt = dt;
            b.body->setDamping(DampingFor(rb->Drag, dt), DampingFor(rb->AngularDrag, dt));
        }
    }
    if (I.refreshAll) {
        I.refreshAll = false;
        for (auto& b : I.bodies)
            if (b->inWorld)
                I.Readd(b->body.get());
        for (auto& c : I.colliders)
            if (c->object && c->inWorld)
                I.Readd(c->object.get());
    }

    // 4. Poses moved by scripts.
    for (auto& b : I.bodies)
        I.PushBody(*b);
    for (auto& c : I.colliders)
        if (c->object && c->inWorld) {
            const Transform* t = c->collider->GetTransform();
            if (t->PoseVersion() != c->poseVersion) {
                c->object->setWorldTransform(I.ColliderPose(*c));
                c->poseVersion = t->PoseVersion();
            }
        }

    // 5. Joints, springs and queued forces.
    for (auto& j : I.joints)
        I.BuildJoint(*j);
    for (auto& b : I.bodies)
        I.ApplyPending(*b, dt);

    // 6. The step. Queued forces became velocities above; springs are forces of
    // the solver, which it forgets after each pass, so each pass applies them anew.
    const float passDt = dt / static_cast<float>(substeps);
    for (int pass = 0; pass < substeps; ++pass) {
        for (auto& j : I.joints)
            I.ApplySpring(*j, passDt);
        I.world.stepSimulation(passDt, 0, passDt);
    }

    // 7. Poses back to the transforms, parents before children.
    std::vector<std::pair<int, BodyEntry*>> moving;
    moving.reserve(I.bodies.size());
    for (auto& b : I.bodies) {
        if (b->kinematic)
            continue;
        const btScalar maxW = std::max(b->rb->MaxAngularVelocity, 0.0f);
        const btVector3 w = b->body->getAngularVelocity();
        if (w.length2() > maxW * maxW)
            b->body->setAngularVelocity(w.normalized() * maxW);
        moving.emplace_back(Depth(b->rb->GetTransform()), b.get());
    }
    std::stable_sort(moving.begin(), moving.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (auto& [depth, b] : moving) {
        (void)depth;
        const btTransform& pose = b->body->getWorldTransform();
        b->rb->GetTransform()->SetPositionAndRotation(FromBt(pose.getOrigin()),
                                                      glm::normalize(FromBt(pose.getRotation())));
    }
    for (auto& [depth, b] : moving) {
        (void)depth;
        b->poseVersion = b->rb->GetTransform()->PoseVersion();
    }
    // Triggers riding on bodies go where their bodies went.
    for (auto& c : I.colliders)
        if (c->object && c->inWorld && c->body) {
            const Transform* t = c->collider->GetTransform();
            if (t->PoseVersion() != c->poseVersion) {
                c->object->setWorldTransform(I.ColliderPose(*c));
                c->poseVersion = t->PoseVersion();
            }
        }

    // 8. Trigger contacts: overlaps that were not there after the last step.
    std::set<std::pair<int64_t, int64_t>> now;
    const int manifolds = I.dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = I.dispatcher.getManifoldByIndexInternal(m);
        const Tag* ta = TagOf(man->getBody0());
        const Tag* tb = TagOf(man->getBody1());
        if (!ta || !tb)
            continue;
        const bool aTrig = ta->collider && ta->collider->trigger;
        const bool bTrig = tb->collider && tb->collider->trigger;
        if (!aTrig && !bTrig)
            continue;
        auto resolve = [](const Tag* t, int index) -> ColliderEntry* {
            if (t->collider)
                return t->collider;
            if (!t->body || t->body->children.empty())
                return nullptr;
            const auto& ch = t->body->children;
            return (index >= 0 && static_cast<size_t>(index) < ch.size()) ? ch[static_cast<size_t>(index)]
                                                                          : ch[0];
        };
        for (int p = 0; p < man->getNumContacts(); ++p) {
            const btManifoldPoint& pt = man->getContactPoint(p);
            if (pt.getDistance() > btScalar(1e-4))
                continue;
            ColliderEntry* ca = resolve(ta, pt.m_index0);
            ColliderEntry* cb = resolve(tb, pt.m_index1);
            if (!ca || !cb || ca == cb)
                continue;
            now.insert(std::minmax(ca->id, cb->id));
        }
    }
    std::vector<std::pair<int64_t, int64_t>> entered;
    for (const auto& pr : now)
        if (!I.overlaps.count(pr))
            entered.push_back(pr);
    I.overlaps = std::move(now);

    // Handlers may destroy or add anything; every delivery looks its colliders up again.
    World& w = World::Get();
    auto deliver = [&](int64_t toId, int64_t otherId) {
        auto to = I.colliderById.find(toId);
        auto other = I.colliderById.find(otherId);
        if (to == I.colliderById.end() || other == I.colliderById.end())
            return;
        Collider* target = to->second->collider;
        Collider* source = other->second->collider;
        GameObject* go = target->GetGameObject();
        w.SendTriggerEnter(go, *source);
        // The body's object hears about contacts of its parts too.
        to = I.colliderById.find(toId);
        other = I.colliderById.find(otherId);
        if (to == I.colliderById.end() || other == I.colliderById.end())
            return;
        BodyEntry* body = to->second->body;
        if (body && body->rb->GetGameObject() != go)
            w.SendTriggerEnter(body->rb->GetGameObject(), *other->second->collider);
    };
    for (const auto& [a, b] : entered) {
        deliver(a, b);
        deliver(b, a);
    }
}

} // namespace Engine
