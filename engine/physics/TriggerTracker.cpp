/*
 * Turns the physics library's contact points into pairs of collider ids where at least one side is
 * a trigger, and tells game objects about pairs that have just begun. Update runs after a
 * simulation step, compares the touching pairs with those kept from the step before and returns
 * the new ones, which Deliver then announces to both sides. Forget takes a leaving collider out of
 * the kept pairs.
 */
#include "engine/physics/detail/TriggerTracker.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/world/World.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <algorithm>
#include <iterator>

namespace Engine::PhysicsDetail {

namespace {

// The collider a contact point belongs to: the object's own, or the body's
// part the point names.
ColliderEntry* ColliderAt(const Tag* t, int index) {
    if (t->collider)
        return t->collider;
    if (!t->body || t->body->children.empty())
        return nullptr;
    const auto& ch = t->body->children;
    // The index is used as a position in children; one out of range, such as -1, falls back to the
    // first part.
    return (index >= 0 && static_cast<size_t>(index) < ch.size()) ? ch[static_cast<size_t>(index)] : ch[0];
}

bool IsTrigger(const Tag* t) {
    return t->collider && t->collider->trigger;
}

} // namespace

const std::vector<TriggerTracker::Pair>& TriggerTracker::Update(btCollisionDispatcher& dispatcher) {
    now.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
        btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
        const Tag* ta = TagOf(man->getBody0());
        const Tag* tb = TagOf(man->getBody1());
        if (!ta || !tb || (!IsTrigger(ta) && !IsTrigger(tb)))
            continue;
        for (int p = 0; p < man->getNumContacts(); ++p) {
            const btManifoldPoint& pt = man->getContactPoint(p);
            // A manifold can hold points that are still apart: a gap of 0.01 is skipped, a
            // penetration of -0.02 counts.
            if (pt.getDistance() > btScalar(1e-4))
                continue;
            ColliderEntry* ca = ColliderAt(ta, pt.m_index0);
            ColliderEntry* cb = ColliderAt(tb, pt.m_index1);
            if (!ca || !cb || ca == cb)
                continue;
            // Lower id first, so contacts seen as 7-3 and 3-7 both become 3-7 and merge below.
            now.push_back(std::minmax(ca->id, cb->id));
        }
    }
    // Several contact points give the same pair; sorting lets unique drop the repeats and is what
    // set_difference requires of both inputs.
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    entered.clear();
    std::set_difference(now.begin(), now.end(), overlaps.begin(), overlaps.end(),
                        std::back_inserter(entered));
    // Must follow the difference, which still needs last step's pairs: with 1-2 before and 1-2,
    // 1-5 now, entered holds 1-5.
    overlaps.swap(now);
    return entered;
}

void TriggerTracker::Deliver(const std::vector<Pair>& entered, const ColliderIndex& colliderById) {
    World& w = World::Get();
    auto deliver = [&](int64_t toId, int64_t otherId) {
        auto to = colliderById.find(toId);
        auto other = colliderById.find(otherId);
        if (to == colliderById.end() || other == colliderById.end())
            return;
        Collider* target = to->second->collider;
        Collider* source = other->second->collider;
        GameObject* go = target->GetGameObject();
        w.SendTriggerEnter(go, *source);
        // The body's object hears about contacts of its parts too.
        to = colliderById.find(toId);
        other = colliderById.find(otherId);
        if (to == colliderById.end() || other == colliderById.end())
            return;
        BodyEntry* body = to->second->body;
        // A collider on the body's own object was already told above, so this avoids telling it
        // twice.
        if (body && body->rb->GetGameObject() != go)
            w.SendTriggerEnter(body->rb->GetGameObject(), *other->second->collider);
    };
    for (const auto& [a, b] : entered) {
        deliver(a, b);
        deliver(b, a);
    }
}

// Erasing keeps the rest sorted for the next Update. A collider that comes back while touching is
// reported as new again.
void TriggerTracker::Forget(int64_t colliderId) {
    overlaps.erase(
        std::remove_if(overlaps.begin(), overlaps.end(),
                       [&](const Pair& p) { return p.first == colliderId || p.second == colliderId; }),
        overlaps.end());
}

} // namespace Engine::PhysicsDetail
