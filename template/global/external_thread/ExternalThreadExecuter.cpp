/*
 * Queues tasks for a worker, in a lane chosen by event context, and reports their failures through
 * the main thread executor. A scene unload drops the waiting scene tasks and raises a flag for the
 * one already taken. The worker starts in PostResolved and stops on destruction.
 */
#include "template/global/external_thread/ExternalThreadExecuter.hpp"

#include "engine/core/util/Log.hpp"

#include <string>
#include <vector>

namespace Quorvane::Template::Global::ExternalThread {

using Common::EventController::Action;

ExternalThreadExecuter::ExternalThreadExecuter() {
    // Cleared under the lock that scene switches take, so an unload after a
    // take is always seen by the task taken.
    worker.OnTake([this] { sceneChanged = false; });
}

ExternalThreadExecuter::~ExternalThreadExecuter() {
    worker.Stop();
}

void ExternalThreadExecuter::PostResolved() {
    if (loadSceneManager)
        loadSceneManager->AddListener<LoadScene::UnloadSceneEvent>(
            Action<LoadScene::SceneEventParametrs>::Bind<&ExternalThreadExecuter::SceneSwitch>(this),
            EventContextType::Global);
    // Started after the listener is added, so no task runs while an unload would go unheard.
    worker.Start();
}

void ExternalThreadExecuter::Run(Task runnable, EventContextType contextType) {
    if (!runnable) {
        Engine::Log::Error("ExternalThreadExecutor: cannot run null action");
        return;
    }
    // The task is moved into the wrapper and receives this executer as its argument when it runs.
    worker.Push([this, task = std::move(runnable)] { task(*this); }, LaneOf(contextType));
}

void ExternalThreadExecuter::StopAll() {
    worker.ClearAll();
}

size_t ExternalThreadExecuter::QueuedCount(EventContextType contextType) {
    return worker.Queued(LaneOf(contextType));
}

void ExternalThreadExecuter::SceneSwitch(const LoadScene::SceneEventParametrs&) {
    // Only the scene lane is cleared; tasks queued for other lanes stay.
    worker.Clear(LaneOf(EventContextType::Scene), [this] { sceneChanged = true; });
}

void ExternalThreadExecuter::Update() {
    std::vector<std::string> ready = worker.TakeFailures();
    if (!mainThreadExecutor)
        return;
    for (std::string& failure : ready)
        if (!failure.empty())
            mainThreadExecutor->Run([failure = std::move(failure)] {
                Engine::Log::Error("ExternalThreadExecutor: task failed: {0}", failure);
            });
}

void ExternalThreadExecuter::OnDestroy() {
    StopAll();
    // The destructor stops the worker again, so Stop has to bear a second call.
    worker.Stop();
}

FF_TYPE(ExternalThreadExecuter, "Quorvane.Template.Global.ExternalThread.ExternalThreadExecuter",
        Engine::Behaviour) {
    t.Implements<IExternalThreadExecuter, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<LoadScene::ILoadSceneManager>()
        .Inject("mainThreadExecutor", &ExternalThreadExecuter::mainThreadExecutor)
        .Inject("loadSceneManager", &ExternalThreadExecuter::loadSceneManager);
}

} // namespace Quorvane::Template::Global::ExternalThread
