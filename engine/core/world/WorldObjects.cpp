// Objects of a world: creation, cloning, deferred and immediate destruction
// (every hook first, then the memory), and the roots of scenes.
#include "engine/core/world/World.hpp"

#include "engine/core/detail/BehaviourScheduler.hpp"
#include "engine/core/detail/HookGuard.hpp"
#include "engine/core/detail/ObjectCloner.hpp"
#include "engine/core/detail/ObjectRegistry.hpp"
#include "engine/core/detail/SceneRegistry.hpp"
#include "engine/core/time/RoutineScheduler.hpp"
#include "engine/core/util/Log.hpp"

namespace Engine {

// Splits at the first slash: "A/B/C" looks for roots named "A" and passes "B/C" to the transform's
// Find, while a path with no slash is the root name itself. Scenes are searched in index order and
// the first match wins.
GameObject* World::FindByPath(std::string_view path, bool activeOnly) const {
    const size_t slash = path.find('/');
    const std::string_view root = path.substr(0, slash);
    auto inScene = [&](const Scene& scene) -> GameObject* {
        for (GameObject* r : scene.GetRootGameObjects()) {
            if (r->GetName() != root)
                continue;
            Transform* t = slash == std::string_view::npos ? r->GetTransform()
                                                           : r->GetTransform()->Find(path.substr(slash + 1));
            // A root with the right name but no such child, or an inactive one under activeOnly,
            // does not end the search; a later root of the same name may still match.
            if (t && (!activeOnly || t->GetGameObject()->IsActiveInHierarchy()))
                return t->GetGameObject();
        }
        return nullptr;
    };
    for (int i = 0; i < SceneCount(); ++i)
        if (GameObject* go = inScene(GetSceneAt(i)))
            return go;
    // The global scene's objects live on across loads, in a scene of their own.
    return inScene(DontDestroyOnLoadScene());
}

// A template is given no parent and joins no scene's root list. Its flag makes the activation code
// pass it by, so its components get no Awake or OnEnable.
GameObject* World::CreateTemplateObject(const std::string& name, bool rect) {
    GameObject* raw = objects->Adopt(std::unique_ptr<GameObject>(new GameObject(this, name, rect)));
    raw->isTemplate = true;
    return raw;
}

GameObject* World::CreateObject(const std::string& name, Transform* parent, bool rect, int sceneHandle) {
    GameObject* raw = objects->Adopt(std::unique_ptr<GameObject>(new GameObject(this, name, rect)));
    if (parent) {
        // The template flag comes from the parent and must be set before the activity check below,
        // which leaves templates unawoken.
        raw->isTemplate = parent->GetGameObject()->isTemplate;
        raw->transform->parent = parent;
        parent->AppendChild(raw->transform);
        raw->transform->Invalidate();
    } else {
        AddRoot(sceneHandle == InActiveScene ? ActiveSceneOrNew() : sceneHandle, raw);
    }
    // The transform counts as created with its object.
    if (!raw->isTemplate && raw->IsActiveInHierarchy()) {
        // With both flags already set, a later ActivateHierarchy finds nothing to deliver to the
        // transform.
        raw->transform->awoken = true;
        raw->transform->enableDelivered = true;
    }
    return raw;
}

// The handle is stored on the object even if no scene has it; only a found scene lists the object
// and gives it a rootPlace.
void World::AddRoot(int scene, GameObject* go) {
    go->scene = scene;
    if (auto* sd = scenes->Find(scene)) {
        go->rootPlace = sd->roots.size();
        sd->roots.push_back(go);
    }
}

// rootPlace is only a hint, checked against the list before use. If it is stale, the search
// repairs it; an object that is not listed yields roots.size(), which callers must test for.
size_t World::RootPlace(const std::vector<GameObject*>& roots, GameObject* go) {
    if (go->rootPlace < roots.size() && roots[go->rootPlace] == go)
        return go->rootPlace;
    // Newest roots are the likeliest to go: search from the back.
    for (size_t i = roots.size(); i-- > 0;)
        if (roots[i] == go)
            return go->rootPlace = i;
    return roots.size();
}

void World::RenumberRoots(std::vector<GameObject*>& roots, size_t from) {
    for (size_t i = from; i < roots.size(); ++i)
        roots[i]->rootPlace = i;
}

void World::RemoveRoot(GameObject* go) {
    if (auto* sd = scenes->Find(go->scene)) {
        auto& r = sd->roots;
        const size_t at = RootPlace(r, go);
        if (at < r.size()) {
            r.erase(r.begin() + static_cast<std::ptrdiff_t>(at));
            // Erasing shifts every later root down by one: taking index 1 out of four leaves the
            // old 2 and 3 at 1 and 2, so numbering restarts at the gap.
            RenumberRoots(r, at);
        }
    }
    go->scene = SceneRegistry::NoScene;
}

// Only queues the object; hooks and freeing wait for FlushDestroyed. For a game object
// destroyQueued turns a second call into a no-op and also stops ActivateHierarchy from waking it
// meanwhile.
void World::Destroy(Object* o) {
    if (!o || !o->IsAlive())
        return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroyQueued)
            return;
        go->destroyQueued = true;
    } else if (dynamic_cast<Transform*>(o)) {
        Log::Error("A transform cannot be destroyed on its own; destroy its object instead");
        return;
    }
    objects->QueueDestroy(o);
}

