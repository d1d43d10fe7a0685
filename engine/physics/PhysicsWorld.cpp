/*
 * Keeps one entry per Rigidbody, Collider and Joint and drives a Bullet world from them at each
 * fixed step. Components register through Add, Park and Remove, which change only the bookkeeping
 * and take objects out; bodies, shapes and joints are built during the step. A step compares each
 * entry with its component, pushes the differences to Bullet, simulates, and writes poses back.
 * Version counters for the hierarchy, the set of bodies and the transforms' poses let unchanged
 * entries skip work, so code that changes the set of bodies must raise bodiesVersion.
 */
#include "engine/physics/PhysicsWorld.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Joint.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/detail/PhysicsWorldImpl.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Engine {

using namespace PhysicsDetail;

namespace {

// Counts the ancestors, so a root has depth 0; PullPoses sorts by this.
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
    // With drag 1 and dt 0.02, f is 1/1.02 and f^50 is about 0.372, so d is about 0.628; Bullet's
    // (1 - d)^0.02 then gives 1/1.02 again.
    const double f = 1.0 / (1.0 + static_cast<double>(dt) * drag);
    return static_cast<float>(std::clamp(1.0 - std::pow(f, 1.0 / dt), 0.0, 1.0));
}

} // namespace

// Bullet asks this when two bounding boxes begin to overlap and keeps the pair afterwards. A
// change of layer or matrix therefore reaches existing pairs only once the object is added again,
// which is what the Readd calls are for.
bool LayerFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
    const Tag* a = TagOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
    const Tag* b = TagOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
    if (!a || !b)
        return true;
    if (a->noShapes || b->noShapes)
        return false;
    if (a->isStatic && b->isStatic)
        return false;
    // A trigger riding on a body has its own collision object; without this test it would overlap
    // the body that carries it.
    if (a->body && a->body == b->body)
        return false;
    return owner->LayersCollide(a->layer, b->layer);
}

// Bullet's world holds plain pointers to objects the entries own, so they are taken out before the
// entries free them. Constraints go first because they refer to the bodies.
PhysicsWorld::Impl::~Impl() {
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

// Finds the nearest body at or above the object. A body that is parked or not registered is passed
// over, so its colliders go to a body further up, or become static when there is none.
BodyEntry* PhysicsWorld::Impl::BodyOf(const GameObject* go) const {
    for (const GameObject* g = go; g;) {
        if (auto* rb = g->GetComponent<Rigidbody>())
            if (rb->entry && !rb->entry->parked)
                return rb->entry;
        Transform* p = g->GetTransform()->GetParent();
        g = p ? p->GetGameObject() : nullptr;
    }
    return nullptr;
}

PhysicsWorld::PhysicsWorld() : impl(std::make_unique<Impl>()) {
    // All bits set: every layer collides with every other until a pair is ignored.
    for (uint32_t& row : matrix)
        row = 0xffffffffu;
    impl->filter.owner = this;
    impl->broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&impl->filter);
    impl->world.setGravity(btVector3(0, 0, 0)); // each body carries its own
}

