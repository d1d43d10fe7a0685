#pragma once
// The engine instance: owns every scene object, scene, asset and engine system,
// and runs the frame. One world is current at a time; the static facades
// (Time, SceneManager, AssetDatabase, Destroy, ...) act on it.
//
// Frame order: poll (systems), advance time, fixed steps (first-frame hooks of
// new behaviours, FixedUpdate, systems' fixed step: physics and triggers),
// first-frame hooks, Update, routines waiting for the next frame or for time,
// LateUpdate, scene-load progress, systems' late phase, render, end-of-frame
// routines, deferred destruction.
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/scene/Scene.hpp"
#include "engine/core/time/Time.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace Engine {

class AssetStore;
class BehaviourScheduler;
class ObjectRegistry;
class RoutineScheduler;
class StagedScene;
class SceneRegistry;
struct SceneOp;
struct SceneLoadInParts;

// An engine module that takes part in the frame (physics, input, rendering, audio).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Lower runs first within a phase.
    virtual int Order() const { return 0; }
    virtual void OnFrameBegin() {}            // poll input and platform events
    virtual void OnFixedStep(float /*dt*/) {} // after the FixedUpdate hooks of this step
    virtual void OnLateFrame() {}             // after LateUpdate and the scene step
    virtual void OnRender() {}
    virtual void OnFrameEnd() {}                     // after end-of-frame routines
    virtual void OnObjectDestroyed(Object* /*o*/) {} // before its memory goes
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}
};

class World {
public:
    static constexpr std::chrono::microseconds DefaultSceneBuildBudget{4000};

    struct Options {
        std::filesystem::path assetsDir; // empty: $FF_ASSETS, else ./assets
        uint64_t seed = 0;               // 0: from the clock
        std::filesystem::path dataDir;   // user data folder; empty: the platform's default
        bool logToConsole = true;
        // Main-thread time each frame may spend making the objects of a large
        // scene that loads asynchronously.
        std::chrono::microseconds sceneBuildBudget = DefaultSceneBuildBudget;
    };
    explicit World(Options options);
    World() : World(Options{}) {}
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current() { return current; }
    static World& Get();

    // ---- the frame
    // Runs one frame whose real (unscaled) length is `dt` seconds.
    void Frame(float dt);
    // Runs frames of `frameDt` until `seconds` of unscaled time have passed.
    void Advance(float seconds, float frameDt = 1.0f / 60.0f);
    int64_t FramesRun() const { return time.frameCount; }
    TimeState& GetTimeState() { return time; }
    bool InFrame() const { return inFrame; }

    // ---- application events
    void NotifyApplicationPause(bool paused);
    void NotifyApplicationQuit();
    bool QuitRequested() const { return quitRequested; }
    void RequestQuit() { quitRequested = true; }

    // ---- systems
    template <class T> T& GetOrAddSystem() {
        auto it = systemsByType.find(std::type_index(typeid(T)));
        if (it != systemsByType.end())
            return *static_cast<T*>(it->second);
        auto s = std::make_unique<T>();
        T& ref = *s;
        AddSystem(std::type_index(typeid(T)), std::move(s));
        return ref;
    }
    template <class T> T* FindSystem() const {
        auto it = systemsByType.find(std::type_index(typeid(T)));
        return it == systemsByType.end() ? nullptr : static_cast<T*>(it->second);
    }

    // ---- objects
    // Where CreateObject puts a root object unless told otherwise.
    static constexpr int InActiveScene = -2;
    GameObject* CreateObject(const std::string& name, Transform* parent, bool rect,
                             int sceneHandle = InActiveScene);
    // A template object: outside every scene, no lifecycle calls.
    GameObject* CreateTemplateObject(const std::string& name, bool rect);
    void Destroy(Object* o);
    void DestroyImmediate(Object* o);
    void DontDestroyOnLoad(GameObject* o);
    GameObject* Instantiate(const GameObject* original, const Vector3* position, const Quaternion* rotation,
                            Transform* parent);
    // An object by "Root" or "Root/Child/..." path in any loaded scene, the
    // kept-alive objects last; with `activeOnly`, the first match that is active
    // in its hierarchy. Bots and tests find what a player sees this way.
    GameObject* FindByPath(std::string_view path, bool activeOnly = false) const;
    size_t LiveObjectCount() const;

