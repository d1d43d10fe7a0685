#pragma once
// The scene events: raised by the scene loading manager.
#include "template/common/event_controller/BaseEvent.hpp"

#include "engine/core/scene/Scene.hpp"

#include <string>

namespace Quorvane::Template::Global::LoadScene {

// Family base; never raised itself.
class SceneEvent : public Common::EventController::BaseEvent {};
// A scene load was requested.
class BeforeLoadSceneEvent : public SceneEvent {};
// A scene finished loading.
class LoadSceneEvent : public SceneEvent {};
// A scene unload was requested.
class BeforeUnloadSceneEvent : public SceneEvent {};
// A scene was unloaded.
class UnloadSceneEvent : public SceneEvent {};

struct SceneEventParametrs {
    Engine::Scene Scene; // invalid for BeforeLoadSceneEvent
    std::string SceneName;
    Engine::LoadSceneMode LoadMode = Engine::LoadSceneMode::Single;
};

} // namespace Quorvane::Template::Global::LoadScene
