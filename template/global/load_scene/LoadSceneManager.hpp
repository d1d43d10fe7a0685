#pragma once
#include "template/common/event_controller/EventController.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"

#include "engine/core/object/Behaviour.hpp"

#include <memory>

namespace Quorvane::Template::Global::LoadScene {

// Loads and unloads scenes through the engine's asynchronous scene loading
// and announces every step as a scene event.
class LoadSceneManager : public Engine::Behaviour,
                         public ILoadSceneManager,
                         public Kestrin::Core::IPostResolved {
    FF_OBJECT(LoadSceneManager)
public:
    using SceneEventController = Common::EventController::EventController<SceneEvent, SceneEventParametrs>;

    LoadSceneManager() = default;
    ~LoadSceneManager() override;

    void PostResolved() override;

    void LoadScene(const std::string& sceneName, Engine::LoadSceneMode loadMode) override;
    bool UnloadScene(const std::string& sceneName) override;

    void AddListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                          Common::EventController::EventContextType eventContextType) override;
    void RemoveListenerByKey(Common::EventController::EventKey eventClass, const Listener& action,
                             Common::EventController::EventContextType eventContextType) override;

    SceneEventController& EventControllerOf() { return Controller(); }

protected:
    void OnDestroy() override;

private:
    Engine::Routine LoadingProcess(std::string sceneName, Engine::LoadSceneMode loadSceneMode);
    void OnSceneLoad(Engine::Scene scene, Engine::LoadSceneMode mode);
    void OnSceneUnload(Engine::Scene scene);
    // Listeners may arrive before the start-up (from beans resolved earlier);
    // the controller exists from the first use.
    SceneEventController& Controller();
    void Unsubscribe();

    std::unique_ptr<SceneEventController> eventController;
    int loadedSubscription = 0;
    int unloadedSubscription = 0;
};

} // namespace Quorvane::Template::Global::LoadScene
