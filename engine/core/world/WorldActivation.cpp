// Activation: which components of a world are awake and enabled, kept as
// objects are switched on and off, re-parented and given components.
#include "engine/core/world/World.hpp"

#include "engine/core/detail/BehaviourScheduler.hpp"
#include "engine/core/detail/HookGuard.hpp"
#include "engine/core/detail/SceneRegistry.hpp"
#include "engine/core/time/RoutineScheduler.hpp"

namespace Engine {

void World::EnableComponent(Component* c) {
    if (c->enableDelivered || !c->IsEnabledSelf())
        return;
    c->enableDelivered = true;
    if (auto* b = AsBehaviour(c))
        behaviours->List(b);
    FF_SAFE_HOOK("OnEnable", c, c->OnEnable())
}

void World::DisableComponent(Component* c) {
    if (!c->enableDelivered)
        return;
    c->enableDelivered = false;
    if (auto* b = AsBehaviour(c)) {
        behaviours->Unlist(b);
        if (b->routineCount)
            routines->OwnerDisabled(b);
    }
    FF_SAFE_HOOK("OnDisable", c, c->OnDisable())
}

void World::ActivateHierarchy(GameObject* go) {
    if (go->isTemplate || go->destroyQueued)
        return;
    // Hooks may switch objects off, move them or add components and children.
    // Until one does (the epoch moves), the object is known to be active and the
    // child list stable, so the common case walks no parent chain and copies nothing.
    const uint64_t epoch = activationEpoch;
    auto stillActive = [&] { return activationEpoch == epoch ? true : go->IsActiveInHierarchy(); };
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(activating);
    for (size_t i = 0; i < go->components.size(); ++i) {
        if (!stillActive())
            return;
        Component* c = go->components[i].get();
        if (!c->awoken) {
            c->awoken = true;
            FF_SAFE_HOOK("Awake", c, c->Awake())
        }
        if (stillActive() && i < go->components.size() && go->components[i].get() == c)
            EnableComponent(c);
    }
    auto& kids = go->transform->children;
    for (size_t k = 0; k < kids.size(); ++k) {
        if (activationEpoch != epoch) {
            // Something moved: finish over a copy; activation of a woken child is a no-op.
            if (!go->IsActiveInHierarchy())
                return;
            const Transform::ChildList rest = kids;
            for (Transform* t : rest)
                if (t->GetParent() == go->transform && t->GetGameObject()->activeSelf &&
                    go->IsActiveInHierarchy())
                    ActivateHierarchy(t->GetGameObject());
            return;
        }
        GameObject* child = kids[k]->GetGameObject();
        if (child->activeSelf)
            ActivateHierarchy(child);
    }
}

void World::DeactivateHierarchy(GameObject* go) {
    const uint64_t epoch = activationEpoch;
    for (size_t i = 0; i < go->components.size(); ++i)
        DisableComponent(go->components[i].get());
    auto& kids = go->transform->children;
    for (size_t k = 0; k < kids.size(); ++k) {
        if (activationEpoch != epoch) {
            const Transform::ChildList rest = kids;
            for (Transform* t : rest)
                if (t->GetParent() == go->transform && t->GetGameObject()->activeSelf)
                    DeactivateHierarchy(t->GetGameObject());
            return;
        }
        GameObject* child = kids[k]->GetGameObject();
        if (child->activeSelf)
            DeactivateHierarchy(child);
    }
}

void World::SetObjectActive(GameObject* go, bool on) {
    ++activationEpoch;
    const bool was = go->IsActiveInHierarchy();
    go->activeSelf = on;
    if (go->isTemplate)
        return;
    const bool now = go->IsActiveInHierarchy();
    if (!was && now)
        ActivateHierarchy(go);
    else if (was && !now)
        DeactivateHierarchy(go);
}

void World::OnBehaviourEnabledChanged(Behaviour* b) {
    GameObject* go = b->GetGameObject();
    if (go->isTemplate || !b->awoken || !go->IsActiveInHierarchy())
        return;
    if (b->enabled)
        EnableComponent(b);
    else
        DisableComponent(b);
}

void World::OnComponentAdded(GameObject* go, Component* c) {
    if (go->isTemplate || !go->IsActiveInHierarchy())
        return;
    c->awoken = true;
    FF_SAFE_HOOK("Awake", c, c->Awake())
    if (c->IsAlive() && go->IsActiveInHierarchy())
        EnableComponent(c);
}

void World::OnParentChanged(GameObject* go, Transform* oldParent, bool wasActive) {
    ++activationEpoch;
    Transform* np = go->transform->GetParent();
    if (!oldParent && np)
        RemoveRoot(go);
    if (np) {
        go->scene = -1;
    } else if (oldParent) {
        int scene = oldParent->GetGameObject()->SceneHandle();
        AddRoot(scene < 0 ? scenes->active : scene, go);
    }
    if (go->isTemplate)
        return;
    // A move in the middle of an activation may take an object that was
    // already counted active out of the walk before its turn: wake it here.
    // Both walks skip what is already in the wanted state.
    const bool now = go->IsActiveInHierarchy();
    if (now && (!wasActive || activating > 0))
        ActivateHierarchy(go);
    else if (!now && wasActive)
        DeactivateHierarchy(go);
}

void World::SendTriggerEnter(GameObject* go, Collider& other) {
    // A handler may destroy the object (or the other one) at once.
    const Ref<GameObject> alive(go);
    for (size_t i = 0; alive && i < go->components.size(); ++i)
        if (auto* b = AsBehaviour(go->components[i].get()))
            if (b->enableDelivered)
                FF_SAFE_HOOK("OnTriggerEnter", b, b->OnTriggerEnter(other))
}

} // namespace Engine
