#pragma once
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include "engine/core/scene/Scene.hpp"

#include <mutex>
#include <string>

namespace Quorvane::Template::Kestrin::Core {

// The context of one loaded game scene. It sees the global context's beans
// through the shared global registry; when the scene is opened on its own it
// loads the global scene first and starts once the global context has.
class SceneContext : public BaseKestrinContext {
    FF_OBJECT(SceneContext)
public:
    SceneContext() = default;

    // The name of the scene that holds the global context.
    std::string GlobalContextSceneName;

    // The registered scene context; KestrinException when there is none.
    static SceneContext& Instance();

    // Whether start-up waits for the global scene to load.
    bool IsWaitingForGlobalScene() const { return subscription != 0; }

protected:
    void Awake() override;
    void OnDestroy() override;
    void OnSceneLoaded(Engine::Scene scene, Engine::LoadSceneMode mode);

private:
    // Links the global registry; false when there is no global context yet.
    bool TryLinkGlobalContext();

    int subscription = 0;
    static Engine::Ref<SceneContext> instance;
    static std::mutex SyncRoot;
};

} // namespace Quorvane::Template::Kestrin::Core
