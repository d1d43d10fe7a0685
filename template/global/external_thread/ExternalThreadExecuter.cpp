#include "template/global/external_thread/ExternalThreadExecuter.hpp"

#include "engine/core/Log.hpp"

#include <exception>
#include <string>

namespace Quorvane::Template::Global::ExternalThread {

using Common::EventController::Action;

ExternalThreadExecuter::ExternalThreadExecuter()
    : tasks{{{EventContextType::Global, {}}, {EventContextType::Scene, {}}}} {}

ExternalThreadExecuter::~ExternalThreadExecuter() {
    Shutdown();
}

void ExternalThreadExecuter::PostResolved() {
    if (loadSceneManager)
        loadSceneManager->AddListener<LoadScene::UnloadSceneEvent>(
            Action<LoadScene::SceneEventParametrs>::Bind<&ExternalThreadExecuter::SceneSwitch>(this),
            EventContextType::Global);
    if (!externalThread.joinable())
        externalThread = std::thread([this] { ExternalThreadLoop(); });
}

std::deque<IExternalThreadExecuter::Task>& ExternalThreadExecuter::QueueOf(EventContextType contextType) {
    return tasks[0].first == contextType ? tasks[0].second : tasks[1].second;
}

void ExternalThreadExecuter::Run(Task runnable, EventContextType contextType) {
    if (!runnable) {
        Engine::Log::Error("ExternalThreadExecutor: cannot run null action");
        return;
    }
    {
        std::lock_guard<std::mutex> guard(tasksLock);
        QueueOf(contextType).push_back(std::move(runnable));
    }
    tasksSignal.notify_all();
}

void ExternalThreadExecuter::StopAll() {
    std::lock_guard<std::mutex> guard(tasksLock);
    for (auto& [context, queue] : tasks)
        queue.clear();
}

size_t ExternalThreadExecuter::QueuedCount(EventContextType contextType) {
    std::lock_guard<std::mutex> guard(tasksLock);
    return QueueOf(contextType).size();
}

void ExternalThreadExecuter::SceneSwitch(const LoadScene::SceneEventParametrs&) {
    std::lock_guard<std::mutex> guard(tasksLock);
    QueueOf(EventContextType::Scene).clear();
    sceneChanged = true;
}

void ExternalThreadExecuter::ExternalThreadLoop() {
    for (;;) {
        Task task;
        {
            std::unique_lock<std::mutex> guard(tasksLock);
            for (;;) {
                if (stopping)
                    return;
                for (auto& [context, queue] : tasks)
                    if (!queue.empty()) {
                        task = std::move(queue.front());
                        queue.pop_front();
                        break;
                    }
                if (task) {
                    // Cleared under the lock that scene switches take, so an
                    // unload after this take is always seen by the task.
                    sceneChanged = false;
                    break;
                }
                tasksSignal.wait(guard);
            }
        }
        std::string failure;
        try {
            task(*this);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown exception";
        }
        if (!failure.empty()) {
            std::lock_guard<std::mutex> guard(tasksLock);
            failures.push_back(std::move(failure));
        }
    }
}

void ExternalThreadExecuter::Update() {
    std::vector<std::string> ready;
    {
        std::lock_guard<std::mutex> guard(tasksLock);
        ready.swap(failures);
    }
    if (!mainThreadExecutor)
        return;
    for (std::string& failure : ready)
        mainThreadExecutor->Run([failure = std::move(failure)] {
            Engine::Log::Error("ExternalThreadExecutor: task failed: {0}", failure);
        });
}

void ExternalThreadExecuter::OnDestroy() {
    StopAll();
    Shutdown();
}

void ExternalThreadExecuter::Shutdown() {
    {
        std::lock_guard<std::mutex> guard(tasksLock);
        stopping = true;
        for (auto& [context, queue] : tasks)
            queue.clear();
    }
    tasksSignal.notify_all();
    if (externalThread.joinable())
        externalThread.join();
}

// Type registrations last: nothing follows them, so the formatter leaves the file alone.
// clang-format off
FF_INTERFACE_TYPE(IExternalThreadExecuter, "Quorvane.Template.Global.ExternalThread.IExternalThreadExecuter")
    .Extends<Kestrin::Core::IBean>()
FF_END

FF_TYPE(ExternalThreadExecuter, "Quorvane.Template.Global.ExternalThread.ExternalThreadExecuter", Engine::Behaviour)
    .Implements<IExternalThreadExecuter, Kestrin::Core::IPostResolved>()
    .Singleton()
    .PostResolveDependency<LoadScene::ILoadSceneManager>()
    .Inject("mainThreadExecutor", &ExternalThreadExecuter::mainThreadExecutor)
    .Inject("loadSceneManager", &ExternalThreadExecuter::loadSceneManager)
FF_END
// clang-format on

} // namespace Quorvane::Template::Global::ExternalThread
