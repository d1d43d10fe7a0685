/*
 * Registers the scene context and decides when its start-up runs. Awake links the global registry
 * and, if a global context is present or no global scene can be awaited, initialises prototypes
 * and then singletons at once. Otherwise it loads the global scene and leaves that same sequence
 * to OnSceneLoaded. A nonzero `subscription` marks the wait in between, and OnDestroy ends both
 * the wait and the registration.
 */
#include "template/kestrin/core/SceneContext.hpp"

#include "template/kestrin/core/GlobalContext.hpp"

#include "engine/core/scene/Scene.hpp"
#include "engine/core/util/Log.hpp"

namespace Quorvane::Template::Kestrin::Core {

FF_TYPE(SceneContext, "Quorvane.Template.Kestrin.Core.SceneContext", BaseKestrinContext) {
    t.Field("GlobalContextSceneName", &SceneContext::GlobalContextSceneName);
}

Engine::Ref<SceneContext> SceneContext::instance;
std::mutex SceneContext::SyncRoot;

// A context registers itself in Awake, so a call made earlier, or after its OnDestroy, throws
// instead of returning null.
SceneContext& SceneContext::Instance() {
    if (SceneContext* present = instance.Get())
        return *present;
    std::lock_guard<std::mutex> lock(SyncRoot);
    if (SceneContext* present = instance.Get())
        return *present;
    throw KestrinException("SceneContext is not initialized");
}

bool SceneContext::TryLinkGlobalContext() {
    // A scene without a global context is a normal case: asked without an exception.
    GlobalContext* global = GlobalContext::InstanceOrNone();
    if (!global)
        return false;
    // Both callers link before InitSingletons, so the global beans are visible when the scene's
    // own are set up.
    SetGlobalContext(global->SingletonContext());
    return true;
}

void SceneContext::Awake() {
    if (!instance.Get())
        instance = Engine::Ref<SceneContext>(this);
    else if (instance.Get() != this)
        throw KestrinException("Kestrin Context duplication");

    if (!TryLinkGlobalContext()) {
        if (!GlobalContextSceneName.empty()) {
            Engine::SceneManager::LoadScene(GlobalContextSceneName, Engine::LoadSceneMode::Additive);
            Engine::Log::Warning("Loading additive scene ({0})", GlobalContextSceneName);
            // Without a valid scene there is nothing to wait for, and control falls through to a
            // start without the global context.
            if (Engine::SceneManager::GetSceneByName(GlobalContextSceneName).IsValid()) {
                // The handler holds a weak handle: the context may go before the scene arrives.
                Engine::Ref<SceneContext> self(this);
                subscription = Engine::SceneManager::SubscribeSceneLoaded(
                    [self](Engine::Scene scene, Engine::LoadSceneMode mode) {
                        if (SceneContext* context = self.Get())
                            context->OnSceneLoaded(scene, mode);
                    });
                // OnSceneLoaded runs the two Init calls later; going on here would run them twice.
                return;
            }
        }
        if (IsDebug)
            Engine::Log::Info("Working without Global Kestrin Context");
    }
    InitPrototypeConfigs();
    InitSingletons();
}

void SceneContext::OnSceneLoaded(Engine::Scene scene, Engine::LoadSceneMode /*mode*/) {
    // Other scenes may load during the wait; they leave the subscription in place.
    if (scene.GetName() != GlobalContextSceneName)
        return;
    // Dropped before start-up, so a later load of the same scene cannot initialise the context
    // again.
    Engine::SceneManager::Unsubscribe(subscription);
    subscription = 0;
    if (!TryLinkGlobalContext() && IsDebug)
        Engine::Log::Info("Working without Global Kestrin Context");
    InitPrototypeConfigs();
    InitSingletons();
    if (IsDebug)
        Engine::Log::Warning("Global context and additive scene ({0}) was created by local context (on scene "
                             "{1})\nThat shoudn't happen in properly executed project",
                             GlobalContextSceneName, Engine::SceneManager::GetActiveScene().GetName());
}

void SceneContext::OnDestroy() {
    if (subscription != 0) {
        Engine::SceneManager::Unsubscribe(subscription);
        subscription = 0;
    }
    // A duplicate rejected by Awake must not unregister the first context when it is destroyed.
    if (instance.Get() == this)
        instance = nullptr;
}

} // namespace Quorvane::Template::Kestrin::Core
