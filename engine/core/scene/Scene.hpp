#pragma once
#include "engine/core/object/Object.hpp"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

class GameObject;
class World;

enum class LoadSceneMode { Single, Additive };

// A handle to a loaded (or loading) scene; invalid handles answer empty.
class Scene {
public:
    Scene() = default;
    bool IsValid() const;
    bool IsLoaded() const;
    std::string GetName() const;
    int Handle() const { return handle; }
    std::vector<GameObject*> GetRootGameObjects() const;
    int RootCount() const;
    bool operator==(const Scene& o) const { return handle == o.handle; }

private:
    friend class World;
    friend class SceneManager;
    friend class GameObject;
    explicit Scene(int h) : handle(h) {}
    int handle = -1;
};

// An asynchronous load or unload. Progress goes to 0.9 when the scene is
// read; with activation held back it stays there until activation is allowed.
class AsyncOperation {
public:
    float Progress() const { return progress; }
    bool IsDone() const { return done; }
    bool AllowSceneActivation() const { return allowActivation; }
    void SetAllowSceneActivation(bool allow) { allowActivation = allow; }
    // Whether the operation failed (an unreadable scene file).
    bool Failed() const { return failed; }
    Scene GetScene() const { return scene; }

private:
    friend class World;
    float progress = 0;
    bool done = false;
    bool allowActivation = true;
    bool failed = false;
    Scene scene;
};

// Scene management of the current world.
class SceneManager {
public:
    using LoadedHandler = std::function<void(Scene, LoadSceneMode)>;
    using UnloadedHandler = std::function<void(Scene)>;

    // Queue a load; it happens at this frame's scene step. The scene is known
    // by name (valid, not loaded) at once. Unknown names log an error and give
    // an invalid scene / no operation.
    static Scene LoadScene(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name,
                                                          LoadSceneMode mode = LoadSceneMode::Single);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(const std::string& name);
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene scene);

    static Scene GetActiveScene();
    static bool SetActiveScene(Scene scene);
    static Scene GetSceneByName(const std::string& name);
    static int SceneCount();
    static Scene GetSceneAt(int index);
    // Whether a scene file of that name exists.
    static bool SceneExists(const std::string& name);

    // Notifications; the id removes the subscription (also from inside a handler).
    static int SubscribeSceneLoaded(LoadedHandler h);
    static int SubscribeSceneUnloaded(UnloadedHandler h);
    static void Unsubscribe(int id);
};

} // namespace Engine