// Components may outlive the world, and their destructors look at entry. Clearing the pointers
// here, while impl still exists, keeps them from reaching freed entries.
PhysicsWorld::~PhysicsWorld() {
    for (auto* list : {&impl->bodies, &impl->parkedBodies})
        for (auto& b : *list)
            if (b->rb)
                b->rb->entry = nullptr;
    for (auto* list : {&impl->colliders, &impl->parkedColliders})
        for (auto& c : *list)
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
    // The matrix is kept symmetric, so LayersCollide may read either row. Ignoring layers 3 and 5
    // clears bit 5 of row 3 and bit 3 of row 5.
    const uint32_t ba = 1u << b, bb = 1u << a;
    const bool was = LayersCollide(a, b);
    if (ignore) {
        matrix[a] &= ~ba;
        matrix[b] &= ~bb;
    } else {
        matrix[a] |= ba;
        matrix[b] |= bb;
    }
    // Only a real change asks for the costly refiltering, which waits for the next step; setting
    // the same pair again costs nothing.
    if (was != LayersCollide(a, b))
        impl->refreshAll = true;
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    // Layers outside 0 to 31 have no row in the matrix and collide with everything.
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
size_t PhysicsWorld::ParkedBodyCount() const {
    return impl->parkedBodies.size();
}
size_t PhysicsWorld::ParkedColliderCount() const {
    return impl->parkedColliders.size();
}
size_t PhysicsWorld::JointCount() const {
    // A registered joint counts only once its constraint has been built.
    size_t n = 0;
    for (auto& j : impl->joints)
        n += j->built ? 1 : 0;
    return n;
}
size_t PhysicsWorld::OverlapCount() const {
    return impl->triggers.Count();
}

size_t PhysicsWorld::ContactPairCount() const {
    size_t n = 0;
    // Bullet can keep a manifold while two boxes overlap without touching, so those with no
    // contact points are left out.
    for (int m = 0; m < impl->dispatcher.getNumManifolds(); ++m)
        n += impl->dispatcher.getManifoldByIndexInternal(m)->getNumContacts() > 0 ? 1 : 0;
    return n;
}

// ---- registration

namespace {

// Moves the entry of `e` from one list to the end of the other.
template <class E>
void MoveEntry(std::vector<std::unique_ptr<E>>& from, std::vector<std::unique_ptr<E>>& to, const E* e) {
    for (auto it = from.begin(); it != from.end(); ++it)
        if (it->get() == e) {
            // The entry itself stays at its address and only its owner moves, so pointers held by
            // components, children and lookup tables remain valid. The erase then removes the
            // emptied slot.
            to.push_back(std::move(*it));
            from.erase(it);
            return;
        }
}

template <class E> void EraseEntry(std::vector<std::unique_ptr<E>>& v, const E* e) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& p) { return p.get() == e; }), v.end());
}

} // namespace

// Adding twice does nothing, and a parked entry is taken back with the objects it kept. A new
// entry has no Bullet body until CreateNewBodies runs in the next step.
void PhysicsWorld::Add(Rigidbody* rb) {
    if (BodyEntry* e = rb->entry) {
        if (e->parked) {
            e->parked = false;
            MoveEntry(impl->parkedBodies, impl->bodies, e);
            // Colliders cache the body they found; the new version makes them search again at the
            // next step.
            ++impl->bodiesVersion;
        }
        return;
    }
    auto e = std::make_unique<BodyEntry>();
    e->rb = rb;
    e->id = rb->GetInstanceID();
    rb->entry = e.get();
    impl->bodies.push_back(std::move(e));
    ++impl->bodiesVersion;
}

void PhysicsWorld::Park(Rigidbody* rb) {
    // Joints cache their object's body component: they look again.
    ++impl->bodiesVersion;
    BodyEntry* e = rb->entry;
    if (!e || e->parked)
        return;
    impl->ParkBody(*e);
    // Forces and velocities queued before the body was switched off do not act when it comes back.
    rb->pending = Rigidbody::Pending{};
    MoveEntry(impl->bodies, impl->parkedBodies, e);
}

void PhysicsWorld::Remove(Rigidbody* rb) {
    // Joints cache their object's body component: a component going away,
    // registered or not, makes them look again.
    ++impl->bodiesVersion;
    BodyEntry* e = rb->entry;
    if (!e)
        return;
    rb->entry = nullptr;
    if (e->parked) {
        EraseEntry(impl->parkedBodies, e);
        return;
    }
    // Joints and colliders that point to this entry let go before it is freed at the end. The
    // colliders are marked as not built, so the next step finds them another body or makes them
    // static.
    impl->DropJointsOf(e);
    for (auto& c : impl->colliders)
        if (c->body == e)
            impl->Unplace(*c), c->built = false;
    if (e->body && e->inWorld)
        impl->world.removeRigidBody(e->body.get());
    EraseEntry(impl->bodies, e);
}

