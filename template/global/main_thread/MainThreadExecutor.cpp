/*
 * Collects callables under a mutex and runs them from the engine's per-frame Update, a limited
 * number each time. Scene work and global work wait in separate first-in, first-out queues; a
 * scene unload empties the scene queue and leaves the global one alone. Update does nothing until
 * PostResolved has run, so actions queued earlier simply wait.
 */
#include "template/global/main_thread/MainThreadExecutor.hpp"

#include "engine/core/util/Log.hpp"

#include <exception>

namespace Quorvane::Template::Global::MainThread {

using Common::EventController::Action;
using Common::EventController::EventContextType;

void MainThreadExecutor::PostResolved() {
    if (loadSceneManager)
        loadSceneManager->AddListener<LoadScene::UnloadSceneEvent>(
            Action<LoadScene::SceneEventParametrs>::Bind<&MainThreadExecutor::OnSceneUnload>(this),
            EventContextType::Global);
    isResolved = true;
}

void MainThreadExecutor::Run(Runnable runnable) {
    std::lock_guard<std::mutex> guard(lock);
    sceneRunnables.push_back(std::move(runnable));
}

void MainThreadExecutor::RunGlobal(Runnable runnable) {
    std::lock_guard<std::mutex> guard(lock);
    globalRunnables.push_back(std::move(runnable));
}

size_t MainThreadExecutor::SceneCount() {
    std::lock_guard<std::mutex> guard(lock);
    return sceneRunnables.size();
}

size_t MainThreadExecutor::GlobalCount() {
    std::lock_guard<std::mutex> guard(lock);
    return globalRunnables.size();
}

void MainThreadExecutor::Update() {
    if (!isResolved)
        return;
    int ran = 0;
    // The queue is picked anew on each pass: with 3 scene and 4 global actions waiting, and none
    // added meanwhile, one frame runs the 3 scene actions and 2 global ones.
    while (ran < RunsPerFrame) {
        Runnable action;
        {
            std::lock_guard<std::mutex> guard(lock);
            // Scene work always goes before global work.
            std::deque<Runnable>* queue = !sceneRunnables.empty()    ? &sceneRunnables
                                          : !globalRunnables.empty() ? &globalRunnables
                                                                     : nullptr;
            if (!queue)
                return;
            action = std::move(queue->front());
            queue->pop_front();
        }
        // An empty runnable is dropped without using up one of the frame's runs.
        if (!action)
            continue;
        ++ran;
        try {
            // The mutex is released by now, so the action can call Run or RunGlobal without
            // deadlocking.
            action();
        } catch (const std::exception& e) {
            Engine::Log::Error("MainThreadExecutor: action failed: {0}", e.what());
        } catch (...) {
            Engine::Log::Error("MainThreadExecutor: action failed with an unknown exception");
        }
    }
}

void MainThreadExecutor::OnSceneUnload(const LoadScene::SceneEventParametrs&) {
    // An action Update has already taken out of the queue is not affected.
    std::lock_guard<std::mutex> guard(lock);
    sceneRunnables.clear();
}

FF_TYPE(MainThreadExecutor, "Quorvane.Template.Global.MainThread.MainThreadExecutor", Engine::Behaviour) {
    t.Implements<IMainThreadExecutor, Kestrin::Core::IPostResolved>()
        .Singleton()
        .PostResolveDependency<LoadScene::ILoadSceneManager>()
        .Inject("loadSceneManager", &MainThreadExecutor::loadSceneManager);
}

} // namespace Quorvane::Template::Global::MainThread