    // ---- scenes
    Scene LoadScene(const std::string& name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name, LoadSceneMode mode);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);
    // Loads at once, outside the frame (start-up and tests); false on failure.
    bool LoadSceneNow(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    // Loads a scene from JSON text at once, named `name` (tests).
    bool LoadSceneFromText(const std::string& name, const std::string& json, LoadSceneMode mode);
    // Defines a scene by JSON text so that it can be loaded by name like a file (tests).
    void DefineScene(const std::string& name, const std::string& json);
    // Main-thread time a frame spends making the objects of a large scene (at
    // least one object a frame, also at zero).
    std::chrono::microseconds SceneBuildBudget() const { return sceneBuildBudget; }
    void SetSceneBuildBudget(std::chrono::microseconds budget);
    // Whether an asynchronous load ends on the same frame on every machine: the
    // frame after it is asked for waits for the file and makes every object,
    // and the next activates them. For worlds on a manual clock (headless runs,
    // screenshots, the bots, replays), whose frames must not depend on how fast
    // the machine is or what else runs on it; a world in real time spreads the
    // work over frames within the build budget instead.
    bool FrameExactLoads() const { return frameExactLoads; }
    void SetFrameExactLoads(bool exact) { frameExactLoads = exact; }
    Scene GetActiveScene() const;
    bool SetActiveScene(Scene s);
    Scene GetSceneByName(const std::string& name) const;
    int SceneCount() const;
    Scene GetSceneAt(int index) const;
    bool SceneExists(const std::string& name) const;
    int SubscribeSceneLoaded(SceneManager::LoadedHandler h);
    int SubscribeSceneUnloaded(SceneManager::UnloadedHandler h);
    void Unsubscribe(int id);
    // The scene that kept-alive objects move to.
    Scene DontDestroyOnLoadScene() const;
    // The scenes by handle (engine core: scenes and transforms read their roots there).
    SceneRegistry& Scenes() { return *scenes; }
    const SceneRegistry& Scenes() const { return *scenes; }
    // Where a root stands in a scene's root list (its size when absent): the
    // place the root remembers, checked, else a search from the back.
    static size_t RootPlace(const std::vector<GameObject*>& roots, GameObject* go);
    // Roots from `from` on remember their places again after an insertion or removal.
    static void RenumberRoots(std::vector<GameObject*>& roots, size_t from);

    // ---- assets
    AssetStore& Assets() { return *assets; }
    const std::filesystem::path& AssetsDir() const { return assetsDir; }
    // The user data folder given on the command line, or empty for the platform's default.
    const std::filesystem::path& DataDir() const { return dataDir; }

    RoutineScheduler& Routines() { return *routines; }

    // ---- used by engine modules
    // Delivers a trigger contact to every enabled behaviour of the object.
    void SendTriggerEnter(GameObject* go, Collider& other);

    // ---- used by components
    void OnBehaviourEnabledChanged(Behaviour* b);
    void OnComponentAdded(GameObject* go, Component* c);
    void SetObjectActive(GameObject* go, bool on);
    void OnParentChanged(GameObject* go, Transform* oldParent, bool wasActiveInHierarchy);

private:
    friend class GameObject;
    friend struct StagingAccess;
    friend class RoutineScheduler;

    void AddSystem(std::type_index t, std::unique_ptr<EngineSystem> s);
    // The systems of this moment; a handful, so no allocation on the frame path.
    struct SystemList {
        std::array<EngineSystem*, 16> fixed{};
        std::vector<EngineSystem*> more;
        size_t count = 0;
        EngineSystem* const* begin() const { return more.empty() ? fixed.data() : more.data(); }
        EngineSystem* const* end() const { return begin() + count; }
    };
    SystemList SystemsSnapshot() const;

    // The phases of a frame, in order (Frame).
    void BeginFrame(float dt);
    void RunFixedSteps(float scaled);
    void RunUpdatePhases(float scaled);
    void EndFrame();

    std::vector<Ref<Behaviour>> ApplicationEventTargets() const;

    // Scenes (WorldScenes.cpp).
    // `wait`: every queued load completes now (start-up and tests), a large
    // one included; otherwise a large load goes on over the next frames.
    void ProcessSceneOps(bool wait = false);
    bool StepSceneOp(SceneOp& op, bool wait);
    bool ParseQueuedScene(SceneOp& op);
    // For a large scene: its reading and parsing queued on the reader thread;
    // none for a small one, read at its scene step.
    std::shared_ptr<SceneLoadInParts> StartInParts(const SceneOp& op);
    // False while the load goes on in later frames; true once it is done
    // (op.parsed set) or failed (op.parsed empty, the error logged).
    bool StepInParts(SceneOp& op, bool wait);
    // Ends the large-scene part of a load: staged objects of an unfinished
    // build go, the parsed document is freed on the reader thread.
    void ReleaseInParts(SceneOp& op);
    // At shutdown: every queued load given up, the reader thread joined.
    void CancelSceneLoads();
    void ActivateLoadedScene(SceneOp& op);
    void UnloadSceneNow(int handle);
    // The active scene, made (empty, "Untitled") when there is none yet.
    int ActiveSceneOrNew();

    // Objects (WorldObjects.cpp).
    void FlushDestroyed();
    void DestroyNow(GameObject* go);
    void DestroyMany(const std::vector<Ref<GameObject>>& roots);
    void RunDestroyHooks(GameObject* root);
    void FreeHierarchy(GameObject* root);
    void DestroyComponentNow(Component* c);
    void AddRoot(int scene, GameObject* go);
    void RemoveRoot(GameObject* go);

    // Activation (WorldActivation.cpp).
    void ActivateHierarchy(GameObject* go);
    void DeactivateHierarchy(GameObject* go);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);

    static World* current;

    std::filesystem::path assetsDir;
    std::filesystem::path dataDir;
    TimeState time;
    bool inFrame = false;
    bool quitRequested = false;
    bool quitNotified = false;

    std::chrono::microseconds sceneBuildBudget = DefaultSceneBuildBudget;
    bool frameExactLoads = false;
    int activating = 0;           // inside an activation walk
    uint64_t activationEpoch = 0; // moves on every activation or parent change

    std::unique_ptr<ObjectRegistry> objects;
    std::unique_ptr<BehaviourScheduler> behaviours;
    std::unique_ptr<SceneRegistry> scenes;
    std::unique_ptr<AssetStore> assets;
    std::unique_ptr<RoutineScheduler> routines;
    std::vector<std::unique_ptr<EngineSystem>> systems;
    std::unordered_map<std::type_index, EngineSystem*> systemsByType;
};

} // namespace Engine
