/*
 * Answers questions about a scene handle and passes scene management on to the world. A Scene
 * holds just a number, which its queries look up afresh in the current world's registry, so a
 * handle whose scene is gone, or one used with no current world, gives false, zero or an empty
 * result. The SceneManager functions keep no state and forward to World::Get().
 */
#include "engine/core/scene/Scene.hpp"

#include "engine/core/detail/SceneRegistry.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/world/World.hpp"

namespace Engine {

bool Scene::IsValid() const {
    World* w = World::Current();
    return w && w->Scenes().Find(handle) != nullptr;
}

// A scene that is registered but still loading is valid and not loaded, so this can be false while
// IsValid is true.
bool Scene::IsLoaded() const {
    World* w = World::Current();
    const SceneRegistry::SceneData* sd = w ? w->Scenes().Find(handle) : nullptr;
    return sd && sd->loaded;
}

std::string Scene::GetName() const {
    World* w = World::Current();
    return w ? w->Scenes().Name(handle) : std::string();
}

// Returns a copy of the list, so a caller can create or destroy roots while walking it. The
// pointers in it still belong to the scene's objects.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
    World* w = World::Current();
    const SceneRegistry::SceneData* sd = w ? w->Scenes().Find(handle) : nullptr;
    return sd ? sd->roots : std::vector<GameObject*>{};
}

// Reads the size in place, which spares the copy that GetRootGameObjects makes.
int Scene::RootCount() const {
    World* w = World::Current();
    const SceneRegistry::SceneData* sd = w ? w->Scenes().Find(handle) : nullptr;
    return sd ? static_cast<int>(sd->roots.size()) : 0;
}

Scene SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) {
    return World::Get().LoadScene(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    return World::Get().LoadSceneAsync(name, mode);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(const std::string& name) {
    // The name becomes a handle first, and the lookup's result goes on to the world without a test
    // here.
    const Scene s = World::Get().GetSceneByName(name);
    return World::Get().UnloadSceneAsync(s);
}
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene scene) {
    return World::Get().UnloadSceneAsync(scene);
}
Scene SceneManager::GetActiveScene() {
    return World::Get().GetActiveScene();
}
bool SceneManager::SetActiveScene(Scene scene) {
    return World::Get().SetActiveScene(scene);
}
Scene SceneManager::GetSceneByName(const std::string& name) {
    return World::Get().GetSceneByName(name);
}
int SceneManager::SceneCount() {
    return World::Get().SceneCount();
}
Scene SceneManager::GetSceneAt(int index) {
    return World::Get().GetSceneAt(index);
}
bool SceneManager::SceneExists(const std::string& name) {
    return World::Get().SceneExists(name);
}
int SceneManager::SubscribeSceneLoaded(LoadedHandler h) {
    return World::Get().SubscribeSceneLoaded(std::move(h));
}
int SceneManager::SubscribeSceneUnloaded(UnloadedHandler h) {
    return World::Get().SubscribeSceneUnloaded(std::move(h));
}
void SceneManager::Unsubscribe(int id) {
    World::Get().Unsubscribe(id);
}

} // namespace Engine
