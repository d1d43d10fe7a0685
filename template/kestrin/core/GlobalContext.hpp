#pragma once
#include "template/kestrin/core/BaseKestrinContext.hpp"

#include <mutex>

namespace Quorvane::Template::Kestrin::Core {

// The application-wide context: one per run, kept alive across scene loads;
// its singletons are the application services.
class GlobalContext : public BaseKestrinContext {
    FF_OBJECT(GlobalContext)
public:
    GlobalContext() = default;

    // The registered global context; NotInitializedException when there is none.
    static GlobalContext& Instance();
    // The same, none when there is none (for callers that carry on without one).
    static GlobalContext* InstanceOrNone();

protected:
    void Awake() override;
    void OnDestroy() override;
    void ScannedSingletonDestroyOnLoad(Engine::GameObject* root) override;

private:
    static Engine::Ref<GlobalContext> instance;
    static std::mutex SyncRoot;
};

} // namespace Quorvane::Template::Kestrin::Core
