#include "engine/core/world/World.hpp"

#include "engine/core/detail/AssetStore.hpp"
#include "engine/core/detail/BehaviourScheduler.hpp"
#include "engine/core/detail/HookGuard.hpp"
#include "engine/core/detail/ObjectRegistry.hpp"
#include "engine/core/detail/SceneReader.hpp"
#include "engine/core/detail/SceneRegistry.hpp"
#include "engine/core/object/LayerNames.hpp"
#include "engine/core/time/RoutineScheduler.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/util/Random.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace Engine {

World* World::current = nullptr;

namespace {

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
    current = this;
    assetsDir = ResolveAssets(options.assetsDir);
    dataDir = options.dataDir;
    sceneBuildBudget = std::max(options.sceneBuildBudget, std::chrono::microseconds(0));
    const uint64_t seed =
        options.seed ? options.seed
                     : static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    Random::InitState(seed);
    objects = std::make_unique<ObjectRegistry>();
    behaviours = std::make_unique<BehaviourScheduler>();
    scenes = std::make_unique<SceneRegistry>();
    routines = std::make_unique<RoutineScheduler>();
    assets = std::make_unique<AssetStore>(*this, assetsDir);
    // The project's layer names come before any scene or template that names a layer.
    ResetLayerNames();
    if (assets->Exists("Layers"))
        if (auto* names = dynamic_cast<LayerNames*>(assets->Load("Layers", LayerNames::StaticType())))
            names->Apply();
}

World::~World() {
    World* previous = current;
    current = this;
    // Loads under way stop first, while every engine part is still there to
    // take back what they had made.
    CancelSceneLoads();
    // Every live object gets its hooks before any memory goes (services may
    // stop threads that talk to each other); no scene notifications at the end.
    scenes->UnsubscribeAll();
    std::vector<Ref<GameObject>> roots;
    std::vector<int> order = scenes->Order();
    if (scenes->dontDestroyOnLoad >= 0)
        order.push_back(scenes->dontDestroyOnLoad);
    for (int h : order)
        if (SceneRegistry::SceneData* sd = scenes->Find(h)) {
            sd->tearingDown = true;
            roots.insert(roots.end(), sd->roots.begin(), sd->roots.end());
        }
    DestroyMany(roots);
    scenes->Clear();
    routines->Clear();
    assets->Release();
    while (objects->Count() > 0) {
        GameObject* go = objects->Last();
        GameObject* root = go->GetTransform()->GetRoot()->GetGameObject();
        DestroyNow(root);
    }
    systems.clear();
    systemsByType.clear();
    assets.reset();
    routines.reset();
    scenes.reset();
    behaviours.reset();
    objects.reset();
    current = previous == this ? nullptr : previous;
}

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
    std::stable_sort(systems.begin(), systems.end(),
                     [](const auto& a, const auto& b) { return a->Order() < b->Order(); });
}

// A system made during a phase (a component's hook creating physics, say)
// joins from the next phase on; the phase in progress walks a snapshot.
World::SystemList World::SystemsSnapshot() const {
    SystemList out;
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
    if (dt < 0)
        dt = 0;
    inFrame = true;
    behaviours->CompactIfDirty();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnFrameBegin();
    BeginFrame(dt);
    const float scaled = std::min(dt, time.maximumDeltaTime) * time.timeScale;
    RunFixedSteps(scaled);
    RunUpdatePhases(scaled);
    ProcessSceneOps();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnLateFrame();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnRender();
    EndFrame();
    inFrame = false;
}

void World::BeginFrame(float dt) {
    time.unscaledDeltaTime = dt;
    time.unscaledTime += dt;
    ++time.frameCount;
}

// Fixed steps in game time: first-frame hooks of new behaviours, FixedUpdate,
// then the systems' fixed step (physics and triggers).
void World::RunFixedSteps(float scaled) {
    time.fixedAccumulator += scaled;
    while (time.fixedAccumulator >= time.fixedDeltaTime && time.fixedDeltaTime > 0) {
        time.fixedAccumulator -= time.fixedDeltaTime;
        time.inFixedStep = true;
        time.deltaTime = time.fixedDeltaTime;
        behaviours->RunPendingStarts();
        behaviours->Dispatch(BehaviourScheduler::Phase::FixedUpdate);
        for (EngineSystem* sys : SystemsSnapshot())
            sys->OnFixedStep(time.fixedDeltaTime);
        time.inFixedStep = false;
    }
}

// First-frame hooks, Update, routines waiting for the next frame or for time, LateUpdate.
void World::RunUpdatePhases(float scaled) {
    time.deltaTime = scaled;
    time.gameTime += scaled;
    behaviours->RunPendingStarts();
    behaviours->Dispatch(BehaviourScheduler::Phase::Update);
    routines->RunFrame(time.gameTime, time.unscaledTime);
    behaviours->Dispatch(BehaviourScheduler::Phase::LateUpdate);
}

// End-of-frame routines, deferred destruction, the systems' end of frame.
void World::EndFrame() {
    routines->RunEndOfFrame();
    FlushDestroyed();
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnFrameEnd();
}

void World::Advance(float seconds, float frameDt) {
    if (frameDt <= 0)
        frameDt = 1.0f / 60.0f;
    double done = 0;
    while (done + 1e-6 < seconds) {
        const float dt = static_cast<float>(std::min<double>(frameDt, seconds - done));
        Frame(dt);
        done += dt;
    }
}

// Application events go to every woken behaviour on an active object, enabled or not.
std::vector<Ref<Behaviour>> World::ApplicationEventTargets() const {
    std::vector<Ref<Behaviour>> targets;
    for (auto& o : objects->All())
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
    quitNotified = true;
    for (auto& t : ApplicationEventTargets())
        if (Behaviour* b = t.Get())
            FF_SAFE_HOOK("OnApplicationQuit", b, b->OnApplicationQuit())
    for (EngineSystem* sys : SystemsSnapshot())
        sys->OnApplicationQuit();
}

} // namespace Engine