void PhysicsWorld::Add(Collider* c) {
    if (ColliderEntry* e = c->entry) {
        if (e->parked) {
            e->parked = false;
            MoveEntry(impl->parkedColliders, impl->colliders, e);
        }
        return;
    }
    auto e = std::make_unique<ColliderEntry>();
    e->collider = c;
    e->id = c->GetInstanceID();
    c->entry = e.get();
    impl->colliderById[e->id] = e.get();
    impl->colliders.push_back(std::move(e));
}

void PhysicsWorld::Park(Collider* c) {
    ColliderEntry* e = c->entry;
    if (!e || e->parked)
        return;
    impl->ParkCollider(*e);
    MoveEntry(impl->colliders, impl->parkedColliders, e);
}

void PhysicsWorld::Remove(Collider* c) {
    ColliderEntry* e = c->entry;
    if (!e)
        return;
    impl->Unplace(*e);
    // The overlap records and the id table are cleared before the entry is freed, because trigger
    // delivery looks colliders up by id.
    impl->triggers.Forget(e->id);
    impl->colliderById.erase(e->id);
    c->entry = nullptr;
    EraseEntry(e->parked ? impl->parkedColliders : impl->colliders, e);
}

void PhysicsWorld::Add(Joint* j) {
    // A joint's entry pointer is not set here, so a repeated Add is recognised by searching the
    // list.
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
    // The order matters: colliders need the bodies, bodies need their list of children, and
    // scripted poses must be in place before joints are built and forces act. Triggers come last,
    // when the poses are final.
    Impl& I = *impl;
    ++steps;
    I.CreateNewBodies();
    I.SyncColliders();
    I.SyncBodies(gravity, dt);
    I.RefreshFilteringIfAsked();
    I.PushScriptedPoses();
    I.ApplyJointsAndForces(dt);
    I.Simulate(dt, substeps);
    I.PullPoses();
    TriggerTracker::Deliver(I.triggers.Update(I.dispatcher), I.colliderById);
}

// Bodies exist before colliders look for them.
void PhysicsWorld::Impl::CreateNewBodies() {
    for (auto& b : bodies)
        if (!b->body)
            CreateBody(*b);
}

// Which body each collider belongs to, and its shape.
void PhysicsWorld::Impl::SyncColliders() {
    for (auto& e : colliders)
        SyncCollider(*e);
}

void PhysicsWorld::Impl::SyncCollider(ColliderEntry& e) {
    Collider* c = e.collider;
    // The body depends only on the hierarchy above and on which bodies exist.
    if (e.foundHierarchy != Transform::HierarchyVersion() || e.foundBodies != bodiesVersion) {
        e.foundBody = BodyOf(c->GetGameObject());
        e.foundHierarchy = Transform::HierarchyVersion();
        e.foundBodies = bodiesVersion;
    }
    BodyEntry* body = e.foundBody;
    Vector3 center;
    const ShapeKey key = shapes.KeyOf(c, body != nullptr, center);
    const bool trigger = c->IsTrigger;
    if (!e.built || body != e.body || trigger != e.trigger || !(key == e.key) || center != e.center) {
        // Unplace runs while the entry still names its old body and placement; the fields are
        // overwritten only afterwards.
        Unplace(e);
        e.key = key;
        e.center = center;
        e.trigger = trigger;
        e.body = body;
        e.built = true;
        // The shape depends only on the key and on whether a body carries it.
        const bool keep = e.shape && e.shapeKey == key && e.shapeForBody == (body != nullptr);
        if (!keep) {
            if (!shapes.Build(e)) {
                // Without a shape the collider belongs to no body and is not listed among its
                // children.
                e.body = nullptr;
                return;
            }
            e.shapeKey = key;
            e.shapeForBody = body != nullptr;
        }
        // Solid colliders under a body become parts of its compound shape. Triggers, and colliders
        // without a body, get a collision object of their own.
        if (body && !trigger) {
            body->children.push_back(&e);
            body->shapeDirty = true;
        } else {
            PlaceOwnObject(e);
        }
    }
    if (e.object && e.inWorld && e.tag.layer != c->GetGameObject()->GetLayer()) {
        e.tag.layer = c->GetGameObject()->GetLayer();
        Readd(e.object.get());
    }
}

