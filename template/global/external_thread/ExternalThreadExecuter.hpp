#pragma once
#include "template/global/external_thread/IExternalThreadExecuter.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"

#include "engine/core/object/Behaviour.hpp"
#include "engine/core/util/WorkerThread.hpp"

#include <atomic>
#include <cstddef>

namespace Quorvane::Template::Global::ExternalThread {

// The background thread lives as long as this service: it starts at the
// service's start-up and is stopped and joined when the service goes.
class ExternalThreadExecuter : public Engine::Behaviour,
                               public IExternalThreadExecuter,
                               public IExternalThreadExecuter::ExecuteInfo,
                               public Kestrin::Core::IPostResolved {
    FF_OBJECT(ExternalThreadExecuter)
public:
    using EventContextType = Common::EventController::EventContextType;

    ExternalThreadExecuter();
    ~ExternalThreadExecuter() override;

    void PostResolved() override;
    void Run(Task runnable, EventContextType contextType) override;
    void StopAll() override;
    bool IsSceneChanged() const override { return sceneChanged.load(); }

    size_t QueuedCount(EventContextType contextType);

protected:
    void Update() override;
    void OnDestroy() override;

private:
    void SceneSwitch(const LoadScene::SceneEventParametrs& parameters);
    // The worker's lanes: global work first, then scene work.
    static size_t LaneOf(EventContextType contextType) {
        return contextType == EventContextType::Global ? 0 : 1;
    }

    std::atomic<bool> sceneChanged{false};
    MainThread::IMainThreadExecutor* mainThreadExecutor = nullptr;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    // Failures of background tasks are kept by the worker and reported from
    // the main thread: the background thread never calls another service itself.
    Engine::WorkerThread worker{2};
};

} // namespace Quorvane::Template::Global::ExternalThread