// Runs the hooks and frees the memory before returning, so the caller's raw pointers to the object
// are dead afterwards.
void World::DestroyImmediate(Object* o) {
    if (!o || !o->IsAlive())
        return;
    if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyNow(go);
    else if (auto* c = dynamic_cast<Component*>(o)) {
        if (dynamic_cast<Transform*>(c)) {
            Log::Error("A transform cannot be destroyed on its own; destroy its object instead");
            return;
        }
        DestroyComponentNow(c);
    }
}

void World::FlushDestroyed() {
    // Hooks run by one pass may queue more objects, which the next pass takes. The limit of 64
    // passes keeps hooks that queue endlessly from hanging the call; what is left stays queued for
    // the next flush.
    for (int guard = 0; guard < 64 && objects->HasQueued(); ++guard) {
        for (auto& r : objects->TakeQueued()) {
            Object* o = r.Get();
            if (!o)
                continue;
            if (auto* go = dynamic_cast<GameObject*>(o))
                DestroyNow(go);
            else if (auto* c = dynamic_cast<Component*>(o))
                DestroyComponentNow(c);
        }
    }
}

// The order matters: OnDisable, then the end of its routines, then OnDestroy if it ever awoke,
// then word to the systems, all while the component is still in its object's list. Templates skip
// the hooks but still reach the systems.
void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject;
    if (!c->IsAlive())
        return;
    if (!go->isTemplate) {
        DisableComponent(c);
        if (auto* b = AsBehaviour(c))
            routines->OwnerDestroyed(b);
        if (c->awoken)
            FF_SAFE_HOOK("OnDestroy", c, c->OnDestroy())
    }
    for (EngineSystem* s : SystemsSnapshot())
        s->OnObjectDestroyed(c);
    auto& list = go->components;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) {
            // Ownership leaves the list before the erase, so the component outlives its slot and
            // is marked destroyed while its memory is still valid. It is freed when this scope
            // ends.
            std::unique_ptr<Component> owned = std::move(list[i]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            owned->MarkDestroyed();
            break;
        }
}

void World::DestroyNow(GameObject* root) {
    if (!root->IsAlive())
        return;
    RunDestroyHooks(root);
    if (root->IsAlive())
        FreeHierarchy(root);
}

void World::DestroyMany(const std::vector<Ref<GameObject>>& roots) {
    // Every hook of every object runs before any memory goes, so a component's
    // OnDestroy may still talk to objects that are going down with it.
    for (auto& r : roots)
        if (GameObject* g = r.Get())
            RunDestroyHooks(g);
    // Each reference is resolved again because a hook, or the freeing of an earlier root, may
    // already have taken this one.
    for (auto& r : roots)
        if (GameObject* g = r.Get())
            FreeHierarchy(g);
}

