/*
 * Runs the game loop and owns each game object, scene and engine system it drives. A frame goes
 * through pending starts, fixed steps, updates, routines, late updates, scene operations,
 * rendering and end-of-frame routines, then frees what was queued for destruction. Nearly every
 * step calls user hooks, and these may create, move, disable or destroy objects. The code
 * therefore works from snapshots, Ref handles, blanked list slots and the activation epoch, and
 * sets state flags before calling a hook. Objects are held in one flat table, while scenes keep
 * plain pointers to their root objects.
 */
#include "engine/core/World.hpp"

#include "engine/core/AssetStore.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/RoutineScheduler.hpp"
#include "engine/core/SceneFile.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Engine {

World* World::current = nullptr;

namespace {
constexpr int kUpdate = 0, kLate = 1, kFixed = 2;

// The cast is unchecked and relies on IsBehaviour having answered first. Plain components give
// null, so callers test the result before using it.
Behaviour* AsBehaviour(Component* c) {
    return c->IsBehaviour() ? static_cast<Behaviour*>(c) : nullptr;
}

// A hook that throws is reported and the frame goes on, as engines do: one
// faulty component must not take the game down.
[[gnu::noinline, gnu::cold]] void ReportHookException(const char* hook, Component* c) {
    std::string what = "unknown exception";
    try {
        // A throw with no operand raises again the exception being handled, which lets one
        // function sort out its type for every hook. Outside a catch block it would end the
        // program, so this may only be called from one.
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    Log::Error("Exception in {0} of {1}: {2}", hook, c->ToString(), what);
}

// Expands to a complete try statement, so it can stand as the body of an if and is used without a
// semicolon after it.
#define FF_SAFE_HOOK(hook, comp, call)                                                                       \
    try {                                                                                                    \
        call;                                                                                                \
    } catch (...) {                                                                                          \
        ReportHookException(hook, comp);                                                                     \
    }

// The first source that answers wins: the given path, then FF_ASSETS, then the built-in default if
// that directory exists, then "assets" relative to the working directory. An FF_ASSETS that is set
// but empty counts as not set.
std::filesystem::path ResolveAssets(const std::filesystem::path& given) {
    if (!given.empty())
        return given;
    if (const char* env = std::getenv("FF_ASSETS"); env && *env)
        return env;
#ifdef FF_DEFAULT_ASSETS
    if (std::filesystem::is_directory(FF_DEFAULT_ASSETS))
        return FF_DEFAULT_ASSETS;
#endif
    return "assets";
}
} // namespace

World::World(Options options) {
    if (current) {
        Log::Error("A second world was created while one is current; the new one replaces it");
    }
    // Set before the scheduler and asset store are built, so anything their construction reaches
    // through Get finds this world.
    current = this;
    assetsDir = ResolveAssets(options.assetsDir);
    dataDir = options.dataDir;
    // A seed of 0 means "take one from the clock". Any other value is used as given, which makes
    // the random sequence repeatable.
    const uint64_t seed =
        options.seed ? options.seed
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Random::InitState(seed);
    routines = std::make_unique<RoutineScheduler>();
    assets = std::make_unique<AssetStore>(*this, assetsDir);
}

World::~World() {
    World* previous = current;
    // Hooks that run during teardown may call Get, so the dying world is made current for the
    // duration. At the end the earlier world is put back, or null if that was this one.
    current = this;
    // Every live object gets its hooks before any memory goes (services may
    // stop threads that talk to each other); no scene notifications at the end.
    subscriptions.clear();
    std::vector<Ref<GameObject>> roots;
    // The kept-alive scene is absent from sceneOrder, so it is added by hand and its objects get
    // their hooks after those of the ordinary scenes.
    std::vector<int> order = sceneOrder;
    if (ddolScene >= 0)
        order.push_back(ddolScene);
    for (int h : order)
        if (SceneData* sd = FindScene(h)) {
            sd->tearingDown = true;
            roots.insert(roots.end(), sd->roots.begin(), sd->roots.end());
        }
    DestroyMany(roots);
    scenes.clear();
    sceneOrder.clear();
    routines->Clear();
    assets->Release();
    // Picks up what belongs to no scene, such as templates, and objects that hooks made during
    // teardown. Going up to the root frees a whole hierarchy at once, so no child is left with a
    // parent that is gone.
    while (!objects.empty()) {
        GameObject* go = objects.back().get();
        GameObject* root = go->GetTransform()->GetRoot()->GetGameObject();
        DestroyNow(root);
    }
    // Systems and the routine scheduler must outlast the objects, because destroying an object
    // notifies every system and tells the scheduler that its behaviours are going.
    systems.clear();
    systemsByType.clear();
    assets.reset();
    routines.reset();
    current = previous == this ? nullptr : previous;
}

// Ends the program instead of returning null, so callers can use the reference without a test.
World& World::Get() {
    if (!current) {
        Log::Error("No engine world exists");
        std::abort();
    }
    return *current;
}

void World::AddSystem(std::type_index t, std::unique_ptr<EngineSystem> s) {
    systemsByType[t] = s.get();
    systems.push_back(std::move(s));
    // The sort is stable, so systems with an equal Order run in the sequence they were added.
    std::stable_sort(systems.begin(), systems.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

// A system made during a phase (a component's hook creating physics, say)
// joins from the next phase on; the phase in progress walks a snapshot.
World::SystemList World::SystemsSnapshot() const {
    SystemList out;
    // A short list fits in the fixed array and needs no allocation. A longer one goes wholly into
    // the vector, never split between the two.
    out.count = systems.size();
    if (out.count > out.fixed.size())
        for (auto& s : systems)
            out.more.push_back(s.get());
    else
        for (size_t i = 0; i < out.count; ++i)
            out.fixed[i] = systems[i].get();
    return out;
}

// ---------------------------------------------------------------------------
// The frame

void World::Frame(float dt) {
    // A negative step would turn the clocks back. It is treated as zero, and the frame still runs
    // all its phases.
    if (dt < 0)
        dt = 0;
    inFrame = true;
    if (listsDirty)
        CompactLists();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnFrameBegin();

    time.unscaledDeltaTime = dt;
    time.unscaledTime += dt;
    // Only game time is limited and scaled; the unscaled clock takes the full step. With dt 0.5, a
    // maximum of 0.1 and a timeScale of 2, unscaledTime grows by 0.5 and gameTime by 0.2.
    const float clamped = std::min(dt, time.maximumDeltaTime);
    const float scaled = clamped * time.timeScale;
    ++time.frameCount;

    // Fixed steps in game time.
    time.fixedAccumulator += scaled;
    // Time that doesn't fill a step is carried to the next frame. With 0.05 gathered and a step of
    // 0.02, two steps run and about 0.01 remains. The second test keeps a step length of zero from
    // looping forever.
    while (time.fixedAccumulator >= time.fixedDeltaTime && time.fixedDeltaTime > 0) {
        time.fixedAccumulator -= time.fixedDeltaTime;
        time.inFixedStep = true;
        // FixedUpdate code that reads deltaTime sees the fixed step. The frame's own value is put
        // back after the loop.
        time.deltaTime = time.fixedDeltaTime;
        RunPendingStarts();
        DispatchUpdate(fixedList, kFixed);
        for (EngineSystem* sys : SystemsSnapshot())
            sys->OnFixedStep(time.fixedDeltaTime);
        time.inFixedStep = false;
    }

    time.deltaTime = scaled;
    // Moves on after the fixed steps, so during them gameTime still holds the value from the
    // previous frame.
    time.gameTime += scaled;

    // Needed again even though the fixed loop does it: a frame may have no fixed step, and
    // FixedUpdate may have enabled new behaviours. Running it first lets a behaviour get Start and
    // its first Update in the same frame.
    RunPendingStarts();
    DispatchUpdate(updateList, kUpdate);
    routines->RunFrame(time.gameTime, time.unscaledTime);
    DispatchUpdate(lateList, kLate);
    // Comes before the render phase, so a scene activated here is present for it. Start hooks
    // queued by that activation wait for the next frame.
    ProcessSceneOps();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnLateFrame();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnRender();
    routines->RunEndOfFrame();
    // Objects passed to Destroy stay in place through rendering and the end-of-frame routines, and
    // go here.
    FlushDestroyed();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnFrameEnd();
    inFrame = false;
}

void World::Advance(float seconds, float frameDt) {
    if (frameDt <= 0)
        frameDt = 1.0f / 60.0f;
    double done = 0;
    // The last frame is shortened to end on the requested time: 0.1 seconds at 0.04 runs frames of
    // 0.04, 0.04 and 0.02. The small margin keeps a rounding remainder from causing one more,
    // nearly empty frame.
    while (done + 1e-6 < seconds) {
        const float dt = static_cast<float>(std::min<double>(frameDt, seconds - done));
        Frame(dt);
        done += dt;
    }
}

void World::RunPendingStarts() {
    // Behaviours enabled by a Start are started in the same pass.
    for (int guard = 0; guard < 64 && !startQueue.empty(); ++guard) {
        std::vector<Behaviour*> batch;
        // Taking the queue away first lets a Start hook add to startQueue without disturbing this
        // loop. The outer loop then picks up the additions, for at most 64 passes; whatever is
        // left waits for the next call.
        batch.swap(startQueue);
        for (Behaviour* b : batch) {
            if (!b)
                continue;
            b->startQueued = false;
            // A behaviour that is no longer enabled is passed over with started still false, so
            // ListBehaviour queues it again when it is next enabled.
            if (b->started || !b->enableDelivered)
                continue;
            // Set before the hook, so a disable and enable inside Start lists the behaviour
            // directly and doesn't queue a second Start.
            b->started = true;
            FF_SAFE_HOOK("Start", b, b->Start())
            if (b->IsAlive() && b->enableDelivered && b->enabled)
                ListBehaviour(b);
        }
    }
}

void World::DispatchUpdate(std::vector<Behaviour*>& list, int which) {
    // Index loop: a callback may add behaviours (they wait for the next
    // frame) or remove them (their slot reads none until compaction).
    const size_t n = list.size();
    // While this is above zero, UnlistBehaviour doesn't compact, which would shift entries under
    // the index loop. It is a counter because a hook may lead to a nested dispatch.
    ++dispatching;
    switch (which) {
    case kUpdate:
        for (size_t i = 0; i < n; ++i)
            if (Behaviour* b = list[i])
                FF_SAFE_HOOK("Update", b, b->Update())
        break;
    case kLate:
        for (size_t i = 0; i < n; ++i)
            if (Behaviour* b = list[i])
                FF_SAFE_HOOK("LateUpdate", b, b->LateUpdate())
        break;
    default:
        for (size_t i = 0; i < n; ++i)
            if (Behaviour* b = list[i])
                FF_SAFE_HOOK("FixedUpdate", b, b->FixedUpdate())
        break;
    }
    --dispatching;
    if (listsDirty)
        CompactLists();
}

// Closes the gaps in place and keeps the order, since the write index never passes the read index.
// For A, none, B the result is A, B, and B's slot changes from 2 to 1. Slots must be rewritten
// here because UnlistBehaviour uses them as indices.
void World::CompactLists() {
    auto compact = [](std::vector<Behaviour*>& list, int Behaviour::*slot) {
        size_t w = 0;
        for (size_t r = 0; r < list.size(); ++r)
            if (Behaviour* b = list[r]) {
                list[w] = b;
                b->*slot = static_cast<int>(w);
                ++w;
            }
        list.resize(w);
    };
    compact(updateList, &Behaviour::updateSlot);
    compact(lateList, &Behaviour::lateSlot);
    compact(fixedList, &Behaviour::fixedSlot);
    listsDirty = false;
    deadSlots = 0;
}

// A behaviour with a Start hook goes through here twice: first it is only queued, then
// RunPendingStarts calls again once Start has run and it joins the lists. One without the hook
// counts as started at once.
void World::ListBehaviour(Behaviour* b) {
    if (!b->started) {
        if (!b->GetType().GetHooks().start) {
            b->started = true;
        } else {
            if (!b->startQueued) {
                b->startQueued = true;
                startQueue.push_back(b);
            }
            return;
        }
    }
    const auto& hooks = b->GetType().GetHooks();
    // A slot of -1 means "not in this list", so listing a behaviour twice adds no second entry.
    if (hooks.update && b->updateSlot < 0) {
        b->updateSlot = static_cast<int>(updateList.size());
        updateList.push_back(b);
    }
    if (hooks.lateUpdate && b->lateSlot < 0) {
        b->lateSlot = static_cast<int>(lateList.size());
        lateList.push_back(b);
    }
    if (hooks.fixedUpdate && b->fixedSlot < 0) {
        b->fixedSlot = static_cast<int>(fixedList.size());
        fixedList.push_back(b);
    }
}

// Entries are blanked, not erased, because erasing would shift the slots of other behaviours. Each
// call adds one to deadSlots however many lists it touched. With 200 entries over the three lists
// the 101st call compacts; with 100 entries the 65th does.
void World::UnlistBehaviour(Behaviour* b) {
    if (b->updateSlot >= 0) {
        updateList[static_cast<size_t>(b->updateSlot)] = nullptr;
        b->updateSlot = -1;
        listsDirty = true;
    }
    if (b->lateSlot >= 0) {
        lateList[static_cast<size_t>(b->lateSlot)] = nullptr;
        b->lateSlot = -1;
        listsDirty = true;
    }
    if (b->fixedSlot >= 0) {
        fixedList[static_cast<size_t>(b->fixedSlot)] = nullptr;
        b->fixedSlot = -1;
        listsDirty = true;
    }
    if (b->startQueued) {
        std::replace(startQueue.begin(), startQueue.end(), b, static_cast<Behaviour*>(nullptr));
        b->startQueued = false;
    }
    // Objects switched on and off many times between frames (pools) must not
    // grow the lists without bound: compact once half the slots are dead.
    if (++deadSlots > 64 && dispatching == 0 &&
        deadSlots * 2 > updateList.size() + lateList.size() + fixedList.size())
        CompactLists();
}

// ---------------------------------------------------------------------------
// Lifecycle

void World::EnableComponent(Component* c) {
    if (c->enableDelivered || !c->IsEnabledSelf())
        return;
    // Set before the hook, so an OnEnable that switches its own component off finds it delivered
    // and gets the matching OnDisable. The flag also makes repeated calls do nothing.
    c->enableDelivered = true;
    if (auto* b = AsBehaviour(c))
        ListBehaviour(b);
    FF_SAFE_HOOK("OnEnable", c, c->OnEnable())
}

// Mirrors EnableComponent: a component that never got OnEnable gets no OnDisable. The behaviour
// leaves the lists and its routines are dealt with before the hook runs.
void World::DisableComponent(Component* c) {
    if (!c->enableDelivered)
        return;
    c->enableDelivered = false;
    if (auto* b = AsBehaviour(c)) {
        UnlistBehaviour(b);
        if (b->routineCount)
            routines->OwnerDisabled(b);
    }
    FF_SAFE_HOOK("OnDisable", c, c->OnDisable())
}

// Wakes parents before children, and within an object runs Awake and OnEnable of one component
// before going to the next. Templates and objects queued for destruction are refused, so no hook
// can bring them to life.
void World::ActivateHierarchy(GameObject* go) {
    if (go->isTemplate || go->destroyQueued)
        return;
    // Hooks may switch objects off, move them or add components and children.
    // Until one does (the epoch moves), the object is known to be active and the
    // child list stable, so the common case walks no parent chain and copies nothing.
    const uint64_t epoch = activationEpoch;
    auto stillActive = [&] { return activationEpoch == epoch ? true : go->IsActiveInHierarchy(); };
    // Counts nested activations and drops back on every return path. OnParentChanged reads the
    // count to tell whether a walk is under way.
    struct Depth {
        int& d;
        explicit Depth(int& x) : d(x) { ++d; }
        ~Depth() { --d; }
    } depth(activating);
    // The size is read anew each round, so components added by a hook are covered by the same
    // walk.
    for (size_t i = 0; i < go->components.size(); ++i) {
        if (!stillActive())
            return;
        Component* c = go->components[i].get();
        if (!c->awoken) {
            // Set before the call, so a nested activation started from Awake can't run Awake a
            // second time.
            c->awoken = true;
            FF_SAFE_HOOK("Awake", c, c->Awake())
        }
        // Awake may have removed the component. Comparing the slot with the remembered pointer
        // settles that without reading through c.
        if (stillActive() && i < go->components.size() && go->components[i].get() == c)
            EnableComponent(c);
    }
    auto& kids = go->transform->children;
    for (size_t k = 0; k < kids.size(); ++k) {
        if (activationEpoch != epoch) {
            // Something moved: finish over a copy; activation of a woken child is a no-op.
            if (!go->IsActiveInHierarchy())
                return;
            const std::vector<Transform*> rest = kids;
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

// Children that are switched off themselves are skipped, since they were already inactive. If a
// hook moves the epoch, the walk finishes over a copy of the child list, leaving out children that
// have since moved elsewhere.
void World::DeactivateHierarchy(GameObject* go) {
    const uint64_t epoch = activationEpoch;
    for (size_t i = 0; i < go->components.size(); ++i)
        DisableComponent(go->components[i].get());
    auto& kids = go->transform->children;
    for (size_t k = 0; k < kids.size(); ++k) {
        if (activationEpoch != epoch) {
            const std::vector<Transform*> rest = kids;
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

// Compares the effective state before and after, not just the flag. Switching on a child under an
// inactive parent stores the flag but runs no hooks; they come when the parent is activated. The
// epoch moves first, so walks already in progress check again.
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
    // Before Awake a change needs no action here, because EnableComponent asks for the enabled
    // state when the object wakes.
    if (go->isTemplate || !b->awoken || !go->IsActiveInHierarchy())
        return;
    if (b->enabled)
        EnableComponent(b);
    else
        DisableComponent(b);
}

// On an inactive object Awake is put off: awoken stays false and ActivateHierarchy calls it later.
void World::OnComponentAdded(GameObject* go, Component* c) {
    if (go->isTemplate || !go->IsActiveInHierarchy())
        return;
    c->awoken = true;
    FF_SAFE_HOOK("Awake", c, c->Awake())
    if (c->IsAlive() && go->IsActiveInHierarchy())
        EnableComponent(c);
}

// Must be called after the transform has its new parent, with wasActive taken before the move.
// Only root objects carry a scene handle, so gaining a parent clears it and losing one assigns it.
void World::OnParentChanged(GameObject* go, Transform* oldParent, bool wasActive) {
    ++activationEpoch;
    Transform* np = go->transform->GetParent();
    if (!oldParent && np)
        RemoveRoot(go);
    if (np) {
        go->scene = -1;
    } else if (oldParent) {
        // A detached object stays in the scene of its former parent. If that has no scene, it goes
        // to the active one.
        int scene = oldParent->GetGameObject()->SceneHandle();
        AddRoot(scene < 0 ? activeScene : scene, go);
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

// Application events go to every woken behaviour on an active object, enabled or not.
std::vector<Ref<Behaviour>> World::ApplicationEventTargets() const {
    // The targets are gathered before any is called, because a handler may create or destroy
    // objects and so change the table being walked. Those destroyed in the meantime come back as
    // none and are skipped.
    std::vector<Ref<Behaviour>> targets;
    for (auto& o : objects)
        if (!o->isTemplate && o->IsActiveInHierarchy())
            for (auto& c : o->components)
                if (auto* b = AsBehaviour(c.get()); b && b->awoken)
                    targets.emplace_back(b);
    return targets;
}

void World::NotifyApplicationPause(bool paused) {
    for (auto& t : ApplicationEventTargets())
        if (Behaviour* b = t.Get())
            FF_SAFE_HOOK("OnApplicationPause", b, b->OnApplicationPause(paused))
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnApplicationPause(paused);
}

void World::NotifyApplicationQuit() {
    if (quitNotified)
        return;
    // Set before the handlers run, so one that asks to quit again returns at once and nobody is
    // told twice.
    quitNotified = true;
    for (auto& t : ApplicationEventTargets())
        if (Behaviour* b = t.Get())
            FF_SAFE_HOOK("OnApplicationQuit", b, b->OnApplicationQuit())
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnApplicationQuit();
}

// ---------------------------------------------------------------------------
// Objects

GameObject* World::CreateTemplateObject(const std::string& name, bool rect) {
    auto go = std::unique_ptr<GameObject>(new GameObject(this, name, rect));
    GameObject* raw = go.get();
    raw->isTemplate = true;
    // worldSlot must equal the object's index in the table, because FreeHierarchy removes it by
    // that index. A template joins no scene's root list.
    raw->worldSlot = objects.size();
    objects.push_back(std::move(go));
    return raw;
}

GameObject* World::CreateObject(const std::string& name, Transform* parent, bool rect, int sceneHandle) {
    auto go = std::unique_ptr<GameObject>(new GameObject(this, name, rect));
    GameObject* raw = go.get();
    raw->worldSlot = objects.size();
    objects.push_back(std::move(go));
    if (parent) {
        // Children of a template are templates too, which keeps hooks from running anywhere inside
        // one. The child joins no root list, since its scene follows from its root.
        raw->isTemplate = parent->GetGameObject()->isTemplate;
        raw->transform->parent = parent;
        parent->children.push_back(raw->transform);
        raw->transform->Invalidate();
    } else {
        // A handle of -2 asks for the active scene. If the result is still negative, a new empty
        // scene is made and becomes the active one.
        int scene = sceneHandle == -2 ? activeScene : sceneHandle;
        if (scene < 0) {
            // Objects made before any scene was loaded go to an empty scene.
            scene = NewSceneHandle("Untitled");
            scenes[scene].loaded = true;
            activeScene = scene;
        }
        AddRoot(scene, raw);
    }
    // The transform counts as created with its object.
    if (!raw->isTemplate && raw->IsActiveInHierarchy()) {
        raw->transform->awoken = true;
        raw->transform->enableDelivered = true;
    }
    return raw;
}

void World::AddRoot(int scene, GameObject* go) {
    go->scene = scene;
    if (auto* sd = FindScene(scene))
        sd->roots.push_back(go);
}

// The rest of the root list keeps its order. A scene value of -1 marks an object that is in no
// root list.
void World::RemoveRoot(GameObject* go) {
    if (auto* sd = FindScene(go->scene)) {
        // Newest roots are the likeliest to go: search from the back.
        auto& r = sd->roots;
        for (size_t i = r.size(); i-- > 0;)
            if (r[i] == go) {
                r.erase(r.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
    }
    go->scene = -1;
}

// Only queues the request; FlushDestroyed carries it out. The destroyQueued flag keeps a game
// object from being queued twice and stops ActivateHierarchy from waking it. A component may be
// queued twice, and its second entry is skipped once it is gone.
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
    destroyQueue.emplace_back(o);
}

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
    for (int guard = 0; guard < 64 && !destroyQueue.empty(); ++guard) {
        std::vector<Ref<Object>> batch;
        // Hooks that destroy more objects add to the emptied queue, and the next pass handles
        // those, up to 64 passes. If a parent and its child are both in the batch, the parent
        // takes the child along and the child's entry then resolves to none.
        batch.swap(destroyQueue);
        for (auto& r : batch) {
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

void World::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject;
    if (!c->IsAlive())
        return;
    if (!go->isTemplate) {
        // OnDisable has to come before OnDestroy. A component that never woke gets neither.
        DisableComponent(c);
        if (auto* b = AsBehaviour(c))
            routines->OwnerDestroyed(b);
        if (c->awoken)
            FF_SAFE_HOOK("OnDestroy", c, c->OnDestroy())
    }
    // Systems hear of the component while it still exists, so they can drop what they hold for it.
    for (EngineSystem* s : SystemsSnapshot())
        s->OnObjectDestroyed(c);
    auto& list = go->components;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == c) {
            // Ownership leaves the list before the erase, so the component is already out of its
            // object's list when it is marked and freed.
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
    for (auto& r : roots)
        if (GameObject* g = r.Get())
            FreeHierarchy(g);
}

// The whole subtree is marked first, so no hook can reactivate part of it. If the root is active,
// the OnDisable hooks of the subtree run before its first OnDestroy. Templates are marked but get
// no hooks.
void World::RunDestroyHooks(GameObject* root) {
    std::vector<GameObject*> subtree;
    root->Walk(true, [&](GameObject* g) { subtree.push_back(g); });
    for (GameObject* g : subtree)
        g->destroyQueued = true;
    if (root->isTemplate)
        return;
    if (root->IsActiveInHierarchy())
        DeactivateHierarchy(root);
    for (GameObject* g : subtree)
        for (size_t i = 0; i < g->components.size(); ++i) {
            Component* c = g->components[i].get();
            if (auto* b = AsBehaviour(c)) {
                routines->OwnerDestroyed(b);
                UnlistBehaviour(b);
            }
            if (c->awoken) {
                // Cleared before the hook, so OnDestroy runs at most once even if destruction of
                // the same object is entered again.
                c->awoken = false;
                FF_SAFE_HOOK("OnDestroy", c, c->OnDestroy())
            }
        }
}

void World::FreeHierarchy(GameObject* root) {
    // Re-walk: a hook may have re-parented or added children.
    std::vector<GameObject*> subtree;
    root->Walk(true, [&](GameObject* g) { subtree.push_back(g); });
    const SystemList sys = SystemsSnapshot();
    for (GameObject* g : subtree)
        for (auto& c : g->components)
            for (EngineSystem* s : sys)
                s->OnObjectDestroyed(c.get());
    // Objects are reported after all components of the subtree, so a system can still look at a
    // component's object when told of the component.
    for (EngineSystem* s : sys)
        for (GameObject* g : subtree)
            s->OnObjectDestroyed(g);

    if (root->transform->GetParent())
        root->transform->DetachFromParent();
    else if (SceneData* sd = FindScene(root->scene); sd && sd->tearingDown)
        root->scene = -1; // the whole root list goes at once
    else
        RemoveRoot(root);
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* g = *it;
        // The links are cut first, so freeing a transform can't reach relatives that are already
        // gone.
        g->transform->children.clear();
        g->transform->parent = nullptr;
        const size_t slot = g->worldSlot;
        std::unique_ptr<GameObject> owned = std::move(objects[slot]);
        // The last object fills the gap, which avoids shifting the table. Freeing slot 1 of 5
        // moves the object from slot 4 to slot 1 and updates its worldSlot. The dying object is
        // released only after that, when the table is consistent again.
        if (slot + 1 != objects.size()) {
            objects[slot] = std::move(objects.back());
            objects[slot]->worldSlot = slot;
        }
        objects.pop_back();
        owned.reset();
    }
}

void World::DontDestroyOnLoad(GameObject* go) {
    if (!go || go->isTemplate)
        return;
    // A child can't be kept without its parents, so the whole hierarchy moves to the kept-alive
    // scene. That scene is made on first use.
    GameObject* root = go->transform->GetRoot()->GetGameObject();
    if (root != go)
        Log::Warning("DontDestroyOnLoad only works for root objects; {0} keeps its root {1} alive",
                     go->GetName(), root->GetName());
    if (ddolScene < 0) {
        ddolScene = NewSceneHandle("DontDestroyOnLoad");
        scenes[ddolScene].loaded = true;
        // The kept-alive scene is not one of the scenes the game counts.
        sceneOrder.erase(std::remove(sceneOrder.begin(), sceneOrder.end(), ddolScene), sceneOrder.end());
    }
    if (root->scene == ddolScene)
        return;
    RemoveRoot(root);
    AddRoot(ddolScene, root);
}

GameObject* World::Instantiate(const GameObject* original, const Vector3* position,
                               const Quaternion* rotation, Transform* parent) {
    if (!original || !original->IsAlive()) {
        Log::Error("Instantiate: the original is none");
        return nullptr;
    }
    // The clone starts as a template, which holds back all hooks until its parent, position and
    // rotation are set. Awake therefore sees the final placement.
    GameObject* clone = SceneFile::CloneStaged(*this, original);
    clone->SetName(original->GetName() + "(Clone)");
    const bool intoTemplate = parent && parent->GetGameObject()->isTemplate;
    if (parent) {
        clone->transform->parent = parent;
        parent->children.push_back(clone->transform);
    } else {
        int scene = activeScene;
        if (scene < 0) {
            scene = NewSceneHandle("Untitled");
            scenes[scene].loaded = true;
            activeScene = scene;
        }
        AddRoot(scene, clone);
    }
    clone->transform->Invalidate();
    if (position)
        clone->transform->SetPosition(*position);
    if (rotation)
        clone->transform->SetRotation(*rotation);
    if (!intoTemplate) {
        // The flag must be cleared on the whole hierarchy before activation, since
        // ActivateHierarchy refuses templates. A clone placed under a template parent keeps the
        // flag and runs no hooks.
        clone->Walk(true, [](GameObject* g) { g->isTemplate = false; });
        if (clone->IsActiveInHierarchy())
            ActivateHierarchy(clone);
    }
    return clone;
}

// ---------------------------------------------------------------------------
// Scenes

int World::NewSceneHandle(const std::string& name) {
    // Numbers go up and aren't handed out again, so a Scene kept after its unload finds nothing
    // instead of some later scene.
    const int h = nextSceneHandle++;
    scenes[h].name = name;
    sceneOrder.push_back(h);
    return h;
}

World::SceneData* World::FindScene(int handle) {
    auto it = scenes.find(handle);
    return it == scenes.end() ? nullptr : &it->second;
}

const World::SceneData* World::FindScene(int handle) const {
    auto it = scenes.find(handle);
    return it == scenes.end() ? nullptr : &it->second;
}

bool World::SceneExists(const std::string& name) const {
    return definedScenes.count(name) || assets->SceneFile(name).has_value();
}

void World::DefineScene(const std::string& name, const std::string& json) {
    definedScenes[name] = json;
}

// Returns as soon as the load is queued. The handle is valid at once, but the objects appear when
// ProcessSceneOps reaches the request. An unknown name gives a default Scene.
Scene World::LoadScene(const std::string& name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    return op ? op->GetScene() : Scene();
}

// Reserves the handle and lists the scene right away with loaded still false. Reading and parsing
// wait for StepSceneOp.
std::shared_ptr<AsyncOperation> World::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    if (!SceneExists(name)) {
        Log::Error("Scene '{0}' couldn't be loaded: there is no scene of that name", name);
        return nullptr;
    }
    LoadOp op;
    op.name = name;
    op.mode = mode;
    op.handle = NewSceneHandle(name);
    op.op = std::make_shared<AsyncOperation>();
    op.op->scene = Scene(op.handle);
    auto result = op.op;
    sceneOps.push_back(std::move(op));
    return result;
}

std::shared_ptr<AsyncOperation> World::UnloadSceneAsync(Scene scene) {
    SceneData* sd = FindScene(scene.Handle());
    if (!sd || scene.Handle() == ddolScene || sd->unloading) {
        Log::Error("Scene {0} cannot be unloaded: it is not loaded",
                   sd ? sd->name : std::string("(invalid)"));
        return nullptr;
    }
    // Refuses a second unload request while the first one is still in the queue.
    sd->unloading = true;
    LoadOp op;
    op.name = sd->name;
    op.unload = true;
    op.handle = scene.Handle();
    op.op = std::make_shared<AsyncOperation>();
    op.op->scene = scene;
    auto result = op.op;
    sceneOps.push_back(std::move(op));
    return result;
}

bool World::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    auto op = LoadSceneAsync(name, mode);
    if (!op)
        return false;
    // Everything queued before it goes first, then whatever its start-up asks for.
    ProcessSceneOps();
    return !op->Failed();
}

bool World::LoadSceneFromText(const std::string& name, const std::string& json, LoadSceneMode mode) {
    // The text stays registered under its name, so the scene can be loaded again later and takes
    // precedence over a file of that name.
    DefineScene(name, json);
    return LoadSceneNow(name, mode);
}

void World::ProcessSceneOps() {
    for (int guard = 0; guard < 256 && !sceneOps.empty(); ++guard) {
        // This reference is held while hooks may queue further operations, so the container must
        // keep references valid when something is appended. The entry is removed only after its
        // step is complete.
        LoadOp& op = sceneOps.front();
        if (!StepSceneOp(op))
            return; // held back: nothing behind it may overtake it
        sceneOps.pop_front();
    }
}

// True means the operation is finished, whether it worked or failed, and false means it is held
// back. A held load comes here again on later frames; parseAttempted keeps it from being read
// twice.
bool World::StepSceneOp(LoadOp& op) {
    if (op.unload) {
        UnloadSceneNow(op.handle);
        op.op->progress = 1;
        op.op->done = true;
        return true;
    }
    if (!op.parseAttempted) {
        op.parseAttempted = true;
        std::string text, label;
        if (auto it = definedScenes.find(op.name); it != definedScenes.end()) {
            text = it->second;
            label = "scene '" + op.name + "'";
        } else {
            const auto path = assets->SceneFile(op.name);
            std::ifstream in(*path, std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            text = ss.str();
            label = path->generic_string();
            if (!in) {
                Log::Error("Cannot read scene file '{0}'", label);
                text.clear();
            }
        }
        try {
            op.parsed = SceneFile::ParseScene(*this, text, label);
        } catch (const SceneFileError& e) {
            Log::Error("{0}", e.what());
        } catch (const std::exception& e) {
            Log::Error("{0}: {1}", label, e.what());
        }
        if (!op.parsed) {
            // A failed load gives up its reserved handle and still counts as done, so the
            // operations behind it can go on.
            scenes.erase(op.handle);
            sceneOrder.erase(std::remove(sceneOrder.begin(), sceneOrder.end(), op.handle), sceneOrder.end());
            op.op->failed = true;
            op.op->progress = 1;
            op.op->done = true;
            return true;
        }
        // Parsed but not yet active: progress rests at 0.9 until allowActivation lets the objects
        // in.
        op.op->progress = 0.9f;
    }
    if (!op.op->allowActivation)
        return false;
    ActivateLoadedScene(op);
    return true;
}

void World::ActivateLoadedScene(LoadOp& op) {
    // The old scenes go only now, with the new one already parsed, so a load that fails leaves
    // them standing. Handles are copied first because unloading edits sceneOrder. Scenes still
    // waiting to load are left alone.
    if (op.mode == LoadSceneMode::Single) {
        std::vector<int> old;
        for (int h : sceneOrder)
            if (h != op.handle && h != ddolScene && FindScene(h) && FindScene(h)->loaded)
                old.push_back(h);
        for (int h : old)
            UnloadSceneNow(h);
    }
    SceneData* sd = FindScene(op.handle);
    if (!sd) {
        op.op->failed = true;
        op.op->done = true;
        return;
    }
    sd->loaded = true;
    std::vector<GameObject*> roots = op.parsed->TakeRoots();
    // Every root joins the scene and loses its template mark before the first hook runs, so an
    // Awake can already find objects from the other roots.
    for (GameObject* r : roots) {
        AddRoot(op.handle, r);
        r->Walk(true, [](GameObject* g) { g->isTemplate = false; });
    }
    op.parsed.reset();
    // Chosen before activation, so objects that an Awake creates without a parent land in the new
    // scene after a Single load.
    if (op.mode == LoadSceneMode::Single || activeScene < 0 || !FindScene(activeScene))
        activeScene = op.handle;
    // An Awake in one root may destroy another that hasn't had its turn; the handle then reads
    // none.
    std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
    for (auto& r : refs)
        if (GameObject* g = r.Get(); g && g->IsActiveInHierarchy())
            ActivateHierarchy(g);
    op.op->progress = 1;
    op.op->done = true;
    const Scene s(op.handle);
    // Handlers may subscribe or unsubscribe while being called, so the loop walks a copy. New
    // subscribers wait for the next event, and one removed by an earlier handler is skipped
    // because its id is no longer listed.
    const auto subs = subscriptions;
    for (const auto& sub : subs)
        if (sub.loaded && std::any_of(subscriptions.begin(), subscriptions.end(),
                                      [&](const Subscription& x) { return x.id == sub.id; }))
            sub.loaded(s, op.mode);
}

void World::UnloadSceneNow(int handle) {
    SceneData* sd = FindScene(handle);
    if (!sd)
        return;
    std::vector<Ref<GameObject>> roots(sd->roots.begin(), sd->roots.end());
    // Tells FreeHierarchy not to take roots out of the list one by one. From then on the list may
    // hold pointers to freed objects, so it must not be read before the entry is erased.
    sd->tearingDown = true;
    DestroyMany(roots);
    // Looked up again because a hook may have led to this scene being removed already.
    sd = FindScene(handle);
    if (!sd)
        return;
    const bool wasLoaded = sd->loaded;
    // The name outlives the scene, so an unload handler can still ask for it through SceneName.
    unloadedNames[handle] = sd->name;
    scenes.erase(handle);
    sceneOrder.erase(std::remove(sceneOrder.begin(), sceneOrder.end(), handle), sceneOrder.end());
    if (handle == ddolScene)
        ddolScene = -1;
    if (activeScene == handle) {
        // The first loaded scene in load order takes over. If there is none the value stays at -1,
        // and the next root object created brings in a new empty scene.
        activeScene = -1;
        for (int h : sceneOrder)
            if (FindScene(h)->loaded) {
                activeScene = h;
                break;
            }
    }
    if (!wasLoaded)
        return;
    const Scene s(handle);
    const auto subs = subscriptions;
    for (const auto& sub : subs)
        if (sub.unloaded && std::any_of(subscriptions.begin(), subscriptions.end(),
                                        [&](const Subscription& x) { return x.id == sub.id; }))
            sub.unloaded(s);
}

Scene World::GetActiveScene() const {
    return Scene(activeScene);
}

bool World::SetActiveScene(Scene s) {
    const SceneData* sd = FindScene(s.Handle());
    if (!sd || !sd->loaded)
        return false;
    activeScene = s.Handle();
    return true;
}

// Prefers a loaded scene. Only if there is none does a second pass accept one of that name still
// waiting to load.
Scene World::GetSceneByName(const std::string& name) const {
    for (int h : sceneOrder)
        if (const SceneData* sd = FindScene(h); sd && sd->name == name && sd->loaded)
            return Scene(h);
    for (int h : sceneOrder)
        if (const SceneData* sd = FindScene(h); sd && sd->name == name)
            return Scene(h);
    return Scene();
}

// Includes scenes that are queued but not yet loaded, since they enter sceneOrder with their
// request. The kept-alive scene isn't counted.
int World::SceneCount() const {
    return static_cast<int>(sceneOrder.size());
}

Scene World::GetSceneAt(int index) const {
    if (index < 0 || index >= static_cast<int>(sceneOrder.size()))
        return Scene();
    return Scene(sceneOrder[static_cast<size_t>(index)]);
}

int World::SubscribeSceneLoaded(SceneManager::LoadedHandler h) {
    const int id = nextSubscription++;
    // Both kinds of subscription share one list and one id counter, with the unused handler left
    // empty. That lets Unsubscribe work from the id alone.
    subscriptions.push_back({id, std::move(h), nullptr});
    return id;
}

int World::SubscribeSceneUnloaded(SceneManager::UnloadedHandler h) {
    const int id = nextSubscription++;
    subscriptions.push_back({id, nullptr, std::move(h)});
    return id;
}

void World::Unsubscribe(int id) {
    subscriptions.erase(std::remove_if(subscriptions.begin(), subscriptions.end(),
                                       [&](const Subscription& s) { return s.id == id; }),
                        subscriptions.end());
}

} // namespace Engine

namespace Engine {
std::string World::SceneName(int handle) const {
    if (const SceneData* sd = FindScene(handle))
        return sd->name;
    if (auto it = unloadedNames.find(handle); it != unloadedNames.end())
        return it->second;
    return {};
}
} // namespace Engine