// Bodies: settings, shapes, layers.
void PhysicsWorld::Impl::SyncBodies(const Vector3& gravity, float dt) {
    for (auto& b : bodies)
        SyncBody(*b, gravity, dt);
}

void PhysicsWorld::Impl::SyncBody(BodyEntry& b, const Vector3& gravity, float dt) {
    Rigidbody* rb = b.rb;
    // These settings, and the world's gravity, are handed to Bullet in RebuildBody, so a change in
    // one of them takes the same path as a changed shape.
    if (b.mass != rb->Mass || b.kinematic != rb->IsKinematic || b.useGravity != rb->UseGravity ||
        b.gravity != gravity)
        b.shapeDirty = true;
    // While a rebuild is due, children may already list colliders the compound does not have yet,
    // and their indices would not match.
    if (!b.shapeDirty)
        FollowChildColliders(b);
    if (b.shapeDirty)
        PushBody(b), RebuildBody(b, gravity);
    if (b.inWorld && b.tag.layer != rb->GetGameObject()->GetLayer()) {
        b.tag.layer = rb->GetGameObject()->GetLayer();
        Readd(b.body.get());
    }
    // The damping is derived from dt as well, so a different step length recalculates it even when
    // the drag stays the same.
    if (b.drag != rb->Drag || b.angularDrag != rb->AngularDrag || b.dampingDt != dt) {
        b.drag = rb->Drag;
        b.angularDrag = rb->AngularDrag;
        b.dampingDt = dt;
        b.body->setDamping(DampingFor(rb->Drag, dt), DampingFor(rb->AngularDrag, dt));
    }
}

// Colliders on child objects can move relative to the body. Their local pose is worked out again
// and the compound updated only beyond a small tolerance, so rounding does not cause updates at
// each step. Child i of the compound must be children[i].
void PhysicsWorld::Impl::FollowChildColliders(BodyEntry& b) {
    const btTransform inv = b.body->getWorldTransform().inverse();
    for (size_t i = 0; i < b.children.size(); ++i) {
        ColliderEntry* c = b.children[i];
        if (c->collider->GetGameObject() == b.rb->GetGameObject())
            continue;
        const btTransform local = inv * ColliderPose(*c);
        if (!(local.getOrigin() - c->local.getOrigin()).fuzzyZero() ||
            local.getRotation().angleShortestPath(c->local.getRotation()) > 1e-4f) {
            c->local = local;
            b.compound->updateChildTransform(static_cast<int>(i), local, true);
        }
    }
}

// A changed layer matrix: every object is filtered again.
void PhysicsWorld::Impl::RefreshFilteringIfAsked() {
    if (!refreshAll)
        return;
    // One pass serves all the pairs changed since the last step.
    refreshAll = false;
    for (auto& b : bodies)
        if (b->inWorld)
            Readd(b->body.get());
    for (auto& c : colliders)
        if (c->object && c->inWorld)
            Readd(c->object.get());
}

void PhysicsWorld::Impl::SyncOwnObjectPose(ColliderEntry& c) {
    const Transform* t = c.collider->GetTransform();
    // The pose version tells whether the transform moved since the last copy; objects at rest cost
    // one comparison.
    if (t->PoseVersion() != c.poseVersion) {
        c.object->setWorldTransform(ColliderPose(c));
        c.poseVersion = t->PoseVersion();
    }
}

// Poses moved by scripts.
void PhysicsWorld::Impl::PushScriptedPoses() {
    for (auto& b : bodies)
        PushBody(*b);
    for (auto& c : colliders)
        if (c->object && c->inWorld)
            SyncOwnObjectPose(*c);
}

