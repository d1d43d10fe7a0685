#include "template/kestrin/core/GlobalContext.hpp"

#include "engine/core/object/GameObject.hpp"

namespace Quorvane::Template::Kestrin::Core {

FF_TYPE(GlobalContext, "Quorvane.Template.Kestrin.Core.GlobalContext", BaseKestrinContext) {}

Engine::Ref<GlobalContext> GlobalContext::instance;
std::mutex GlobalContext::SyncRoot;

GlobalContext& GlobalContext::Instance() {
    if (GlobalContext* present = InstanceOrNone())
        return *present;
    throw NotInitializedException("GlobalContext is not initialized");
}

GlobalContext* GlobalContext::InstanceOrNone() {
    if (GlobalContext* present = instance.Get())
        return present;
    std::lock_guard<std::mutex> lock(SyncRoot);
    return instance.Get();
}

void GlobalContext::Awake() {
    if (instance.Get()) {
        // Another global context lives (the global scene was loaded again): this one goes quietly.
        Engine::Destroy(GetGameObject());
        return;
    }
    // Registered before the init steps, so code they run can already call Instance.
    instance = Engine::Ref<GlobalContext>(this);
    for (auto& preset : SingletonBeanPresetObjects)
        if (Engine::GameObject* g = preset.Get())
            Engine::DontDestroyOnLoad(g);
    InitPrototypeConfigs();
    InitSingletons();
    Engine::DontDestroyOnLoad(GetGameObject());
}

void GlobalContext::OnDestroy() {
    // A duplicate discarded in Awake also ends here, and must leave the live context registered.
    if (instance.Get() == this)
        instance = nullptr;
}

void GlobalContext::ScannedSingletonDestroyOnLoad(Engine::GameObject* root) {
    Engine::DontDestroyOnLoad(root);
}

} // namespace Quorvane::Template::Kestrin::Core
