#pragma once
#include "template/global/external_thread/IExternalThreadExecuter.hpp"
#include "template/global/load_scene/ILoadSceneManager.hpp"
#include "template/global/main_thread/IMainThreadExecutor.hpp"

#include "engine/core/Behaviour.hpp"

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    void ExternalThreadLoop();
    void SceneSwitch(const LoadScene::SceneEventParametrs& parameters);
    void Shutdown();
    std::deque<Task>& QueueOf(EventContextType contextType);

    // Looked at in this order: global work first, then scene work.
    std::array<std::pair<EventContextType, std::deque<Task>>, 2> tasks;
    std::mutex tasksLock;
    std::condition_variable tasksSignal;
    bool stopping = false; // guarded by tasksLock
    // Failures of background tasks, reported from the main thread: the
    // background thread never calls another service itself.
    std::vector<std::string> failures; // guarded by tasksLock
    MainThread::IMainThreadExecutor* mainThreadExecutor = nullptr;
    LoadScene::ILoadSceneManager* loadSceneManager = nullptr;
    std::thread externalThread;
    std::atomic<bool> sceneChanged{false};
};

} // namespace Quorvane::Template::Global::ExternalThread
