#pragma once
// Internal to the engine core: the scenes of a world by handle, in the order
// the game counts them, the scenes defined by text, the queue of loads and
// unloads, and who is told when a scene loaded or unloaded.
#include "engine/core/scene/Scene.hpp"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Engine {

class GameObject;
class StagedScene;
class WorkerThread;
// A large scene read and parsed on another thread, then made over frames.
struct SceneLoadInParts;

// A queued load or unload, done in order at the scene step of a frame.
struct SceneOp {
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    bool unload = false;
    int handle = -1; // none
    std::shared_ptr<AsyncOperation> op;
    std::unique_ptr<StagedScene> parsed;
    bool parseAttempted = false;
    bool cancelled = false; // the scene was unloaded before it finished loading
    std::shared_ptr<SceneLoadInParts> inParts;
};

class SceneRegistry {
public:
    static constexpr int NoScene = -1;

    struct SceneData {
        std::string name;
        std::vector<GameObject*> roots;
        bool loaded = false;
        bool unloading = false;
        bool tearingDown = false; // every root is being destroyed
    };

    SceneRegistry();
    ~SceneRegistry();

    // A new scene of that name, counted last.
    int NewHandle(const std::string& name);
    SceneData* Find(int handle);
    const SceneData* Find(int handle) const;
    // Forgets the scene; its handle still answers its name once it was unloaded.
    void Erase(int handle, bool rememberName);
    // The scene's name, also after it was unloaded.
    std::string Name(int handle) const;
    // The first loaded scene of that name, else the first of that name.
    int ByName(const std::string& name) const;
    const std::vector<int>& Order() const { return order; }
    // Takes the scene out of the counted scenes (the kept-alive scene).
    void Uncount(int handle);

    int active = NoScene;
    int dontDestroyOnLoad = NoScene;

    // Scenes defined by JSON text (tests), loaded by name like files.
    std::unordered_map<std::string, std::string> defined;
    std::list<SceneOp> ops;
    // Reads and parses large scenes; made with the first one, joined by the
    // world before it goes.
    std::unique_ptr<WorkerThread> reader;

    int SubscribeLoaded(SceneManager::LoadedHandler h);
    int SubscribeUnloaded(SceneManager::UnloadedHandler h);
    void Unsubscribe(int id);
    void UnsubscribeAll() { subscriptions.clear(); }
    void NotifyLoaded(Scene s, LoadSceneMode mode);
    void NotifyUnloaded(Scene s);

    void Clear();

private:
    struct Subscription {
        int id;
        SceneManager::LoadedHandler loaded;
        SceneManager::UnloadedHandler unloaded;
    };
    // Calls `call` for every subscription of this moment that is still
    // subscribed when its turn comes (a handler may unsubscribe others).
    template <class F> void Notify(F&& call);

    std::map<int, SceneData> scenes;
    std::vector<int> order;
    int nextHandle = 1;
    // Names of unloaded scenes, so that their handles still answer their name.
    std::unordered_map<int, std::string> unloadedNames;
    std::vector<Subscription> subscriptions;
    int nextSubscription = 1;
};

} // namespace Engine
