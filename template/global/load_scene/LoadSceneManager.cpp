/*
 * Drives asynchronous scene loads and unloads and reports them through one event controller. A
 * load request raises its event at once and starts a coroutine that waits for the data, permits
 * activation and makes the scene the active one. The loaded and unloaded events come from the
 * engine's callbacks instead, which are subscribed in PostResolved and dropped in OnDestroy or the
 * destructor.
 */
#include "template/global/load_scene/LoadSceneManager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/scene/Scene.hpp"
#include "engine/core/util/Log.hpp"
#include "engine/core/world/World.hpp"

namespace Quorvane::Template::Global::LoadScene {

using Common::EventController::EventContextType;
using Common::EventController::EventKey;

LoadSceneManager::~LoadSceneManager() {
    Unsubscribe();
}

LoadSceneManager::SceneEventController& LoadSceneManager::Controller() {
    // Without automatic unloading: the controller's own subscription goes
    // through AddListener here, which needs the stored controller.
    if (!eventController)
        eventController = std::make_unique<SceneEventController>(this, false);
    return *eventController;
}

void LoadSceneManager::PostResolved() {
    GetGameObject()->SetActive(true);
    Controller().SubscribeOnSceneUnload();
    // Dropping earlier subscriptions first keeps a repeated call from leaving two sets of
    // callbacks, which would raise each load and unload event twice.
    Unsubscribe();
    // The callbacks capture this, so they must be removed before the object is gone.
    loadedSubscription = Engine::SceneManager::SubscribeSceneLoaded(
        [this](Engine::Scene scene, Engine::LoadSceneMode mode) { OnSceneLoad(scene, mode); });
    unloadedSubscription =
        Engine::SceneManager::SubscribeSceneUnloaded([this](Engine::Scene scene) { OnSceneUnload(scene); });
}

void LoadSceneManager::OnDestroy() {
    Unsubscribe();
}

void LoadSceneManager::Unsubscribe() {
    // Without a current world the engine's scene manager is not touched and the ids keep their
    // values.
    if (!Engine::World::Current())
        return;
    if (loadedSubscription)
        Engine::SceneManager::Unsubscribe(loadedSubscription);
    if (unloadedSubscription)
        Engine::SceneManager::Unsubscribe(unloadedSubscription);
    // An id of 0 means not subscribed, so a second call, from the destructor after OnDestroy, does
    // nothing.
    loadedSubscription = unloadedSubscription = 0;
}

void LoadSceneManager::AddListenerByKey(EventKey eventClass, const Listener& action,
                                        EventContextType eventContextType) {
    Controller().AddListenerByKey(eventClass, action, eventContextType);
}

void LoadSceneManager::RemoveListenerByKey(EventKey eventClass, const Listener& action,
                                           EventContextType eventContextType) {
    Controller().RemoveListenerByKey(eventClass, action, eventContextType);
}

void LoadSceneManager::LoadScene(const std::string& sceneName, Engine::LoadSceneMode loadMode) {
    // Listeners run before the load is requested, which lets the loading view note the awaited
    // name before the matching load event can arrive.
    Controller().RaiseEvent<BeforeLoadSceneEvent>(SceneEventParametrs{Engine::Scene(), sceneName, loadMode});
    StartCoroutine(LoadingProcess(sceneName, loadMode));
}

// The name is taken by value because the coroutine goes on after LoadScene has returned; a
// reference to the caller's string could dangle.
Engine::Routine LoadSceneManager::LoadingProcess(std::string sceneName, Engine::LoadSceneMode loadSceneMode) {
    // An unknown scene is reported by the engine; no event follows.
    std::shared_ptr<Engine::AsyncOperation> op =
        Engine::SceneManager::LoadSceneAsync(sceneName, loadSceneMode);
    if (!op)
        co_return;
    // Activation is held back while the data loads. Progress of 0.9 counts as ready, and only
    // then, at the end of a frame, may the scene activate.
    op->SetAllowSceneActivation(false);
    while (op->Progress() < 0.9f) {
        // Leaving on failure avoids waiting every frame for progress that may never come. No event
        // is raised here; the loading view finds out by polling for the scene.
        if (op->Failed())
            co_return;
        co_await Engine::NextFrame{};
    }
    co_await Engine::EndOfFrame{};
    op->SetAllowSceneActivation(true);
    while (!op->IsDone()) {
        if (op->Failed())
            co_return;
        co_await Engine::NextFrame{};
    }
    co_await Engine::EndOfFrame{};
    Engine::SceneManager::SetActiveScene(Engine::SceneManager::GetSceneByName(sceneName));
}

bool LoadSceneManager::UnloadScene(const std::string& sceneName) {
    const Engine::Scene scene = Engine::SceneManager::GetSceneByName(sceneName);
    if (!scene.IsValid())
        return false;
    // Raised before the unload is requested, so listeners receive a scene that was just checked as
    // valid. An unload has no load mode; Single only fills the field.
    Controller().RaiseEvent<BeforeUnloadSceneEvent>(
        SceneEventParametrs{scene, sceneName, Engine::LoadSceneMode::Single});
    Engine::SceneManager::UnloadSceneAsync(scene);
    // True means the unload was requested, not finished: UnloadSceneEvent follows from
    // OnSceneUnload.
    return true;
}

void LoadSceneManager::OnSceneLoad(Engine::Scene scene, Engine::LoadSceneMode mode) {
    Controller().RaiseEvent<LoadSceneEvent>(SceneEventParametrs{scene, scene.GetName(), mode});
}

void LoadSceneManager::OnSceneUnload(Engine::Scene scene) {
    Controller().RaiseEvent<UnloadSceneEvent>(
        SceneEventParametrs{scene, scene.GetName(), Engine::LoadSceneMode::Single});
}

FF_TYPE(LoadSceneManager, "Quorvane.Template.Global.LoadScene.LoadSceneManager", Engine::Behaviour) {
    t.Implements<ILoadSceneManager, Kestrin::Core::IPostResolved>().Singleton().PostResolveDependency<>();
}

} // namespace Quorvane::Template::Global::LoadScene
