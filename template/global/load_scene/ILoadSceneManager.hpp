#pragma once
#include "template/common/event_controller/IEventController.hpp"
#include "template/common/event_controller/ISceneUnloadNotifier.hpp"
#include "template/global/load_scene/SceneEvents.hpp"
#include "template/kestrin/core/IBean.hpp"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace Quorvane::Template::Global::LoadScene {

class ILoadSceneManager : public Common::EventController::ISceneUnloadNotifier,
                          public Common::EventController::IEventController<SceneEvent, SceneEventParametrs> {
    FF_INTERFACE(ILoadSceneManager)
public:
    // Raises BeforeLoadSceneEvent, then loads the scene asynchronously.
    virtual void LoadScene(const std::string& sceneName, Engine::LoadSceneMode loadMode) = 0;
    // False when no loaded scene has that name; otherwise raises
    // BeforeUnloadSceneEvent and starts the unload.
    virtual bool UnloadScene(const std::string& sceneName) = 0;

    // Word for a scene still to be loaded ("start the level at once" after
    // Replay or Next): this service outlives the scene that leaves it, and
    // the next scene takes it once.
    void LeaveWord(const std::string& word, const std::string& value = {}) {
        words.emplace_back(word, value);
    }
    bool TakeWord(const std::string& word) {
        std::string value;
        return TakeWord(word, value);
    }
    // The word with the value it was left with.
    bool TakeWord(const std::string& word, std::string& value) {
        auto it = std::find_if(words.begin(), words.end(), [&](const auto& w) { return w.first == word; });
        if (it == words.end())
            return false;
        value = it->second;
        words.erase(it);
        return true;
    }

    // Every manager hands unload listeners to its own unload event the same
    // way: one Global listener each, kept so that it can be removed again.
    void AddSceneUnloadListener(Common::EventController::ISceneUnloadListener* listener) final {
        const Common::EventController::Action<SceneEventParametrs> action(
            [listener](const SceneEventParametrs&) { listener->OnSceneUnloaded(); });
        unloadListeners.emplace_back(listener, action);
        AddListener<UnloadSceneEvent>(action, Common::EventController::EventContextType::Global);
    }
    void RemoveSceneUnloadListener(Common::EventController::ISceneUnloadListener* listener) final {
        auto it = std::find_if(unloadListeners.begin(), unloadListeners.end(),
                               [&](const auto& entry) { return entry.first == listener; });
        if (it == unloadListeners.end())
            return;
        const auto action = it->second;
        unloadListeners.erase(it);
        RemoveListener<UnloadSceneEvent>(action, Common::EventController::EventContextType::Global);
    }

private:
    std::vector<std::pair<std::string, std::string>> words;
    std::vector<std::pair<Common::EventController::ISceneUnloadListener*,
                          Common::EventController::Action<SceneEventParametrs>>>
        unloadListeners;
};

} // namespace Quorvane::Template::Global::LoadScene
