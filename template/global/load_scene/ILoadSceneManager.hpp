#pragma once
#include "template/common/event_controller/IEventController.hpp"
#include "template/global/load_scene/SceneEvents.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <string>

namespace Quorvane::Template::Global::LoadScene {

class ILoadSceneManager : public virtual Kestrin::Core::IBean,
                          public Common::EventController::IEventController<SceneEvent, SceneEventParametrs> {
    FF_INTERFACE(ILoadSceneManager)
public:
    // Raises BeforeLoadSceneEvent, then loads the scene asynchronously.
    virtual void LoadScene(const std::string& sceneName, Engine::LoadSceneMode loadMode) = 0;
    // False when no loaded scene has that name; otherwise raises
    // BeforeUnloadSceneEvent and starts the unload.
    virtual bool UnloadScene(const std::string& sceneName) = 0;
};

} // namespace Quorvane::Template::Global::LoadScene