void World::RunDestroyHooks(GameObject* root) {
    std::vector<GameObject*, Recycler::Allocator<GameObject*>> subtree;
    root->Walk(true, [&](GameObject* g) { subtree.push_back(g); });
    // The whole subtree is marked before the first hook runs, so a hook that switches one of these
    // objects on cannot wake it again.
    for (GameObject* g : subtree)
        g->destroyQueued = true;
    if (root->isTemplate)
        return;
    // Runs ahead of the loop below so that OnDisable reaches the entire subtree before the first
    // OnDestroy.
    if (root->IsActiveInHierarchy())
        DeactivateHierarchy(root);
    for (GameObject* g : subtree)
        for (size_t i = 0; i < g->components.size(); ++i) {
            Component* c = g->components[i].get();
            if (auto* b = AsBehaviour(c)) {
                routines->OwnerDestroyed(b);
                behaviours->Unlist(b);
            }
            if (c->awoken) {
                // Cleared before the hook, so a destroy call made from inside OnDestroy, or a
                // later pass over the same object, does not deliver it twice.
                c->awoken = false;
                FF_SAFE_HOOK("OnDestroy", c, c->OnDestroy())
            }
        }
}

void World::FreeHierarchy(GameObject* root) {
    // Re-walk: a hook may have re-parented or added children.
    std::vector<GameObject*, Recycler::Allocator<GameObject*>> subtree;
    root->Walk(true, [&](GameObject* g) { subtree.push_back(g); });
    const SystemList sys = SystemsSnapshot();
    for (GameObject* g : subtree)
        for (auto& c : g->components)
            for (EngineSystem* s : sys)
                s->OnObjectDestroyed(c.get());
    // Systems hear of every component in the subtree before they hear of any game object, and all
    // of it still exists at this point.
    for (EngineSystem* s : sys)
        for (GameObject* g : subtree)
            s->OnObjectDestroyed(g);

    if (root->transform->GetParent())
        root->transform->DetachFromParent();
    else if (SceneRegistry::SceneData* sd = scenes->Find(root->scene); sd && sd->tearingDown)
        root->scene = SceneRegistry::NoScene; // the whole root list goes at once
    else
        RemoveRoot(root);
    // Both links are cut before each free, so an object going away holds no pointer to a relative
    // this loop has already freed.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        g->transform->children.clear();
        g->transform->parent = nullptr;
        objects->Free(g);
    }
}

// Moves the whole tree of the given object, since only roots belong to a scene's list. The scene
// that receives it is made on first use; a negative handle means there is none yet.
void World::DontDestroyOnLoad(GameObject* go) {
    if (!go || go->isTemplate)
        return;
    GameObject* root = go->transform->GetRoot()->GetGameObject();
    if (root != go)
        Log::Warning("DontDestroyOnLoad only works for root objects; {0} keeps its root {1} alive",
                     go->GetName(), root->GetName());
    int& ddol = scenes->dontDestroyOnLoad;
    if (ddol < 0) {
        ddol = scenes->NewHandle("DontDestroyOnLoad");
        scenes->Find(ddol)->loaded = true;
        // The kept-alive scene is not one of the scenes the game counts.
        scenes->Uncount(ddol);
    }
    if (root->scene == ddol)
        return;
    RemoveRoot(root);
    AddRoot(ddol, root);
}

// The clone keeps its template flag while it is named, attached and positioned, so Awake and
// OnEnable first run on an object already in its final place. Under a template parent it stays a
// template and no hook runs.
GameObject* World::Instantiate(const GameObject* original, const Vector3* position,
                               const Quaternion* rotation, Transform* parent) {
    if (!original || !original->IsAlive()) {
        Log::Error("Instantiate: the original is none");
        return nullptr;
    }
    GameObject* clone = ObjectCloner::CloneStaged(*this, original);
    clone->SetName(original->GetName() + "(Clone)");
    const bool intoTemplate = parent && parent->GetGameObject()->isTemplate;
    if (parent) {
        clone->transform->parent = parent;
        parent->AppendChild(clone->transform);
    } else {
        AddRoot(ActiveSceneOrNew(), clone);
    }
    clone->transform->Invalidate();
    if (position)
        clone->transform->SetPosition(*position);
    if (rotation)
        clone->transform->SetRotation(*rotation);
    if (!intoTemplate) {
        // The flag must go from the whole tree first, because ActivateHierarchy turns back at any
        // template, children included.
        clone->Walk(true, [](GameObject* g) { g->isTemplate = false; });
        if (clone->IsActiveInHierarchy())
            ActivateHierarchy(clone);
    }
    return clone;
}

size_t World::LiveObjectCount() const {
    return objects->Count();
}

} // namespace Engine