void PhysicsWorld::Impl::ApplyJointsAndForces(float dt) {
    // Joints are built first, so one that is new in this step already holds when the queued forces
    // start to act.
    for (auto& j : joints)
        BuildJoint(*j);
    for (auto& b : bodies)
        ApplyPending(*b, dt);
}

// Queued forces became velocities above; springs are forces of the solver,
// which it forgets after each pass, so each pass applies them anew.
void PhysicsWorld::Impl::Simulate(float dt, int substeps) {
    // SetSubsteps keeps substeps at 1 or more, so the division is valid. A dt of 0.02 with 4
    // substeps gives four passes of 0.005.
    const float passDt = dt / static_cast<float>(substeps);
    for (int pass = 0; pass < substeps; ++pass) {
        for (auto& j : joints)
            ApplySpring(*j, passDt);
        // With 0 as the maximum number of substeps Bullet advances by exactly passDt, without
        // saving up time or interpolating poses.
        world.stepSimulation(passDt, 0, passDt);
    }
}

// Poses back to the transforms, parents before children. The order by depth
// is kept from step to step until a parent changes or a body comes or goes.
void PhysicsWorld::Impl::PullPoses() {
    for (auto& b : bodies) {
        if (b->kinematic)
            continue;
        // A negative limit counts as 0 and stops the rotation. Clamping keeps the axis and
        // shortens only the speed.
        const btScalar maxW = std::max(b->rb->MaxAngularVelocity, 0.0f);
        const btVector3 w = b->body->getAngularVelocity();
        if (w.length2() > maxW * maxW)
            b->body->setAngularVelocity(w.normalized() * maxW);
    }
    if (byDepthHierarchy != Transform::HierarchyVersion() || byDepthBodies != bodiesVersion) {
        // A counting sort by depth: stable, linear, and into buffers kept from step to step.
        std::vector<std::pair<int, BodyEntry*>>& order = depthOrder;
        order.clear();
        int deepest = 0;
        for (auto& b : bodies) {
            order.emplace_back(Depth(b->rb->GetTransform()), b.get());
            deepest = std::max(deepest, order.back().first);
        }
        // Depths 1, 0, 2, 0 give starts of 0, 2, 3, 4 after summing: the two roots take slots 0
        // and 1, then depth 1 takes slot 2 and depth 2 slot 3. The extra element lets each count
        // sit one place after its depth.
        depthStarts.assign(static_cast<size_t>(deepest) + 2, 0);
        for (const auto& entry : order)
            ++depthStarts[static_cast<size_t>(entry.first) + 1];
        for (size_t d = 1; d < depthStarts.size(); ++d)
            depthStarts[d] += depthStarts[d - 1];
        byDepth.resize(order.size());
        for (const auto& entry : order)
            byDepth[depthStarts[static_cast<size_t>(entry.first)]++] = entry.second;
        byDepthHierarchy = Transform::HierarchyVersion();
        byDepthBodies = bodiesVersion;
    }
    // Setting a parent's pose carries its children along, so a child body written earlier would be
    // moved off its simulated place.
    for (BodyEntry* b : byDepth) {
        if (b->kinematic)
            continue;
        const btTransform& pose = b->body->getWorldTransform();
        b->rb->GetTransform()->SetPositionAndRotation(FromBt(pose.getOrigin()),
                                                      glm::normalize(FromBt(pose.getRotation())));
    }
    // Versions are read only after all poses are written, so that this write-back is not mistaken
    // for a move by a script at the next step.
    for (BodyEntry* b : byDepth)
        if (!b->kinematic)
            b->poseVersion = b->rb->GetTransform()->PoseVersion();
    // Triggers riding on bodies go where their bodies went.
    for (auto& c : colliders)
        if (c->object && c->inWorld && c->body)
            SyncOwnObjectPose(*c);
}

} // namespace Engine
